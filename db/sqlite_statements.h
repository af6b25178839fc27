#pragma once

// Prepared statements of one SQLite connection, kept for reuse. The import
// runs the same few dozen statements for every row; preparing a statement
// costs far more than running it, so each text is prepared once and reset
// between uses.

#include <QString>
#include <QVariant>
#include <memory>

#include "db/columns.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db::sqlite {

struct Slot;
class CacheCore;

// A prepared statement taken from the cache. It goes back, reset, when it is
// destroyed. Every method throws DbError with the engine's message (without
// the statement text, which the caller adds).
class Statement {
public:
    Statement() = default;
    Statement(std::shared_ptr<Slot> slot, std::weak_ptr<CacheCore> core);
    Statement(Statement&& other) noexcept = default;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the values to the statement's markers in order. A null or
    // invalid value binds NULL.
    void bind(const QVariantList& values);
    // Runs to the next row: true when there is one, false when done.
    bool step();
    // Steps to the end, for statements whose rows are not wanted.
    void run();

    // The result columns (none for a statement without rows).
    std::shared_ptr<const Columns> columns() const;
    int columnCount() const;
    // A column of the current row: integers as qlonglong, text as QString,
    // NULL as an invalid QVariant.
    QVariant value(int i) const;
    // Rows changed by the last insert, update or delete of the connection.
    qint64 changes() const;

private:
    void giveBack();
    sqlite3_stmt* stmt() const;

    std::shared_ptr<Slot> slot_;
    std::weak_ptr<CacheCore> core_;
};

class StatementCache {
public:
    StatementCache(sqlite3* handle, int capacity);
    // Finalizes every statement, also those taken and not given back, so the
    // connection can close.
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // A prepared statement for the text, reset and without bindings.
    Statement take(const QString& text);

private:
    std::shared_ptr<CacheCore> core_;
};

// The SQLite handle under a Qt connection, or nullptr.
sqlite3* HandleOf(const QVariant& driverHandle);

}  // namespace db::sqlite
