/*
 * Creates a throwaway host database per test and removes it afterwards. create() picks unique
 * names, sets up a SQLite file path or a new PostgreSQL database, and configures the program's
 * db::Connection. A constructor then builds the schema or an empty file, may switch the connection
 * string to ODBC, and finally opens a separate native Qt connection. exec, scalar, rows and dump
 * run on that native connection. Call order matters: useOdbc needs the path or database name from
 * create(), and the destructor releases the program connection before it deletes the storage.
 */
#include "common/test_db.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

#include "common/odbc_driver_path.h"
#include "db/connection_string.h"
#include "db/query.h"
#include "db/schema.h"
#include "db/statements.h"

namespace test {

namespace {

// Builds the name from the prefix, the process id, a per-process counter and a random number below
// 1000000, e.g. "si_test_4321_3_57012". Only letters, digits and underscores appear, so it can go
// unquoted into CREATE DATABASE and DROP DATABASE.
QString UniqueName(const char* prefix) {
    static int counter = 0;
    return QStringLiteral("%1_%2_%3_%4")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->bounded(1000000));
}

QString ServerConnectionString() {
    const QString s = qEnvironmentVariable("SI_TEST_PG");
    // Every PostgreSQL path calls this helper, so a missing SI_TEST_PG fails with this message
    // instead of a connection error.
    if (s.isEmpty())
        throw std::runtime_error("SI_TEST_PG is not set: run the tests with ./test.sh");
    return s;
}

QString Quoted(const QString& value) {
    // Wraps the value in double quotes and doubles any quote inside it, so ab"c becomes "ab""c".
    return u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString PgConnectionString(const QString& database) {
    const db::ConnectionString server(ServerConnectionString());
    // Host, port and credentials come from the server string; only the database name differs. The
    // port stays unquoted.
    return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=%4;Password=%5")
        .arg(Quoted(server.value({"Host"})), server.value({"Port"}), Quoted(database),
             Quoted(server.value({"User ID"})), Quoted(server.value({"Password"})));
}

// A plain driver connection to a PostgreSQL database of the test server.
QSqlDatabase AddPgDatabase(const QString& connectionName, const QString& database) {
    const db::ConnectionString server(ServerConnectionString());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(server.value({"Host"}));
    db.setPort(server.value({"Port"}).toInt());
    // An empty name falls back to the server string's own Database, which RunOnServer uses for
    // CREATE and DROP.
    db.setDatabaseName(database.isEmpty() ? server.value({"Database"}) : database);
    db.setUserName(server.value({"User ID"}));
    db.setPassword(server.value({"Password"}));
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    return db;
}

void RunOnServer(const QString& sql) {
    const QString name = UniqueName("si_server");
    {
        QSqlDatabase db = AddPgDatabase(name, QString());
        if (!db.open()) {
            throw std::runtime_error("cannot reach the test PostgreSQL server: " +
                                     db.lastError().text().toStdString());
        }
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            throw std::runtime_error(q.lastError().text().toStdString() + "\n" + sql.toStdString());
        }
    }
    QSqlDatabase::removeDatabase(name);
}

QString DumpValue(const QVariant& v, db::schema::ColumnKind kind) {
    // Formats a value for dump(). Invalid or null gives NULL. Integers are printed as numbers,
    // booleans as 1 or 0, and a QDate in ISO form, while other date values keep the driver's text.
    // Text is single-quoted with no escaping, so abc becomes 'abc'.
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    switch (kind) {
        case db::schema::ColumnKind::Integer:
            return QString::number(v.toLongLong());
        case db::schema::ColumnKind::Boolean:
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case db::schema::ColumnKind::Date:
            return v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
        case db::schema::ColumnKind::Text:
            return u'\'' + v.toString() + u'\'';
    }
    // Reached only when kind holds a value outside the enumerators handled above.
    return v.toString();
}

}  // namespace

std::string EngineName(Engine engine) {
    switch (engine) {
        case Engine::SQLite:
            return "SQLite";
        case Engine::PostgreSQL:
            return "PostgreSQL";
        case Engine::SQLiteOdbc:
            return "SQLiteOdbc";
        case Engine::PostgreSQLOdbc:
            return "PostgreSQLOdbc";
    }
    return "?";
}

Engine Storage(Engine engine) {
    // Both SQLite variants map to SQLite and every other engine to PostgreSQL; callers branch on
    // this instead of on the four engines.
    return engine == Engine::SQLite || engine == Engine::SQLiteOdbc ? Engine::SQLite
                                                                    : Engine::PostgreSQL;
}

bool ThroughOdbc(Engine engine) {
    return engine == Engine::SQLiteOdbc || engine == Engine::PostgreSQLOdbc;
}

std::vector<Engine> AllEngines() {
    // SQLite engines come first and are always present; the PostgreSQL pair is added only when the
    // server variable is set.
    std::vector<Engine> engines{Engine::SQLite, Engine::SQLiteOdbc};
    if (!qEnvironmentVariableIsEmpty("SI_TEST_PG")) {
        engines.push_back(Engine::PostgreSQL);
        engines.push_back(Engine::PostgreSQLOdbc);
    }
    return engines;
}

std::string EngineParamName(const testing::TestParamInfo<Engine>& info) {
    return EngineName(info.param);
}

TestDatabase::TestDatabase(Engine engine, const QString& adminPassword) : engine_(engine) {
    create();
    // The schema is built through the native connection from create(); only after that may useOdbc
    // replace it.
    db::schema::CreateHostDatabase(*connection_, adminPassword);
    if (ThroughOdbc(engine_)) useOdbc();
    openDirect();
}

TestDatabase::TestDatabase(Engine engine, Empty) : engine_(engine) {
    create();
    if (Storage(engine_) == Engine::SQLite) {
        // Opening with WriteOnly leaves a zero-length file, so drivers find an existing database
        // without tables. On PostgreSQL, create() has already made the empty database.
        QFile file(sqlitePath_);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot create the test database file");
    }
    if (ThroughOdbc(engine_)) useOdbc();
    openDirect();
}

// The tables are made natively; from here on the program reaches the
// database through ODBC.
void TestDatabase::useOdbc() {
    if (Storage(engine_) == Engine::SQLite) {
        // The file path goes through OdbcDriverPath so the driver under wine gets its Unix name.
        connectionString_ = QStringLiteral("Provider=MSDASQL;Driver=SQLite3;Database=") +
                            Quoted(OdbcDriverPath(sqlitePath_));
    } else {
        const db::ConnectionString server(ServerConnectionString());
        connectionString_ =
            QStringLiteral(
                "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;"
                "UID=%4;PWD=%5")
                .arg(Quoted(server.value({"Host"})), server.value({"Port"}), Quoted(pgDatabase_),
                     Quoted(server.value({"User ID"})), Quoted(server.value({"Password"})));
    }
    // Replaces the earlier connection object with one configured for the ODBC string.
    configureConnection();
}

void TestDatabase::configureConnection() {
    connection_ = std::make_unique<db::Connection>();
    db::ConnectionOptions options;
    options.connectionString = connectionString_;
    options.connectionTimeoutSec = 10;
    options.commandTimeoutSec = 60;
    connection_->configure(options);
}

void TestDatabase::create() {
    adminConnectionName_ = UniqueName("si_direct");
    // The same unique-name helper sets the native connection's name for this instance.
    if (Storage(engine_) == Engine::SQLite) {
        sqlitePath_ = QDir(QDir::tempPath()).filePath(UniqueName("sheetintake_test") + ".db");
        connectionString_ = QStringLiteral("Provider=SQLite;Data Source=") + Quoted(sqlitePath_);
    } else {
        pgDatabase_ = UniqueName("si_test");
        // pgDatabase_ goes into the SQL unquoted, which relies on UniqueName producing
        // identifier-safe names.
        RunOnServer(QStringLiteral("CREATE DATABASE ") + pgDatabase_);
        connectionString_ = PgConnectionString(pgDatabase_);
    }
    configureConnection();
}

void TestDatabase::openDirect() {
    QSqlDatabase direct;
    if (Storage(engine_) == Engine::SQLite) {
        direct = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), adminConnectionName_);
        direct.setDatabaseName(sqlitePath_);
        // The native connection waits up to 30000 ms on a locked file before it fails.
        direct.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    } else {
        direct = AddPgDatabase(adminConnectionName_, pgDatabase_);
    }
    if (!direct.open()) {
        throw std::runtime_error("cannot open the test database: " +
                                 direct.lastError().text().toStdString());
    }
    // Readers and the writer of the two connections do not block each other.
    if (Storage(engine_) == Engine::SQLite) exec(QStringLiteral("PRAGMA journal_mode=WAL"));
}

TestDatabase::~TestDatabase() {
    // The program's connection is released first so it no longer holds the file or the database
    // when they are removed.
    connection_.reset();
    {
        // Passing false fetches the handle without opening it; the scope ends before
        // removeDatabase for the same reason as in RunOnServer.
        QSqlDatabase direct = QSqlDatabase::database(adminConnectionName_, false);
        if (direct.isValid()) direct.close();
    }
    QSqlDatabase::removeDatabase(adminConnectionName_);
    if (Storage(engine_) == Engine::SQLite) {
        // WAL mode leaves -wal and -shm files beside the database, so each possible side file is
        // removed.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            QFile::remove(sqlitePath_ + QLatin1String(suffix));
        }
    } else {
        try {
            // FORCE ends sessions still attached. A failure is recorded as a test failure, because
            // an exception must not escape the destructor.
            RunOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgDatabase_));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "cannot drop the test database: " << e.what();
        }
    }
}

db::Connection& TestDatabase::connection() {
    return *connection_;
}

void TestDatabase::exec(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(adminConnectionName_));
    if (!q.exec(sql)) {
        throw std::runtime_error("test statement failed: " + q.lastError().text().toStdString() +
                                 "\n" + sql.toStdString());
    }
}

QVariant TestDatabase::scalar(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(adminConnectionName_));
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        throw std::runtime_error("test statement failed: " + q.lastError().text().toStdString() +
                                 "\n" + sql.toStdString());
    }
    // No row and a SQL NULL both come back as an invalid QVariant, so callers cannot tell them
    // apart.
    if (!q.next()) return QVariant();
    const QVariant v = q.value(0);
    return v.isNull() ? QVariant() : v;
}

QList<QVariantMap> TestDatabase::rows(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(adminConnectionName_));
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        throw std::runtime_error("test statement failed: " + q.lastError().text().toStdString() +
                                 "\n" + sql.toStdString());
    }
    QList<QVariantMap> out;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QVariantMap row;
        for (int i = 0; i < r.count(); ++i) {
            const QVariant v = r.value(i);
            // Keys are upper-cased because drivers report column names in different cases, e.g.
            // lower case on PostgreSQL; lookups stay the same on every engine.
            row.insert(r.fieldName(i).toUpper(), v.isNull() ? QVariant() : v);
        }
        out.append(row);
    }
    return out;
}

QString TestDatabase::dump() {
    QString out;
    for (const db::schema::TableDef& t : db::schema::HostTables()) {
        QStringList order;
        // Rows are sorted by the key column, or by every column when the table has none, so the
        // dump is deterministic for comparison.
        if (t.key) {
            order.append(QString::fromUtf8(t.key));
        } else {
            for (const db::schema::ColumnDef& c : t.columns)
                order.append(QString::fromUtf8(c.name));
        }
        const QList<QVariantMap> all =
            rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                     .arg(QString::fromUtf8(t.name), order.join(QStringLiteral(", "))));
        // Each table gives a header of its name and row count, such as "PERSON (1)", then one
        // indented line per row with the columns in schema order.
        out += QString::fromUtf8(t.name) + QStringLiteral(" (%1)\n").arg(all.size());
        for (const QVariantMap& row : all) {
            QStringList fields;
            for (const db::schema::ColumnDef& c : t.columns) {
                const QString name = QString::fromUtf8(c.name);
                // The upper-case lookup matches the keys rows() built; a column missing from the
                // result becomes invalid and prints as NULL.
                fields.append(name + u'=' + DumpValue(row.value(name.toUpper()), c.kind));
            }
            out += QStringLiteral("  ") + fields.join(u' ') + u'\n';
        }
    }
    return out;
}

int AppendAppointment(db::Connection& connection, int person, const QDate& inDate) {
    db::Query q(connection);
    // The row is written through the program's own query path: open, append, set the two fields,
    // then post. ID is read after posting, once the database has generated it.
    q.open(db::sql::SelectAppointment);
    q.append();
    q.set("Pers_ID", person);
    q.set("IN_DATE", inDate);
    q.post();
    return q.asInteger("ID");
}

int PersonOfAppointment(TestDatabase& database, int key) {
    // When no appointment has this key, scalar returns an invalid QVariant and the result is 0.
    return database.scalar(QString("SELECT Pers_ID FROM Appointment WHERE ID = %1").arg(key))
        .toInt();
}

}  // namespace test
