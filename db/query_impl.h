#pragma once

// The state a Query keeps, shared by the files that run its statements,
// read its rows and write them.

#include <QSqlQuery>
#include <QVariant>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "db/columns.h"
#include "db/connection.h"
#include "db/connection_cache.h"
#include "db/query.h"
#include "db/sql_error.h"
#include "db/sql_text.h"
#include "db/sqlite_statements.h"
#include "db/value_conversion.h"
#include "support/error.h"

namespace db {

[[noreturn]] void ThrowWithStatement(const DbError& error, const QString& statement);

const std::shared_ptr<const Columns>& NoColumns();

// The rows of a statement that has been run, read one at a time.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The next row's values as read (NULL as an invalid QVariant); false
    // after the last. Throws DbError naming the statement.
    virtual bool next(QVariantList& values) = 0;
};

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

    // The text with its named markers made positional and the values in
    // their order: those bound first, then the parameters the markers name.
    // Unparsed text is returned as it is.
    std::pair<QString, QVariantList> positional(const QString& text, bool parseParams,
                                                const QVariantList& bound) const {
        if (!parseParams) return {text, bound};
        PositionalStatement p = NamedToPositional(text);
        QVariantList values = bound;
        for (const QString& name : p.names) values.append(paramValue(name));
        return {std::move(p.text), std::move(values)};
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
             const QString& shown);

    // PostgreSQL: a statement with values runs from the connection's kept
    // prepared statements; the statement run, or nullptr when the text is
    // not run that way.
    QSqlQuery* runPrepared(const QString& text, bool parseParams, const QVariantList& bound,
                           const QString& shown);

    // The SQLite form of run(): a prepared statement from the connection's
    // cache with its values bound, not yet stepped. Literals compared in the
    // WHERE clause of a plain text are bound too, so that the prepared form
    // serves every row.
    sqlite::Statement prepare(sqlite::StatementCache& cache, const QString& text, bool parseParams,
                              const QVariantList& bound, const QString& shown);

    // PostgreSQL, when statements wait to go with the next (and no named
    // parameters are to be bound): runs them and this one, its values
    // written in, as one text; the query stands on this one's result. None
    // otherwise (nothing has run).
    std::optional<QSqlQuery> runWithQueued(const QString& text, bool parseParams,
                                           const QVariantList& bound);

    struct RowSet {
        std::unique_ptr<RowSource> rows;
        std::shared_ptr<const Columns> columns;
    };

    // Runs a statement that gives rows.
    RowSet rowSet(const QString& text, bool parseParams, const QVariantList& bound,
                  const QString& shown);

    // Runs a statement for its effect; the number of rows it changed, or -1
    // when the driver cannot tell.
    qint64 execute(const QString& text, bool parseParams, const QVariantList& bound,
                   const QString& shown);

    static DbError NotARowSet(const QString& shown) {
        return DbError(QStringLiteral("Запрос не возвращает набор строк\nЗапрос: %1").arg(shown));
    }

    // The columns of "SELECT * FROM <table>" without reading its rows (and a
    // DbError when the table is missing).
    // Kept for the run when a run keeps them (TableColumnsKept).
    std::shared_ptr<const Columns> wholeTableColumns();
    std::shared_ptr<const Columns> askTableColumns();

    std::optional<QVariantList> fetch();

    // Keeps one row read ahead, so a cursor whose rows are all read is
    // finished at once and holds nothing in the engine.
    void readAhead();

    void dropCursor() {
        cursor.reset();
        ahead.clear();
        deferred = false;
    }

    void setRow(QVariantList values) {
        row = std::move(values);
        known.clear();
    }

    void readFirst();

    // Runs a deferred row set's statement now that its rows are needed.
    void fetchRows();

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

    // Rows posted and not yet stored (setDeferredInserts): the table and
    // columns of their INSERT, their values in order, how many.
    bool deferInserts = false;
    bool queueInserts = false;  // setQueuedInserts
    QString deferredTable;
    QStringList deferredColumns;
    QVariantList deferredValues;
    int deferredRows = 0;
    // Stores the rows waiting, as one statement.
    void storeDeferred();

    void postAppend();
    void postEdit();
    void readStoredRow();
};

}  // namespace db
