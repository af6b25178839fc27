/*
 * Runs a Query's statements for their effect. execute() tries four paths in order and returns the
 * affected row count from the first that applies: joined with statements queued on the connection,
 * then through the SQLite statement cache, then through the connection's kept prepared statements,
 * and finally through a one-off forward-only QSqlQuery. Before any path it stores the rows that
 * deferred inserts hold. The public Query members here reset the shared Impl state through close()
 * before a new statement runs.
 */
#include "db/query.h"

#include <QSqlError>

#include "db/bound_literals.h"
#include "db/query_impl.h"
#include "db/sql_text.h"

// Running a statement on the engine: with its values bound, through the
// SQLite statement cache where there is one, else through the Qt driver.

namespace db {

// Appends the statement text to the engine's message under a label, so the operator sees which
// statement failed.
[[noreturn]] void ThrowWithStatement(const DbError& error, const QString& statement) {
    throw DbError(QStringLiteral("%1\nЗапрос: %2").arg(error.message(), statement));
}

// One shared empty column set, built once, so close() points at it instead of allocating a new one
// each time.
const std::shared_ptr<const Columns>& NoColumns() {
    static const std::shared_ptr<const Columns> none = std::make_shared<const Columns>();
    return none;
}

void Query::Impl::run(QSqlQuery& q, const QString& text, bool parseParams,
                      const QVariantList& bound, const QString& shown) {
    // ODBC statements are prepared first, so that the command timeout
    // is set on each before it runs.
    if (!parseParams && bound.isEmpty() && !conn.usesOdbc()) {
        if (!q.exec(text)) ThrowStatementError(q.lastError(), shown);
        return;
    }
    // Binds positionally in the order positional() returns: the values passed in first, then those
    // the markers name.
    const auto [prepared, values] = positional(text, parseParams, bound);
    if (!q.prepare(prepared)) ThrowStatementError(q.lastError(), shown);
    conn.applyQueryTimeout(q);
    for (const QVariant& v : values) q.addBindValue(ToBindValue(v, conn.engine()));
    if (!q.exec()) ThrowStatementError(q.lastError(), shown);
}

sqlite::Statement Query::Impl::prepare(sqlite::StatementCache& cache, const QString& text,
                                       bool parseParams, const QVariantList& bound,
                                       const QString& shown) {
    auto [prepared, values] = positional(text, parseParams, bound);
    // Tried only on plain text without bound values. When it succeeds, its rewritten text and
    // values replace the original, so one cached statement serves rows that differ only in those
    // literals.
    if (BoundLiterals b; !parseParams && bound.isEmpty() && BindLiterals(text, b)) {
        prepared = std::move(b.text);
        values = std::move(b.values);
    }
    for (QVariant& v : values) v = ToBindValue(v, Engine::SQLite);
    try {
        // Errors from the cache or from binding are rethrown naming the caller's statement.
        sqlite::Statement st = cache.take(prepared);
        st.bind(values);
        return st;
    } catch (const DbError& e) {
        ThrowWithStatement(e, shown);
    }
}

QSqlQuery* Query::Impl::runPrepared(const QString& text, bool parseParams,
                                    const QVariantList& bound, const QString& shown) {
    DriverStatements* prepared = conn.cache().driverStatements.get();
    // Used only when the connection keeps DriverStatements, and only for text with values or
    // parsed parameters. Plain text returns nullptr and falls through to a one-off query.
    if (!prepared || (!parseParams && bound.isEmpty())) return nullptr;
    const auto [statement, values] = positional(text, parseParams, bound);
    QSqlQuery& q = prepared->take(statement, shown);
    // Binds by index, which overwrites the values left over from the statement's previous use.
    for (qsizetype i = 0; i < values.size(); ++i) {
        q.bindValue(int(i), ToBindValue(values[i], conn.engine()));
    }
    if (!q.exec()) ThrowStatementError(q.lastError(), shown);
    return &q;
}

std::optional<QSqlQuery> Query::Impl::runWithQueued(const QString& text, bool parseParams,
                                                    const QVariantList& bound) {
    DriverStatements* prepared = conn.cache().driverStatements.get();
    // Text with named parameters would need its markers rewritten and bound, so it is left to the
    // other paths.
    if (!prepared || !prepared->hasQueued() || parseParams) return std::nullopt;
    QVariantList values;
    values.reserve(bound.size());
    for (const QVariant& v : bound) values.append(ToBindValue(v, conn.engine()));
    // The joined text runs without binding, so the values are written into it by the driver's own
    // formatting.
    return prepared->runWithQueued(prepared->spliced(text, values));
}

qint64 Query::Impl::execute(const QString& text, bool parseParams, const QVariantList& bound,
                            const QString& shown) {
    // Rows held by deferred inserts are stored first, so this statement sees them.
    storeDeferred();
    if (std::optional<QSqlQuery> q = runWithQueued(text, parseParams, bound)) {
        const qint64 affected = q->numRowsAffected();
        q->finish();
        return affected;
    }
    if (sqlite::StatementCache* cache = statements()) {
        sqlite::Statement st = prepare(*cache, text, parseParams, bound, shown);
        try {
            // A statement giving rows runs to its first, as the drivers do.
            st.step();
            return st.changes();
        } catch (const DbError& e) {
            ThrowWithStatement(e, shown);
        }
    }
    if (QSqlQuery* q = runPrepared(text, parseParams, bound, shown)) {
        const qint64 affected = q->numRowsAffected();
        q->finish();
        return affected;
    }
    // The fallback path: a one-off forward-only query, finished at once so the engine holds no
    // result for it.
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    run(q, text, parseParams, bound, shown);
    const qint64 affected = q.numRowsAffected();
    q.finish();
    return affected;
}

Query::Query(Connection& connection, Params params)
    : d_(std::make_unique<Impl>(connection, params)) {}

Query::~Query() = default;

void Query::setSql(const QString& sql) {
    close();
    d_->sql = sql;
}

const QString& Query::sql() const {
    return d_->sql;
}

void Query::setParam(const QString& name, const QVariant& value) {
    // A leading ':' is dropped and names compare without letter case, so ":Id" and "id" set the
    // same value; a name already present is overwritten in place.
    QString key = name.startsWith(u':') ? name.mid(1) : name;
    for (auto& [k, v] : d_->paramValues) {
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    d_->paramValues.append({key, value});
}

void Query::setDeferredInserts(bool on) {
    // Stores any rows already deferred before the mode changes, so none are left waiting under a
    // mode that is now off.
    d_->storeDeferred();
    d_->deferInserts = on;
}

void Query::setQueuedInserts(bool on) {
    d_->queueInserts = on;
}

void Query::close() {
    // Deferred rows are stored before the cursor is dropped; every row and change field then
    // returns to its closed default.
    d_->storeDeferred();
    d_->dropCursor();
    d_->isOpen = false;
    d_->hasRow = false;
    d_->empty = true;
    d_->columns = NoColumns();
    d_->setRow({});
    d_->keyIndex = -1;
    d_->table.clear();
    d_->change = Impl::Change::None;
    d_->clearPending();
}

void Query::exec() {
    close();
    // ExecuteScope is held across the whole run; :name markers are parsed only with Params::On.
    ExecuteScope scope(d_->conn);
    d_->execute(d_->sql, d_->params == Params::On, {}, d_->sql);
}

void Query::exec(const QString& sql) {
    setSql(sql);
    exec();
}

}  // namespace db
