#include "db/query.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <deque>
#include <optional>

#include "db/connection.h"
#include "db/sql_error.h"
#include "db/statements.h"
#include "support/error.h"

namespace db {

namespace {

// The table a "SELECT ... FROM <table> ..." row set reads.
QString TableOfStatement(const QString& sql) {
    static const QRegularExpression re(QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool IsIdentifierStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool IsIdentifierChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Named markers (:name) become positional '?' so that every driver binds the
// same way; quoted text and the "::" cast are left alone.
struct PositionalStatement {
    QString text;
    QStringList names;
};

PositionalStatement NamedToPositional(const QString& sql) {
    PositionalStatement out;
    const qsizetype n = sql.size();
    QChar quote;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out.text += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out.text += c;
            continue;
        }
        if (c == u':' && i + 1 < n && IsIdentifierStart(sql[i + 1]) &&
            (i == 0 || sql[i - 1] != u':')) {
            qsizetype j = i + 1;
            while (j < n && IsIdentifierChar(sql[j])) ++j;
            out.names.append(sql.mid(i + 1, j - i - 1));
            out.text += u'?';
            i = j - 1;
            continue;
        }
        out.text += c;
    }
    return out;
}

int IndexOf(const QSqlRecord& record, const QString& column) {
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i).compare(column, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

bool IsNullValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    switch (v.typeId()) {
        case QMetaType::QDate:
            return !v.toDate().isValid();
        case QMetaType::QDateTime:
            return !v.toDateTime().isValid();
        default:
            return false;
    }
}

// The value as the engine binds it: integers stay integers, text stays text
// (a null QString is empty text, not NULL), a date is a date without time.
QVariant ToBindValue(const QVariant& v, Engine engine) {
    if (IsNullValue(v)) return QVariant();
    switch (v.typeId()) {
        case QMetaType::QString:
            if (v.toString().isNull()) return QVariant(QStringLiteral(""));
            return v;
        case QMetaType::QDate:
            if (engine == Engine::PostgreSQL) return v;
            return QVariant(v.toDate().toString(Qt::ISODate));
        case QMetaType::QDateTime:
            if (engine == Engine::PostgreSQL) return v;
            return QVariant(v.toDateTime().toString(Qt::ISODate));
        case QMetaType::Bool:
            if (engine == Engine::PostgreSQL) return v;
            return QVariant(v.toBool() ? 1 : 0);
        default:
            return v;
    }
}

// A read value as the callers see it: NULL is an invalid QVariant.
QVariant FromReadValue(const QVariant& v) {
    if (IsNullValue(v)) return QVariant();
    return v;
}

// "SELECT * FROM <table>" with nothing after it: the row sets opened to add
// rows to. Their rows are read only when asked for, so that adding a row
// never reads the whole table.
bool IsWholeTableSelect(const QString& sql) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s+[A-Za-z_][A-Za-z0-9_]*\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

// The PostgreSQL driver reads a forward-only result row by row from the
// server and loses the rest when another statement runs on the connection,
// so its row sets are read whole; other engines step row by row.
bool ForwardOnlyRowSets(Engine engine) {
    return engine != Engine::PostgreSQL;
}

}  // namespace

struct Query::Impl {
    enum class Change { None, Append, Edit };

    Connection& conn;
    Params params;
    QString sql;
    QList<std::pair<QString, QVariant>> paramValues;

    bool isOpen = false;
    bool deferred = false;  // open, rows not read yet
    bool empty = true;
    bool hasRow = false;
    std::optional<QSqlQuery> cursor;  // still has rows to give
    std::deque<QSqlRecord> ahead;     // rows read from the cursor, not yet current
    QSqlRecord columns;               // the row set's columns, no values
    QSqlRecord row;                   // the current row
    QString table;

    Change change = Change::None;
    QList<std::pair<QString, QVariant>> pending;  // set columns, by record name

    Impl(Connection& c, Params p) : conn(c), params(p) {}

    QVariant paramValue(const QString& name) const {
        for (const auto& [key, value] : paramValues) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        }
        throw DbError(
            QStringLiteral("Не задано значение параметра :%1\nЗапрос: %2").arg(name, sql));
    }

    // Runs text on q: with parameters bound when any are given or parsing is
    // on, else as plain text in which a colon means nothing.
    // Errors name `shown` (the caller's statement) when given.
    void run(QSqlQuery& q, const QString& text, bool parseParams, const QVariantList& bound,
             const QString& shown = QString()) {
        const QString& named = shown.isEmpty() ? text : shown;
        if (!parseParams && bound.isEmpty()) {
            if (!q.exec(text)) ThrowStatementError(q.lastError(), named);
            return;
        }
        QString prepared = text;
        QVariantList values = bound;
        if (parseParams) {
            const PositionalStatement p = NamedToPositional(text);
            prepared = p.text;
            for (const QString& name : p.names) values.append(paramValue(name));
        }
        if (!q.prepare(prepared)) ThrowStatementError(q.lastError(), named);
        for (const QVariant& v : values) q.addBindValue(ToBindValue(v, conn.engine()));
        if (!q.exec()) ThrowStatementError(q.lastError(), named);
    }

    std::optional<QSqlRecord> fetch() {
        if (!cursor) return std::nullopt;
        if (cursor->next()) return cursor->record();
        const QSqlError error = cursor->lastError();
        cursor.reset();
        if (error.isValid()) ThrowStatementError(error, sql);
        return std::nullopt;
    }

    // Keeps one row read ahead, so a cursor whose rows are all read is
    // finished at once and holds nothing in the engine.
    void readAhead() {
        if (ahead.empty()) {
            if (std::optional<QSqlRecord> r = fetch()) ahead.push_back(*r);
        }
    }

    void dropCursor() {
        cursor.reset();
        ahead.clear();
        deferred = false;
    }

    void readFirst() {
        readAhead();
        hasRow = !ahead.empty();
        empty = !hasRow;
        row = columns;
        if (hasRow) {
            row = ahead.front();
            ahead.pop_front();
            readAhead();
        }
    }

    // Runs a deferred row set's statement now that its rows are needed.
    void fetchRows() {
        if (!deferred) return;
        deferred = false;
        ExecuteScope scope(conn);
        QSqlQuery q(conn.database());
        q.setForwardOnly(ForwardOnlyRowSets(conn.engine()));
        run(q, sql, false, {});
        cursor.emplace(std::move(q));
        readFirst();
    }

    int columnIndex(const QString& column) const {
        const int i = IndexOf(columns, column);
        if (i < 0) {
            throw DbError(
                QStringLiteral("Нет поля «%1» в наборе строк\nЗапрос: %2").arg(column, sql));
        }
        return i;
    }

    void requireOpen() const {
        if (!isOpen) throw DbError(QStringLiteral("Набор строк не открыт\nЗапрос: %1").arg(sql));
    }

    const QVariant* pendingValue(const QString& column) const {
        for (const auto& [name, value] : pending) {
            if (name.compare(column, Qt::CaseInsensitive) == 0) return &value;
        }
        return nullptr;
    }

    QSqlRecord postAppend();
    QSqlRecord postEdit();
    QSqlRecord selectByKey(const QString& keyColumn, const QVariant& key);
};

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
    QString key = name.startsWith(u':') ? name.mid(1) : name;
    for (auto& [k, v] : d_->paramValues) {
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    d_->paramValues.append({key, value});
}

void Query::open() {
    close();
    ExecuteScope scope(d_->conn);
    QSqlQuery q(d_->conn.database());
    q.setForwardOnly(ForwardOnlyRowSets(d_->conn.engine()));
    const bool deferred = d_->params == Params::Off && IsWholeTableSelect(d_->sql);
    // A deferred row set learns its columns (and that the table exists) from
    // a statement that gives no rows.
    d_->run(q, deferred ? d_->sql + QStringLiteral(" WHERE 1=0") : d_->sql,
            d_->params == Params::On, {}, d_->sql);
    if (!q.isSelect()) {
        throw DbError(QStringLiteral("Запрос не возвращает набор строк\nЗапрос: %1").arg(d_->sql));
    }
    d_->columns = q.record();
    d_->row = d_->columns;
    d_->table = TableOfStatement(d_->sql);
    d_->isOpen = true;
    if (deferred) {
        d_->deferred = true;
        return;
    }
    d_->cursor.emplace(std::move(q));
    d_->readFirst();
}

void Query::open(const QString& sql) {
    setSql(sql);
    open();
}

void Query::close() {
    d_->dropCursor();
    d_->isOpen = false;
    d_->hasRow = false;
    d_->empty = true;
    d_->columns = QSqlRecord();
    d_->row = QSqlRecord();
    d_->table.clear();
    d_->change = Impl::Change::None;
    d_->pending.clear();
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
    if (d_->change != Impl::Change::None) {
        throw DbError(QStringLiteral("Изменённая строка не сохранена\nЗапрос: %1").arg(d_->sql));
    }
    if (d_->ahead.empty()) {
        d_->hasRow = false;
        d_->row = d_->columns;
        return;
    }
    d_->row = d_->ahead.front();
    d_->ahead.pop_front();
    d_->hasRow = true;
    d_->readAhead();
}

QVariant Query::value(const QString& column) const {
    d_->requireOpen();
    if (d_->change != Impl::Change::None) {
        if (const QVariant* v = d_->pendingValue(column)) return FromReadValue(*v);
    }
    d_->columnIndex(column);  // throws for a column the row set does not have
    if (d_->change == Impl::Change::Append) return QVariant();
    d_->fetchRows();
    if (!d_->hasRow) {
        throw DbError(QStringLiteral("Нет текущей строки\nЗапрос: %1").arg(d_->sql));
    }
    const int i = IndexOf(d_->row, column);
    return i < 0 ? QVariant() : FromReadValue(d_->row.value(i));
}

namespace {

int ToInteger(const QVariant& v, const QString& column) {
    if (!v.isValid()) return 0;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
        return int(n);
    }
    if (!ok) {
        const double d = v.toDouble(&ok);
        if (ok && d == double(qlonglong(d)) && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max()) {
            return int(d);
        }
    }
    throw DbError(QStringLiteral("Значение поля «%1» не является целым числом: %2")
                      .arg(column, v.toString()));
}

bool ToBool(const QVariant& v, const QString& column) {
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == u"true" || s == u"yes") return true;
        if (s == u"false" || s == u"no" || s.isEmpty()) return false;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok) return d != 0;
    throw DbError(
        QStringLiteral("Значение поля «%1» не является логическим: %2").arg(column, v.toString()));
}

QString ToText(const QVariant& v) {
    if (!v.isValid()) return QStringLiteral("");
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString(Qt::ISODate);
        case QMetaType::QDateTime:
            return v.toDateTime().toString(Qt::ISODate);
        default:
            return v.toString();
    }
}

}  // namespace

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
    if (index < 0 || index >= d_->row.count()) {
        throw DbError(QStringLiteral("Нет поля номер %1\nЗапрос: %2").arg(index + 1).arg(d_->sql));
    }
    return ToInteger(FromReadValue(d_->row.value(index)), d_->row.fieldName(index));
}

void Query::append() {
    d_->requireOpen();
    if (d_->change != Impl::Change::None) {
        throw DbError(QStringLiteral("Изменённая строка не сохранена\nЗапрос: %1").arg(d_->sql));
    }
    if (d_->table.isEmpty()) {
        throw DbError(QStringLiteral("Набор строк не связан с таблицей\nЗапрос: %1").arg(d_->sql));
    }
    // The new row goes after the last one: nothing more is read.
    d_->dropCursor();
    d_->change = Impl::Change::Append;
    d_->pending.clear();
}

void Query::edit() {
    d_->requireOpen();
    if (d_->change != Impl::Change::None) {
        throw DbError(QStringLiteral("Изменённая строка не сохранена\nЗапрос: %1").arg(d_->sql));
    }
    d_->fetchRows();
    if (!d_->hasRow) throw DbError(QStringLiteral("Нет текущей строки\nЗапрос: %1").arg(d_->sql));
    if (KeyColumnOf(d_->table).isEmpty()) {
        throw DbError(QStringLiteral("У таблицы %1 нет ключа для правки строк\nЗапрос: %2")
                          .arg(d_->table, d_->sql));
    }
    // Read the rest of the row set before the update runs, so the engine
    // holds no open cursor over a table being written.
    while (std::optional<QSqlRecord> r = d_->fetch()) d_->ahead.push_back(*r);
    d_->change = Impl::Change::Edit;
    d_->pending.clear();
}

void Query::set(const QString& column, const QVariant& value) {
    d_->requireOpen();
    if (d_->change == Impl::Change::None) {
        throw DbError(QStringLiteral("Строка не открыта для изменения (поле «%1»)\nЗапрос: %2")
                          .arg(column, d_->sql));
    }
    const QString name = d_->columns.fieldName(d_->columnIndex(column));
    for (auto& [n, v] : d_->pending) {
        if (n == name) {
            v = value;
            return;
        }
    }
    d_->pending.append({name, value});
}

QSqlRecord Query::Impl::selectByKey(const QString& keyColumn, const QVariant& key) {
    const QString text = QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, keyColumn);
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    run(q, text, false, {key});
    if (!q.next()) {
        throw DbError(QStringLiteral("Сохранённая строка не найдена\nЗапрос: %1").arg(text));
    }
    QSqlRecord r = q.record();
    q.finish();
    return r;
}

QSqlRecord Query::Impl::postAppend() {
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (const auto& [name, value] : pending) {
        names.append(name);
        marks.append(QStringLiteral("?"));
        values.append(value);
    }
    const bool returning = conn.engine() == Engine::SQLite || conn.engine() == Engine::PostgreSQL;
    QString text = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                   : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(table, names.join(QStringLiteral(", ")),
                                              marks.join(QStringLiteral(", ")));
    if (returning) text += QStringLiteral(" RETURNING *");

    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    run(q, text, false, values);
    if (returning) {
        if (!q.next()) ThrowStatementError(q.lastError(), text);
        QSqlRecord r = q.record();
        // Finishing the statement ends SQLite's implicit transaction.
        q.finish();
        return r;
    }
    q.finish();

    // ODBC: read the stored row back by its key.
    const QString key = KeyColumnOf(table);
    if (HasGeneratedKey(table)) {
        QSqlQuery id(conn.database());
        run(id, QStringLiteral("SELECT @@IDENTITY"), false, {});
        if (!id.next()) ThrowStatementError(id.lastError(), QStringLiteral("SELECT @@IDENTITY"));
        const QVariant generated = id.value(0);
        id.finish();
        return selectByKey(key, generated);
    }
    if (!key.isEmpty()) {
        if (const QVariant* v = pendingValue(key)) return selectByKey(key, *v);
    }
    QSqlRecord r = columns;
    for (const auto& [name, value] : pending) r.setValue(name, value);
    return r;
}

QSqlRecord Query::Impl::postEdit() {
    const QString key = KeyColumnOf(table);
    const int keyIndex = IndexOf(row, key);
    if (keyIndex < 0) {
        throw DbError(QStringLiteral("В наборе строк нет ключа %1\nЗапрос: %2").arg(key, sql));
    }
    const QVariant keyValue = row.value(keyIndex);
    if (pending.isEmpty()) return row;

    QStringList assignments;
    QVariantList values;
    for (const auto& [name, value] : pending) {
        assignments.append(name + QStringLiteral(" = ?"));
        values.append(value);
    }
    values.append(keyValue);
    const bool returning = conn.engine() == Engine::SQLite || conn.engine() == Engine::PostgreSQL;
    QString text = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                       .arg(table, assignments.join(QStringLiteral(", ")), row.fieldName(keyIndex));
    if (returning) text += QStringLiteral(" RETURNING *");

    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    run(q, text, false, values);
    if (returning) {
        if (!q.next()) {
            if (q.lastError().isValid()) ThrowStatementError(q.lastError(), text);
            throw DbError(QStringLiteral("Изменяемая строка не найдена в таблице %1").arg(table));
        }
        QSqlRecord r = q.record();
        q.finish();
        return r;
    }
    q.finish();
    const QVariant* newKey = pendingValue(row.fieldName(keyIndex));
    return selectByKey(row.fieldName(keyIndex), newKey ? *newKey : keyValue);
}

void Query::post() {
    d_->requireOpen();
    if (d_->change == Impl::Change::None) {
        throw DbError(QStringLiteral("Нет строки для сохранения\nЗапрос: %1").arg(d_->sql));
    }
    ExecuteScope scope(d_->conn);
    const QSqlRecord stored =
        d_->change == Impl::Change::Append ? d_->postAppend() : d_->postEdit();
    d_->row = stored;
    d_->hasRow = true;
    d_->empty = false;
    d_->change = Impl::Change::None;
    d_->pending.clear();
}

void Query::exec() {
    close();
    ExecuteScope scope(d_->conn);
    QSqlQuery q(d_->conn.database());
    q.setForwardOnly(true);
    d_->run(q, d_->sql, d_->params == Params::On, {});
    q.finish();
}

void Query::exec(const QString& sql) {
    setSql(sql);
    exec();
}

}  // namespace db
