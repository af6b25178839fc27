/*
 * Opens row sets and steps through their rows for Query. rowSet picks one of three row sources:
 * statements from the SQLite statement cache are stepped directly, driver queries that ran queued
 * or as kept prepared statements are read whole into a deque, and other driver queries are stepped
 * from the driver's cursor. Query keeps the next row in `ahead`, so eof() and isEmpty() are known
 * without another step. A whole-table select with parameters off only records its columns on open;
 * its rows are read on the first call that needs them, through fetchRows.
 */
#include <QSqlError>
#include <QSqlRecord>

#include "db/query_impl.h"
#include "db/sql_text.h"

// Reading a row set: opening it, stepping through its rows, the values of
// the current row.

namespace db {

namespace {

// The PostgreSQL driver reads a forward-only result row by row from the
// server and loses the rest when another statement runs on the connection,
// so its row sets are read whole; other engines step row by row.
bool ForwardOnlyRowSets(Engine engine) {
    return engine != Engine::PostgreSQL;
}

// Steps a driver query lazily, turning each value into its read form. `open_` expires once the
// connection closes, and the result may not be touched after that.
class DriverRows : public RowSource {
public:
    DriverRows(QSqlQuery query, int columns, QString statement, std::weak_ptr<const bool> open)
        : q_(std::move(query)),
          columns_(columns),
          statement_(std::move(statement)),
          open_(std::move(open)) {}
    bool next(QVariantList& values) override {
        // A driver's result outlives its connection only as a dangling one.
        if (open_.expired()) throw DbError(QStringLiteral("Соединение с базой данных закрыто."));
        // next() returns false both at the end and on failure; only a valid lastError tells them
        // apart.
        if (!q_.next()) {
            const QSqlError error = q_.lastError();
            if (error.isValid()) ThrowStatementError(error, statement_);
            return false;
        }
        values.clear();
        // The column count was fixed at open, so every row has the same length.
        values.reserve(columns_);
        for (int i = 0; i < columns_; ++i) values.append(FromReadValue(q_.value(i)));
        return true;
    }

private:
    QSqlQuery q_;
    int columns_;
    QString statement_;
    std::weak_ptr<const bool> open_;
};

// Rows read whole from a kept prepared statement, which the next use runs
// again.
class ReadRows : public RowSource {
public:
    explicit ReadRows(std::deque<QVariantList> rows) : rows_(std::move(rows)) {}
    bool next(QVariantList& values) override {
        if (rows_.empty()) return false;
        // Rows are moved out one by one; once the deque is empty every further call returns false.
        values = std::move(rows_.front());
        rows_.pop_front();
        return true;
    }

private:
    std::deque<QVariantList> rows_;
};

// Steps a cached SQLite statement; any DbError from stepping is thrown again with the statement's
// text.
class SqliteRows : public RowSource {
public:
    SqliteRows(sqlite::Statement statement, QString text)
        : st_(std::move(statement)), text_(std::move(text)) {}
    bool next(QVariantList& values) override {
        try {
            if (!st_.step()) return false;
            const int n = st_.columnCount();
            values.clear();
            values.reserve(n);
            for (int i = 0; i < n; ++i) values.append(st_.value(i));
            return true;
        } catch (const DbError& e) {
            ThrowWithStatement(e, text_);
        }
    }

private:
    sqlite::Statement st_;
    QString text_;
};

}  // namespace

Query::Impl::RowSet Query::Impl::rowSet(const QString& text, bool parseParams,
                                        const QVariantList& bound, const QString& shown) {
    // Batched inserts are stored first, so a read sees rows appended just before it (readStoredRow
    // and the LastKey read-back depend on this).
    storeDeferred();
    if (sqlite::StatementCache* cache = statements()) {
        sqlite::Statement st = prepare(*cache, text, parseParams, bound, shown);
        std::shared_ptr<const Columns> names = st.columns();
        // A statement with no result columns, such as an UPDATE, is refused as a row set.
        if (names->count() == 0) throw NotARowSet(shown);
        return {std::make_unique<SqliteRows>(std::move(st), shown), std::move(names)};
    }
    // Read whole: the statement is run again for the next use.
    auto readWhole = [&](QSqlQuery& q, const QString& named) -> RowSet {
        if (!q.isSelect()) throw NotARowSet(named);
        const QSqlRecord record = q.record();
        QStringList names;
        names.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) names.append(record.fieldName(i));
        std::deque<QVariantList> rows;
        while (q.next()) {
            QVariantList values;
            values.reserve(names.size());
            for (int i = 0; i < names.size(); ++i) values.append(FromReadValue(q.value(i)));
            rows.push_back(std::move(values));
        }
        // Checked only after the loop, since next() also stops on an error.
        const QSqlError error = q.lastError();
        // finish() frees the result so that the kept prepared statement can run again.
        q.finish();
        if (error.isValid()) ThrowStatementError(error, named);
        return {std::make_unique<ReadRows>(std::move(rows)),
                std::make_shared<const Columns>(std::move(names))};
    };
    // A query that ran together with queued statements, or a kept prepared one, is read whole;
    // only a fresh query is stepped lazily.
    if (std::optional<QSqlQuery> q = runWithQueued(text, parseParams, bound)) {
        return readWhole(*q, shown);
    }
    if (QSqlQuery* prepared = runPrepared(text, parseParams, bound, shown)) {
        return readWhole(*prepared, shown);
    }
    QSqlQuery q(conn.database());
    q.setForwardOnly(ForwardOnlyRowSets(conn.engine()));
    run(q, text, parseParams, bound, shown);
    if (!q.isSelect()) throw NotARowSet(shown);
    const QSqlRecord record = q.record();
    QStringList names;
    names.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) names.append(record.fieldName(i));
    auto columnsOf = std::make_shared<const Columns>(std::move(names));
    const int count = columnsOf->count();
    // The row source holds only a weak reference to the connection's open flag, so it can tell
    // once the connection has closed.
    return {std::make_unique<DriverRows>(std::move(q), count, shown, conn.cache().open),
            std::move(columnsOf)};
}

// Column lists are kept per statement text in the connection's cache; with no cache map, they are
// asked for each time.
std::shared_ptr<const Columns> Query::Impl::wholeTableColumns() {
    auto& kept = conn.cache().tableColumns;
    if (kept) {
        if (const auto it = kept->constFind(sql); it != kept->constEnd()) return *it;
    }
    std::shared_ptr<const Columns> names = askTableColumns();
    // Asked for again: the connection may have been opened anew meanwhile.
    if (auto& keep = conn.cache().tableColumns) keep->insert(sql, names);
    return names;
}

std::shared_ptr<const Columns> Query::Impl::askTableColumns() {
    // A statement that gives no rows tells the columns (and that the
    // table exists).
    const QString probe = sql + QStringLiteral(" WHERE 1=0");
    if (sqlite::StatementCache* cache = statements()) {
        // Run, not only prepared: running checks the schema, so a column
        // another program added since is among the columns.
        std::shared_ptr<const Columns> names;
        try {
            sqlite::Statement st = cache->take(probe);
            st.step();
            names = st.columns();
        } catch (const DbError& e) {
            ThrowWithStatement(e, sql);
        }
        // Checked outside the try, so this error keeps its own form.
        if (names->count() == 0) throw NotARowSet(sql);
        return names;
    }
    // On a driver the probe goes through rowSet; `sql` is shown, so errors name the caller's
    // statement and not the probe.
    return rowSet(probe, false, {}, sql).columns;
}

// The cursor is dropped at the end and on any exception, so a finished or failed row set is never
// stepped again; every later call returns nullopt.
std::optional<QVariantList> Query::Impl::fetch() {
    if (!cursor) return std::nullopt;
    QVariantList values;
    bool more = false;
    try {
        more = cursor->next(values);
    } catch (...) {
        cursor.reset();
        throw;
    }
    if (more) return values;
    cursor.reset();
    return std::nullopt;
}

void Query::Impl::readAhead() {
    // Fetches only when nothing is waiting, so at most one row is read ahead here. edit() may fill
    // `ahead` with more.
    if (ahead.empty()) {
        if (std::optional<QVariantList> r = fetch()) ahead.push_back(std::move(*r));
    }
}

// With two rows: row becomes the first and ahead holds the second. next() then moves to the second
// and finds nothing more. The next next() sets hasRow false.
void Query::Impl::readFirst() {
    readAhead();
    hasRow = !ahead.empty();
    empty = !hasRow;
    // Cleared first, so an empty row set leaves no stale row behind.
    setRow({});
    if (hasRow) {
        setRow(std::move(ahead.front()));
        ahead.pop_front();
        readAhead();
    }
}

void Query::Impl::fetchRows() {
    if (!deferred) return;
    // Cleared before reading: if rowSet throws, the rows are not asked for again, and the query
    // stays open with no current row.
    deferred = false;
    ExecuteScope scope(conn);
    RowSet r = rowSet(sql, false, {}, sql);
    columns = std::move(r.columns);
    cursor = std::move(r.rows);
    readFirst();
}

void Query::open() {
    close();
    ExecuteScope scope(d_->conn);
    // A whole-table select opens lazily, with its columns taken from the cache; reading waits
    // until fetchRows.
    if (d_->params == Params::Off && IsWholeTableSelect(d_->sql)) {
        d_->columns = d_->wholeTableColumns();
        d_->table = TableOfStatement(d_->sql);
        d_->isOpen = true;
        d_->deferred = true;
        return;
    }
    Impl::RowSet r = d_->rowSet(d_->sql, d_->params == Params::On, {}, d_->sql);
    d_->columns = std::move(r.columns);
    d_->table = TableOfStatement(d_->sql);
    d_->isOpen = true;
    d_->cursor = std::move(r.rows);
    d_->readFirst();
}

void Query::open(const QString& sql) {
    setSql(sql);
    open();
}

bool Query::isOpen() const {
    return d_->isOpen;
}

bool Query::isEmpty() const {
    d_->fetchRows();
    return d_->empty;
}

bool Query::eof() const {
    d_->fetchRows();
    return !d_->hasRow;
}

void Query::next() {
    d_->requireOpen();
    d_->fetchRows();
    // Moving on would lose values set with set(), so a pending change must be posted first.
    if (d_->change != Impl::Change::None) {
        throw DbError(QStringLiteral("Изменённая строка не сохранена\nЗапрос: %1").arg(d_->sql));
    }
    if (d_->ahead.empty()) {
        d_->hasRow = false;
        d_->setRow({});
        return;
    }
    d_->setRow(std::move(d_->ahead.front()));
    d_->ahead.pop_front();
    d_->hasRow = true;
    d_->readAhead();
}

QVariant Query::value(const QString& column) const {
    d_->requireOpen();
    const int i = d_->columnIndex(column);  // throws for a column the row set does not have
    if (d_->change != Impl::Change::None) {
        // A value set but not yet posted wins over the read one; on an appended row, columns not
        // set read as null.
        if (d_->isSet[size_t(i)]) return FromReadValue(d_->pending[i]);
        if (d_->change == Impl::Change::Append) return QVariant();
    }
    d_->fetchRows();
    if (!d_->hasRow) {
        throw DbError(QStringLiteral("Нет текущей строки\nЗапрос: %1").arg(d_->sql));
    }
    // A row shorter than the column list gives null for the missing columns.
    return i < d_->row.size() ? d_->rowValue(i) : QVariant();
}

int Query::asInteger(const QString& column) const {
    return ToInteger(value(column), column);
}

QString Query::asText(const QString& column) const {
    return ToText(value(column));
}

bool Query::asBool(const QString& column) const {
    return ToBool(value(column), column);
}

int Query::fieldInteger(int index) const {
    d_->requireOpen();
    d_->fetchRows();
    if (!d_->hasRow) throw DbError(QStringLiteral("Нет текущей строки\nЗапрос: %1").arg(d_->sql));
    if (index < 0 || index >= d_->row.size()) {
        // Fields are numbered from 1 in the message: index 0 is reported as field 1.
        throw DbError(QStringLiteral("Нет поля номер %1\nЗапрос: %2").arg(index + 1).arg(d_->sql));
    }
    // The column name is passed on so that a conversion error names the field.
    return ToInteger(d_->rowValue(index), d_->columns->name(index));
}

}  // namespace db
