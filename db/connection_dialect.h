#pragma once

// What differs between the database systems behind a connection: how a
// generated key is read back, whether savepoints exist, how a column whose
// name is a reserved word is written. Over ODBC the system is the one the
// driver names (SQL_DBMS_NAME), not the one the connection string suggests.

#include <QString>
#include <QStringList>

namespace db {

enum class Engine;

// How the key a database generated for an inserted row is read back.
enum class KeyReadBack {
    Returning,       // INSERT ... RETURNING key (SQLite natively, PostgreSQL)
    FollowingQuery,  // a statement run right after the INSERT on the same connection
};

struct Dialect {
    QString dbmsName;     // as the driver names it; empty for the native drivers
    bool access = false;  // Jet / ACE through the Access ODBC driver
    KeyReadBack keyReadBack = KeyReadBack::Returning;
    QString lastKeyStatement;  // for FollowingQuery
    bool savepoints = true;
    // PostgreSQL: two imports take turns row by row through an advisory
    // lock, since its transactions do not lock the tables they read.
    bool importRowLock = false;
    bool datesAsDates = false;  // bind QDate as a date value, not as ISO text
    // Over ODBC: transactions begun by this statement (and ended by COMMIT /
    // ROLLBACK) instead of the driver's own calls; empty for the latter.
    QString beginStatement;
    // Over ODBC: driver attributes the connection needs, "Key=Value" with %1
    // standing for the command timeout in milliseconds. A string that gives
    // the key itself keeps its own value.
    QStringList driverAttributes;
};

// The dialect of an engine; for ODBC the driver's DBMS name decides.
Dialect DialectOf(Engine engine, const QString& dbmsName = QString());

// A column name as it goes into a statement the program builds (INSERT and
// UPDATE of a row set): Access wants its reserved words in brackets.
QString ColumnInStatement(const Dialect& dialect, const QString& column);

// The statements a row set builds to store a row, with '?' for each value:
// "INSERT INTO <table> (<columns>) VALUES (?, ...)" (DEFAULT VALUES when no
// column is set) and "UPDATE <table> SET <column> = ?, ... WHERE <key> = ?".
QString InsertStatement(const Dialect& dialect, const QString& table, const QStringList& columns);
// The same for several rows in one statement: "... VALUES (?, ...), (?, ...)".
QString InsertRowsStatement(const Dialect& dialect, const QString& table,
                            const QStringList& columns, int rows);
QString UpdateStatement(const Dialect& dialect, const QString& table, const QStringList& columns,
                        const QString& key);

}  // namespace db
