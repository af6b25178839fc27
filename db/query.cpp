#include "db/query.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "db/ascii_words.h"
#include "db/bound_literals.h"
#include "db/columns.h"
#include "db/connection.h"
#include "db/connection_cache.h"
#include "db/sql_error.h"
#include "db/sqlite_statements.h"
#include "db/statements.h"
#include "support/error.h"

namespace db {

namespace {

bool IsAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsNameStart(QChar c) {
    return IsAsciiLetter(c) || c == u'_';
}
bool IsNameChar(QChar c) {
    return IsNameStart(c) || (c >= u'0' && c <= u'9');
}

// Reads a statement text word by word (the row-set statements are short and
// opened for every row, so this is done by hand).
class Scanner {
public:
    explicit Scanner(const QString& text) : s_(text) {}
    bool atEnd() const { return i_ >= s_.size(); }
    // At least one blank when `required`.
    bool blanks(bool required) {
        const qsizetype from = i_;
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
        return !required || i_ > from;
    }
    // A keyword in capital letters, letter case ignored.
    bool keyword(const char* upper) {
        const qsizetype n = qsizetype(qstrlen(upper));
        if (!IsKeyword(QStringView(s_).mid(i_, n), upper)) return false;
        i_ += n;
        return true;
    }
    bool symbol(QChar c) {
        if (i_ >= s_.size() || s_[i_] != c) return false;
        ++i_;
        return true;
    }
    // [A-Za-z_][A-Za-z0-9_]*
    QStringView name() {
        if (i_ >= s_.size() || !IsNameStart(s_[i_])) return {};
        const qsizetype from = i_;
        while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
        return QStringView(s_).mid(from, i_ - from);
    }
    qsizetype position() const { return i_; }
    void seek(qsizetype i) { i_ = i; }

private:
    const QString& s_;
    qsizetype i_ = 0;
};

// The table a "SELECT ... FROM <table> ..." row set reads: the name after
// the first word FROM followed by blanks.
QString TableOfStatement(const QString& sql) {
    const qsizetype n = sql.size();
    for (qsizetype at = 0; at + 4 <= n; ++at) {
        if ((sql[at].unicode() | 0x20) != u'f' || !IsKeyword(QStringView(sql).mid(at, 4), "FROM")) {
            continue;
        }
        if (at > 0 && (IsNameChar(sql[at - 1]) || sql[at - 1].unicode() > 127)) continue;
        Scanner s(sql);
        s.seek(at + 4);
        if (!s.blanks(true)) continue;
        const QStringView table = s.name();
        if (!table.isEmpty()) return table.toString();
    }
    return QString();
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
    out.text.reserve(n);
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

// YYYY-MM-DD, as Qt::ISODate writes it, without its general machinery: an
// imported row stores a dozen dates.
QString IsoDate(const QDate& date) {
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    if (year < 0 || year > 9999) return date.toString(Qt::ISODate);
    const char16_t text[10] = {char16_t(u'0' + year / 1000),
                               char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10),
                               char16_t(u'0' + year % 10),
                               u'-',
                               char16_t(u'0' + month / 10),
                               char16_t(u'0' + month % 10),
                               u'-',
                               char16_t(u'0' + day / 10),
                               char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

// SQLite stores dates as ISO text and truth as 0 or 1; PostgreSQL and every
// ODBC driver take typed values (SQL_TYPE_DATE, SQL_BIT), which the date and
// yes/no columns of Access need.
bool BindsTypedValues(Engine engine) {
    return engine == Engine::PostgreSQL || engine == Engine::Odbc || engine == Engine::Access;
}

// The value as the engine binds it: integers stay integers, text stays text
// (a null QString is empty text, not NULL), a date is a date without time.
// Applying it twice changes nothing.
QVariant ToBindValue(const QVariant& v, Engine engine) {
    if (IsNullValue(v)) return QVariant();
    switch (v.typeId()) {
        case QMetaType::QString:
            if (static_cast<const QString*>(v.constData())->isNull()) {
                return QVariant(QStringLiteral(""));
            }
            return v;
        case QMetaType::QDate:
            if (BindsTypedValues(engine)) return v;
            return QVariant(IsoDate(v.toDate()));
        case QMetaType::QDateTime:
            if (BindsTypedValues(engine)) return v;
            return QVariant(v.toDateTime().toString(Qt::ISODate));
        case QMetaType::Bool:
            // SQL_BIT over ODBC: a yes/no column of Access, a boolean one of
            // PostgreSQL.
            if (BindsTypedValues(engine)) return v;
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
    Scanner s(sql);
    s.blanks(false);
    if (!s.keyword("SELECT") || !s.blanks(true) || !s.symbol(u'*') || !s.blanks(true) ||
        !s.keyword("FROM") || !s.blanks(true) || s.name().isEmpty()) {
        return false;
    }
    s.blanks(false);
    return s.atEnd();
}

// The PostgreSQL driver reads a forward-only result row by row from the
// server and loses the rest when another statement runs on the connection,
// so its row sets are read whole; other engines step row by row.
bool ForwardOnlyRowSets(Engine engine) {
    return engine != Engine::PostgreSQL;
}

[[noreturn]] void ThrowWithStatement(const DbError& error, const QString& statement) {
    throw DbError(QStringLiteral("%1\nЗапрос: %2").arg(error.message(), statement));
}

const std::shared_ptr<const Columns>& NoColumns() {
    static const std::shared_ptr<const Columns> none = std::make_shared<const Columns>();
    return none;
}

// The rows of a statement that has been run, read one at a time.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The next row's values as read (NULL as an invalid QVariant); false
    // after the last. Throws DbError naming the statement.
    virtual bool next(QVariantList& values) = 0;
};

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
        if (!q_.next()) {
            const QSqlError error = q_.lastError();
            if (error.isValid()) ThrowStatementError(error, statement_);
            return false;
        }
        values.clear();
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
    std::unique_ptr<RowSource> cursor;  // still has rows to give
    std::deque<QVariantList> ahead;     // rows read from the cursor, not yet current
    std::shared_ptr<const Columns> columns = NoColumns();
    QVariantList row;  // the current row's values; empty without one
    // After an appended row is stored, the columns it did not set are read
    // from the table only when asked for: false marks those not read yet.
    // Empty when every value is known.
    std::vector<bool> known;
    int keyIndex = -1;  // the stored row's key column, for reading the rest
    QString table;

    Change change = Change::None;
    QVariantList pending;           // per column: the value set
    std::vector<bool> isSet;        // per column
    std::vector<int> pendingOrder;  // the set columns in the order first set

    Impl(Connection& c, Params p) : conn(c), params(p) {}

    QVariant paramValue(const QString& name) const {
        for (const auto& [key, value] : paramValues) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        }
        throw DbError(
            QStringLiteral("Не задано значение параметра :%1\nЗапрос: %2").arg(name, sql));
    }

    sqlite::StatementCache* statements() { return conn.cache().statements.get(); }

    // A value set on a row as it reads back once stored.
    QVariant storedForm(const QVariant& v) const {
        return FromReadValue(ToBindValue(v, conn.engine()));
    }

    // Runs text on q: with parameters bound when any are given or parsing is
    // on, else as plain text in which a colon means nothing.
    // Errors name `shown` (the caller's statement).
    void run(QSqlQuery& q, const QString& text, bool parseParams, const QVariantList& bound,
             const QString& shown) {
        // ODBC statements are prepared first, so that the command timeout
        // is set on each before it runs.
        if (!parseParams && bound.isEmpty() && !conn.usesOdbc()) {
            if (!q.exec(text)) ThrowStatementError(q.lastError(), shown);
            return;
        }
        QString prepared = text;
        QVariantList values = bound;
        if (parseParams) {
            const PositionalStatement p = NamedToPositional(text);
            prepared = p.text;
            for (const QString& name : p.names) values.append(paramValue(name));
        }
        if (!q.prepare(prepared)) ThrowStatementError(q.lastError(), shown);
        conn.applyQueryTimeout(q);
        for (const QVariant& v : values) q.addBindValue(ToBindValue(v, conn.engine()));
        if (!q.exec()) ThrowStatementError(q.lastError(), shown);
    }

    // The SQLite form of run(): a prepared statement from the connection's
    // cache with its values bound, not yet stepped. Literals compared in the
    // WHERE clause of a plain text are bound too, so that the prepared form
    // serves every row.
    sqlite::Statement prepare(sqlite::StatementCache& cache, const QString& text, bool parseParams,
                              const QVariantList& bound, const QString& shown) {
        QString prepared;
        QVariantList values = bound;
        if (parseParams) {
            PositionalStatement p = NamedToPositional(text);
            prepared = std::move(p.text);
            for (const QString& name : p.names) values.append(paramValue(name));
        } else if (BoundLiterals b; bound.isEmpty() && BindLiterals(text, b)) {
            prepared = std::move(b.text);
            values = std::move(b.values);
        } else {
            prepared = text;
        }
        for (QVariant& v : values) v = ToBindValue(v, Engine::SQLite);
        try {
            sqlite::Statement st = cache.take(prepared);
            st.bind(values);
            return st;
        } catch (const DbError& e) {
            ThrowWithStatement(e, shown);
        }
    }

    struct RowSet {
        std::unique_ptr<RowSource> rows;
        std::shared_ptr<const Columns> columns;
    };

    // Runs a statement that gives rows.
    RowSet rowSet(const QString& text, bool parseParams, const QVariantList& bound,
                  const QString& shown) {
        if (sqlite::StatementCache* cache = statements()) {
            sqlite::Statement st = prepare(*cache, text, parseParams, bound, shown);
            std::shared_ptr<const Columns> names = st.columns();
            if (names->count() == 0) throw NotARowSet(shown);
            return {std::make_unique<SqliteRows>(std::move(st), shown), std::move(names)};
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
        return {std::make_unique<DriverRows>(std::move(q), count, shown, conn.cache().open),
                std::move(columnsOf)};
    }

    // Runs a statement for its effect; the number of rows it changed, or -1
    // when the driver cannot tell.
    qint64 execute(const QString& text, bool parseParams, const QVariantList& bound,
                   const QString& shown) {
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
        QSqlQuery q(conn.database());
        q.setForwardOnly(true);
        run(q, text, parseParams, bound, shown);
        const qint64 affected = q.numRowsAffected();
        q.finish();
        return affected;
    }

    static DbError NotARowSet(const QString& shown) {
        return DbError(QStringLiteral("Запрос не возвращает набор строк\nЗапрос: %1").arg(shown));
    }

    // The columns of "SELECT * FROM <table>" without reading its rows (and a
    // DbError when the table is missing).
    std::shared_ptr<const Columns> wholeTableColumns() {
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
            if (names->count() == 0) throw NotARowSet(sql);
            return names;
        }
        return rowSet(probe, false, {}, sql).columns;
    }

    std::optional<QVariantList> fetch() {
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

    // Keeps one row read ahead, so a cursor whose rows are all read is
    // finished at once and holds nothing in the engine.
    void readAhead() {
        if (ahead.empty()) {
            if (std::optional<QVariantList> r = fetch()) ahead.push_back(std::move(*r));
        }
    }

    void dropCursor() {
        cursor.reset();
        ahead.clear();
        deferred = false;
    }

    void setRow(QVariantList values) {
        row = std::move(values);
        known.clear();
    }

    void readFirst() {
        readAhead();
        hasRow = !ahead.empty();
        empty = !hasRow;
        setRow({});
        if (hasRow) {
            setRow(std::move(ahead.front()));
            ahead.pop_front();
            readAhead();
        }
    }

    // Runs a deferred row set's statement now that its rows are needed.
    void fetchRows() {
        if (!deferred) return;
        deferred = false;
        ExecuteScope scope(conn);
        RowSet r = rowSet(sql, false, {}, sql);
        columns = std::move(r.columns);
        cursor = std::move(r.rows);
        readFirst();
    }

    int columnIndex(const QString& column) const {
        const int i = columns->indexOf(column);
        if (i < 0) {
            throw DbError(
                QStringLiteral("Нет поля «%1» в наборе строк\nЗапрос: %2").arg(column, sql));
        }
        return i;
    }

    void requireOpen() const {
        if (!isOpen) throw DbError(QStringLiteral("Набор строк не открыт\nЗапрос: %1").arg(sql));
    }

    void clearPending() {
        pending.clear();
        isSet.clear();
        pendingOrder.clear();
    }

    void startChange(Change c) {
        change = c;
        clearPending();
        pending.resize(columns->count());
        isSet.assign(size_t(columns->count()), false);
    }

    // A column of the current row, reading what an appended row did not set
    // when first asked.
    const QVariant& rowValue(int i) {
        if (!known.empty() && !known[size_t(i)]) readStoredRow();
        return row[i];
    }

    // What the INSERT of an appended row looks like for the columns set.
    enum class ReadBack { None, Key, LastKey, Row };
    struct InsertShape {
        QString table;
        std::shared_ptr<const Columns> columns;
        std::vector<int> order;
        QString text;  // with the RETURNING clause it needs
        int key = -1;  // the table's key column; -1 when unknown
        ReadBack readBack = ReadBack::None;
    };
    // The shapes used last, the most recent first: the import appends rows of
    // the same shape for every spreadsheet row.
    std::deque<InsertShape> shapes;
    const InsertShape& insertShape();

    void postAppend();
    void postEdit();
    void readStoredRow();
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

void Query::close() {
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
        if (d_->isSet[size_t(i)]) return FromReadValue(d_->pending[i]);
        if (d_->change == Impl::Change::Append) return QVariant();
    }
    d_->fetchRows();
    if (!d_->hasRow) {
        throw DbError(QStringLiteral("Нет текущей строки\nЗапрос: %1").arg(d_->sql));
    }
    return i < d_->row.size() ? d_->rowValue(i) : QVariant();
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
    if (index < 0 || index >= d_->row.size()) {
        throw DbError(QStringLiteral("Нет поля номер %1\nЗапрос: %2").arg(index + 1).arg(d_->sql));
    }
    return ToInteger(d_->rowValue(index), d_->columns->name(index));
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
    d_->startChange(Impl::Change::Append);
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
    while (std::optional<QVariantList> r = d_->fetch()) d_->ahead.push_back(std::move(*r));
    d_->startChange(Impl::Change::Edit);
}

void Query::set(const QString& column, const QVariant& value) {
    d_->requireOpen();
    if (d_->change == Impl::Change::None) {
        throw DbError(QStringLiteral("Строка не открыта для изменения (поле «%1»)\nЗапрос: %2")
                          .arg(column, d_->sql));
    }
    const int i = d_->columnIndex(column);
    if (!d_->isSet[size_t(i)]) {
        d_->isSet[size_t(i)] = true;
        d_->pendingOrder.push_back(i);
    }
    d_->pending[i] = value;
}

// Reads the stored row by its key, for the columns an appended row did not
// set (defaults, values the engine filled in).
void Query::Impl::readStoredRow() {
    ExecuteScope scope(conn);
    const QString text =
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, columns->name(keyIndex));
    RowSet stored = rowSet(text, false, {row[keyIndex]}, text);
    QVariantList values;
    if (!stored.rows->next(values)) {
        throw DbError(QStringLiteral("Сохранённая строка не найдена\nЗапрос: %1").arg(text));
    }
    for (int i = 0; i < columns->count(); ++i) {
        if (known[size_t(i)]) continue;
        const int j = stored.columns->indexOf(columns->name(i));
        row[i] = j >= 0 && j < values.size() ? values[j] : QVariant();
    }
    known.clear();
}

const Query::Impl::InsertShape& Query::Impl::insertShape() {
    for (auto it = shapes.begin(); it != shapes.end(); ++it) {
        if (it->columns == columns && it->order == pendingOrder && it->table == table) {
            if (it != shapes.begin()) std::rotate(shapes.begin(), it, it + 1);
            return shapes.front();
        }
    }
    const Dialect& dialect = conn.dialect();
    InsertShape shape;
    shape.table = table;
    shape.columns = columns;
    shape.order = pendingOrder;
    QStringList names;
    for (const int i : pendingOrder) names.append(columns->name(i));
    shape.text = InsertStatement(dialect, table, names);
    const bool returning = dialect.keyReadBack == KeyReadBack::Returning;
    const QString keyName = KeyColumnOf(table);
    shape.key = keyName.isEmpty() ? -1 : columns->indexOf(keyName);
    if (shape.key < 0) {
        // A table of unknown key: the whole stored row where the engine can
        // give it, else the values set.
        if (returning) {
            shape.readBack = ReadBack::Row;
            shape.text += QStringLiteral(" RETURNING *");
        }
    } else if (!isSet[size_t(shape.key)]) {
        if (returning) {
            shape.readBack = ReadBack::Key;
            shape.text += QStringLiteral(" RETURNING ") + columns->name(shape.key);
        } else if (HasGeneratedKey(table)) {
            shape.readBack = ReadBack::LastKey;
        }
    }
    // The import writes five tables row after row; a few more shapes are
    // kept for tables with optional columns.
    constexpr size_t kShapes = 12;
    if (shapes.size() >= kShapes) shapes.pop_back();
    shapes.push_front(std::move(shape));
    return shapes.front();
}

void Query::Impl::postAppend() {
    const InsertShape& shape = insertShape();
    const Dialect& dialect = conn.dialect();
    const QString& text = shape.text;
    QVariantList values;
    values.reserve(qsizetype(pendingOrder.size()));
    for (const int i : pendingOrder) {
        // In the engine's form once: the stored row below reads the same.
        values.append(ToBindValue(pending[i], conn.engine()));
    }

    // The current row becomes the stored row: the values set, the key, and
    // (read when asked for) the rest. Only a generated key is read back.
    const int count = columns->count();
    QVariantList stored(count);
    for (size_t k = 0; k < pendingOrder.size(); ++k) {
        stored[pendingOrder[k]] = FromReadValue(values[qsizetype(k)]);
    }
    auto readOne = [&](const QString& statement, const QVariantList& bound) {
        RowSet r = rowSet(statement, false, bound, statement);
        QVariantList got;
        if (!r.rows->next(got) || got.isEmpty()) {
            throw DbError(QStringLiteral("Строка не сохранена\nЗапрос: %1").arg(statement));
        }
        return std::pair(std::move(r.columns), std::move(got));
    };

    switch (shape.readBack) {
        case ReadBack::Row: {
            const auto [names, got] = readOne(text, values);
            for (int i = 0; i < count; ++i) {
                const int j = names->indexOf(columns->name(i));
                stored[i] = j >= 0 && j < got.size() ? got[j] : QVariant();
            }
            break;
        }
        case ReadBack::Key:
            stored[shape.key] = readOne(text, values).second[0];
            break;
        case ReadBack::LastKey:
            execute(text, false, values, text);
            // Right after the INSERT, on the same connection: the key the
            // database generated last there.
            stored[shape.key] = readOne(dialect.lastKeyStatement, {}).second[0];
            break;
        case ReadBack::None:
            execute(text, false, values, text);
            break;
    }
    const int key = shape.key;
    setRow(std::move(stored));
    keyIndex = key;
    if (key < 0) return;
    known.assign(size_t(count), false);
    for (const int i : pendingOrder) known[size_t(i)] = true;
    known[size_t(key)] = true;
}

void Query::Impl::postEdit() {
    const QString keyName = KeyColumnOf(table);
    const int key = columns->indexOf(keyName);
    if (key < 0 || key >= row.size()) {
        throw DbError(QStringLiteral("В наборе строк нет ключа %1\nЗапрос: %2").arg(keyName, sql));
    }
    const QVariant keyValue = rowValue(key);
    if (pendingOrder.empty()) return;

    QStringList names;
    QVariantList values;
    for (const int i : pendingOrder) {
        names.append(columns->name(i));
        values.append(pending[i]);
    }
    values.append(keyValue);
    const QString text = UpdateStatement(conn.dialect(), table, names, columns->name(key));
    if (execute(text, false, values, text) == 0) {
        throw DbError(QStringLiteral("Изменяемая строка не найдена в таблице %1").arg(table));
    }
    // The row as stored: the values set over those read.
    for (const int i : pendingOrder) {
        row[i] = storedForm(pending[i]);
        if (!known.empty()) known[size_t(i)] = true;
    }
}

void Query::post() {
    d_->requireOpen();
    if (d_->change == Impl::Change::None) {
        throw DbError(QStringLiteral("Нет строки для сохранения\nЗапрос: %1").arg(d_->sql));
    }
    ExecuteScope scope(d_->conn);
    if (d_->change == Impl::Change::Append) {
        d_->postAppend();
    } else {
        d_->postEdit();
    }
    d_->hasRow = true;
    d_->empty = false;
    d_->change = Impl::Change::None;
    d_->clearPending();
}

void Query::exec() {
    close();
    ExecuteScope scope(d_->conn);
    d_->execute(d_->sql, d_->params == Params::On, {}, d_->sql);
}

void Query::exec(const QString& sql) {
    setSql(sql);
    exec();
}

}  // namespace db
