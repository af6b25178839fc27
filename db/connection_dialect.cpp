#include "db/connection_dialect.h"

#include "db/connection.h"

namespace db {

namespace {

bool NameIs(const QString& dbms, const char* name) {
    return dbms.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool NameStarts(const QString& dbms, const char* prefix) {
    return dbms.trimmed().startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// Reserved words of Access SQL among the host's column names. Jet rejects
// them bare in an INSERT or UPDATE column list.
constexpr const char* kAccessReservedColumns[] = {"Value", "Object", "Type", "Document"};

}  // namespace

Dialect DialectOf(Engine engine, const QString& dbmsName) {
    Dialect d;
    d.dbmsName = dbmsName;
    switch (engine) {
        case Engine::PostgreSQL:
            d.importRowLock = true;
            return d;
        case Engine::SQLite:
        case Engine::None:
            return d;
        case Engine::Access:
            d.dbmsName = dbmsName.isEmpty() ? QStringLiteral("ACCESS") : dbmsName;
            break;
        case Engine::Odbc:
            break;
    }
    d.datesAsDates = true;
    if (engine == Engine::Access || NameIs(d.dbmsName, "ACCESS")) {
        // Jet keeps the last generated key per connection and has no
        // savepoints.
        d.access = true;
        d.keyReadBack = KeyReadBack::FollowingQuery;
        d.lastKeyStatement = QStringLiteral("SELECT @@IDENTITY");
        d.savepoints = false;
    } else if (NameIs(d.dbmsName, "PostgreSQL")) {
        d.keyReadBack = KeyReadBack::Returning;
        d.importRowLock = true;
        // psqlODBC wraps each statement of a transaction in a savepoint of
        // its own unless told to leave errors to the program (level 0), and
        // the program's own savepoints upset that bookkeeping.
        d.driverAttributes = {QStringLiteral("Protocol=7.4-0")};
    } else if (NameStarts(d.dbmsName, "SQLite")) {
        // The plain form every SQLite version and its ODBC driver run; what
        // a driver does with rows given back by an INSERT is its own choice.
        d.keyReadBack = KeyReadBack::FollowingQuery;
        d.lastKeyStatement = QStringLiteral("SELECT last_insert_rowid()");
        // As natively: the write lock at the start of the transaction, so
        // that no other writer takes the same maximum-plus-one key; and the
        // wait for another writer's lock bounded by the command timeout (the
        // driver waits by its own Timeout, 100 s unless given).
        d.beginStatement = QStringLiteral("BEGIN IMMEDIATE");
        d.driverAttributes = {QStringLiteral("Timeout=%1")};
    } else if (NameIs(d.dbmsName, "MySQL") || NameStarts(d.dbmsName, "MariaDB")) {
        d.keyReadBack = KeyReadBack::FollowingQuery;
        d.lastKeyStatement = QStringLiteral("SELECT LAST_INSERT_ID()");
    } else {
        // SQL Server, Sybase and other systems that know the Jet form.
        d.keyReadBack = KeyReadBack::FollowingQuery;
        d.lastKeyStatement = QStringLiteral("SELECT @@IDENTITY");
    }
    return d;
}

QString ColumnInStatement(const Dialect& dialect, const QString& column) {
    if (!dialect.access) return column;
    for (const char* word : kAccessReservedColumns) {
        if (column.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            return u'[' + column + u']';
        }
    }
    return column;
}

QString InsertStatement(const Dialect& dialect, const QString& table, const QStringList& columns) {
    if (columns.isEmpty()) return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    QStringList names;
    QStringList marks;
    for (const QString& column : columns) {
        names.append(ColumnInStatement(dialect, column));
        marks.append(QStringLiteral("?"));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QString InsertRowsStatement(const Dialect& dialect, const QString& table,
                            const QStringList& columns, int rows) {
    QString text = InsertStatement(dialect, table, columns);
    if (columns.isEmpty()) return text;
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) marks.append(QStringLiteral("?"));
    const QString group = QStringLiteral(", (%1)").arg(marks.join(QStringLiteral(", ")));
    for (int i = 1; i < rows; ++i) text += group;
    return text;
}

QString UpdateStatement(const Dialect& dialect, const QString& table, const QStringList& columns,
                        const QString& key) {
    QStringList assignments;
    for (const QString& column : columns) {
        assignments.append(ColumnInStatement(dialect, column) + QStringLiteral(" = ?"));
    }
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
        .arg(table, assignments.join(QStringLiteral(", ")), ColumnInStatement(dialect, key));
}

}  // namespace db
