#pragma once

// The stand-alone host database: the host's 18 tables with the columns the
// program uses, keys, generated keys and the indexes its statements search,
// for SQLite and PostgreSQL. Used by init-db, the tests and the demo.

#include <QString>
#include <QStringList>
#include <vector>

#include "db/connection.h"

namespace db::schema {

enum class ColumnKind { Integer, Text, Date, Boolean };
enum class KeyKind { None, Chosen, Generated };

struct ColumnDef {
    const char* name;
    ColumnKind kind;
    int length = 0;  // maximum characters of a text column; 0: unlimited
};

struct TableDef {
    const char* name;
    const char* key;  // nullptr when the table has none
    KeyKind keyKind;
    std::vector<ColumnDef> columns;  // the key first
    std::vector<const char*> indexed;
};

// The 18 tables in a fixed order.
const std::vector<TableDef>& HostTables();

// CREATE TABLE and CREATE INDEX statements for the engine (SQLite or
// PostgreSQL); DbError for any other.
QStringList CreateStatements(Engine engine);

// The host tables the connected database already has (names as the schema
// spells them).
QStringList ExistingHostTables(Connection& connection);

// Creates the tables and the user ADMIN with both rights and the digest of
// ADMIN followed by adminPassword, in one transaction. For SQLite a missing
// database file is created first (and removed again on failure). Refuses
// with DbError, changing nothing, when any host table exists.
void CreateHostDatabase(Connection& connection, const QString& adminPassword);

}  // namespace db::schema
