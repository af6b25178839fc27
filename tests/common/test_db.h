#pragma once

// Real host databases for the tests: a fresh SQLite file, or a fresh database
// on the PostgreSQL server that ./test.sh starts (SI_TEST_PG), reached by the
// program natively or through ODBC. Arranging and checking always go through
// the native driver.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/connection.h"

namespace test {

// Where the database lives and how the program reaches it: the native Qt
// drivers, or Qt's ODBC driver through unixODBC with the SQLite ODBC driver
// and psqlODBC.
enum class Engine { SQLite, PostgreSQL, SQLiteOdbc, PostgreSQLOdbc };

std::string EngineName(Engine engine);
// The database system behind it: SQLite or PostgreSQL.
Engine Storage(Engine engine);
bool ThroughOdbc(Engine engine);
// Every engine; the PostgreSQL ones only when SI_TEST_PG is set (./test.sh
// always sets it).
std::vector<Engine> AllEngines();
// For INSTANTIATE_TEST_SUITE_P(..., testing::ValuesIn(test::AllEngines()), test::EngineParamName).
std::string EngineParamName(const testing::TestParamInfo<Engine>& info);

class TestDatabase {
public:
    // Creates an empty host database with all tables (the same DDL as
    // init-db), plus user ADMIN with both rights and the digest of
    // adminPassword.
    explicit TestDatabase(Engine engine, const QString& adminPassword = QString());
    // An empty database (an empty SQLite file, a PostgreSQL database without
    // tables), for creating the tables some other way (init-db).
    struct Empty {};
    TestDatabase(Engine engine, Empty);
    ~TestDatabase();  // closes and drops it
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Engine engine() const { return engine_; }
    // SQLite or PostgreSQL, whichever way the program reaches it.
    Engine storage() const { return Storage(engine_); }
    QString connectionString() const { return connectionString_; }
    // The database file (SQLite only).
    QString sqlitePath() const { return sqlitePath_; }
    // A configured connection to it (opened on first use).
    db::Connection& connection();

    // Direct access for arranging and checking, on a connection of its own.
    void exec(const QString& sql);
    QVariant scalar(const QString& sql);
    // Rows as maps keyed by upper-case column names.
    QList<QVariantMap> rows(const QString& sql);
    // Every table's rows in key order as text, for comparing whole contents.
    QString dump();

private:
    void create();
    void configureConnection();
    void useOdbc();
    void openDirect();

    Engine engine_;
    QString connectionString_;
    QString sqlitePath_;
    QString pgDatabase_;
    QString adminConnectionName_;
    std::unique_ptr<db::Connection> connection_;
};

// Appends an appointment of `person` through the program's row writing and
// returns the key the database generated for it.
int AppendAppointment(db::Connection& connection, int person, const QDate& inDate);
// The person whose appointment has this key, read back by the database's
// own driver: the generated key names the row just stored.
int PersonOfAppointment(TestDatabase& database, int key);

}  // namespace test
