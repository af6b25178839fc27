// The ODBC path: connection strings written for ODBC drivers, the dialect
// chosen by the database system the driver names, the Access forms of the
// statements the program builds, and what the real drivers here (the SQLite
// ODBC driver, psqlODBC) do with them. The engine cases every suite runs
// through ODBC as well live in the suites themselves (test::AllEngines()).

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "common/test_db.h"
#include "db/connection.h"
#include "db/connection_dialect.h"
#include "db/connection_odbc.h"
#include "db/connection_string.h"
#include "db/query.h"
#include "db/schema.h"
#include "db/statements.h"
#include "support/error.h"

namespace {

// --- Values in ODBC connection strings ------------------------------------

TEST(OdbcConnectionString, AValueIsBracedWhenItHoldsWhatWouldEndOrChangeIt) {
    // A value is braced when it holds ';', '=', '{', '}' or has spaces at either end, and '}' is
    // doubled inside braces: "}{;=}" gives "{}}{;=}}}". Inner spaces alone stay bare. Driver names
    // are braced even when plain, whatever the case of the key.
    const struct {
        QString key;
        QString value;
        QString written;
    } cases[] = {
        {"PWD", "plain", "PWD=plain"},
        {"PWD", "", "PWD="},
        {"PWD", "a;b", "PWD={a;b}"},
        {"PWD", "pa}ss", "PWD={pa}}ss}"},
        {"PWD", "}{;=}", "PWD={}}{;=}}}"},
        {"PWD", "a=b", "PWD={a=b}"},
        {"PWD", " spaces kept ", "PWD={ spaces kept }"},
        {"Database", "/home/user/база данных;2.db", "Database={/home/user/база данных;2.db}"},
        {"Database", "/home/user/база данных.db", "Database=/home/user/база данных.db"},
        {"Driver", "SQLite3", "Driver={SQLite3}"},
        {"DRIVER", "Microsoft Access Driver (*.mdb)", "DRIVER={Microsoft Access Driver (*.mdb)}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db::odbc::Attribute(c.key, c.value), c.written) << c.value.toStdString();
    }
}

// A value goes through the OLE DB parser and out to the ODBC driver unchanged
// in meaning: what the driver manager reads back is the original text.
TEST(OdbcConnectionString, PasswordsAndPathsWithSeparatorsSurviveTheRoundTrip) {
    const QList<QString> values = {"a;b", "x}y", "}", "{", "=;}{", "ends}", "o'k\"q"};
    for (const QString& value : values) {
        // Wraps each value as an OLE DB quoted value with inner quotes doubled: o'k"q becomes
        // "o'k""q".
        const QString quoted = u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
        const db::ConnectionString oledb("Provider=MSDASQL;Driver=SQLite3;PWD=" + quoted);
        ASSERT_TRUE(oledb.ok()) << value.toStdString();
        // Provider is dropped and the remaining keys are written in ODBC form.
        const QString odbcText = oledb.odbcStringWithout({"Provider"});
        // Read back the ODBC form with the same parser, which takes braces as
        // ODBC does.
        const db::ConnectionString back(odbcText);
        ASSERT_TRUE(back.ok()) << odbcText.toStdString();
        EXPECT_EQ(back.value({"PWD"}), value) << odbcText.toStdString();
        EXPECT_EQ(back.value({"Driver"}), QString("SQLite3"));
    }
}

// `what` names the case; the three passwords are the settings' values; `odbcText` is the expected
// ODBC string.
struct AccessCase {
    const char* what;
    QString oledb;
    QString user;
    QString password;
    QString databasePassword;
    QString odbcText;
};

TEST(OdbcConnectionString, AccessFileKeepsTheJetKeysThatMatter) {
    const QString ace = "Microsoft Access Driver (*.mdb, *.accdb)";
    // Data Source becomes DBQ, braced because the path holds ';'.
    const QString head =
        "DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ={C:\\Кадры\\v;1.mdb}";
    const QString jet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"C:\\Кадры\\v;1.mdb\"";
    // The settings' database password wins over the string's own. A workgroup file adds SystemDB
    // with UID and the user's password. Without one, UID goes with the database password, and the
    // user's password is used only when no database password is given.
    const QList<AccessCase> cases = {
        {"no password at all", jet, "", "", "", head},
        {"the database password of the settings", jet, "", "", "db}pw", head + ";PWD={db}}pw}"},
        {"the string's own database password when the settings give none",
         jet + ";Jet OLEDB:Database Password=own", "", "", "", head + ";PWD=own"},
        {"the settings' database password over the string's own",
         jet + ";Jet OLEDB:Database Password=own", "", "", "set", head + ";PWD=set"},
        {"workgroup file: SystemDB with the workgroup user and password",
         jet + ";Jet OLEDB:System database=C:\\Кадры\\system.mdw", "ОПЕРАТОР", "p;w", "dbpw",
         head + ";SystemDB=C:\\Кадры\\system.mdw;UID=ОПЕРАТОР;PWD={p;w}"},
        {"a user without a workgroup file keeps the database password", jet, "Admin", "user pw",
         "dbpw", head + ";UID=Admin;PWD=dbpw"},
        {"the user's password when nothing else is given", jet, "Admin", " pw", "",
         head + ";UID=Admin;PWD={ pw}"},
    };
    for (const AccessCase& c : cases) {
        const db::ConnectionString oledb(c.oledb);
        ASSERT_TRUE(oledb.ok()) << c.what;
        EXPECT_EQ(
            db::odbc::AccessConnectionString(ace, oledb, c.user, c.password, c.databasePassword),
            c.odbcText)
            << c.what;
    }
}

// --- Choosing and missing the Access driver -------------------------------

TEST(AccessDriver, TheAceDriverFirstThenTheLegacyOne) {
    const QString ace = "Microsoft Access Driver (*.mdb, *.accdb)";
    const QString legacy = "Microsoft Access Driver (*.mdb)";
    // The newer driver comes first and the older one second. Names match regardless of case, other
    // drivers are ignored, and none installed gives an empty list.
    const struct {
        QStringList installed;
        QStringList tried;
    } cases[] = {
        {{"SQL Server", legacy, ace}, {ace, legacy}},
        {{ace}, {ace}},
        {{"SQL Server", legacy}, {legacy}},
        {{"microsoft access driver (*.MDB)"}, {legacy}},
        {{"SQLite3", "PostgreSQL Unicode"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db::odbc::AccessDriversToTry(c.installed), c.tried)
            << c.installed.join(", ").toStdString();
    }
}

TEST(AccessDriver, DriverManagerErrorsAreToldApart) {
    const struct {
        QString message;
        bool mismatch;
        bool notFound;
    } cases[] = {
        {"[Microsoft][ODBC Driver Manager] The specified DSN contains an architecture mismatch "
         "between the Driver and Application (IM014)",
         true, false},
        {"[Microsoft][ODBC Driver Manager] Data source name not found and no default driver "
         "specified (IM002)",
         false, true},
        {"[unixODBC][Driver Manager]Data source name not found, and no default driver specified",
         false, true},
        {"[Microsoft][ODBC Microsoft Access Driver] Not a valid password.", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db::odbc::IsArchitectureMismatch(c.message), c.mismatch)
            << c.message.toStdString();
        EXPECT_EQ(db::odbc::IsDriverNotFound(c.message), c.notFound) << c.message.toStdString();
    }
}

TEST(AccessDriver, WithoutTheDriverTheOperatorIsToldWhatToInstall) {
    // No Access driver exists for this system: the driver manager's real
    // list decides.
    ASSERT_TRUE(db::odbc::AccessDriversToTry(db::odbc::InstalledDrivers()).isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath("host.mdb");
    QFile file(path);
    // An empty file is enough, since the missing driver must stop the open before the file is
    // read.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const char* provider : {"Microsoft.Jet.OLEDB.4.0", "Microsoft.ACE.OLEDB.12.0"}) {
        db::Connection c;
        c.configure({QStringLiteral("Provider=%1;Data Source=%2").arg(provider, path)});
        try {
            // database() forces the connection to open.
            c.database();
            FAIL() << "opened without an Access driver";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), db::odbc::AccessDriverMissingMessage());
            EXPECT_TRUE(e.message().contains("Microsoft Access Database Engine")) << e.what();
            // The message names the program's bitness followed by the suffix shown.
            EXPECT_TRUE(e.message().contains(db::odbc::ProgramBitness() + "-разрядном"))
                << e.what();
        }
    }
}

TEST(AccessDriver, TheDriverManagerListsTheDriversInstalledHere) {
    const QStringList drivers = db::odbc::InstalledDrivers();
    // The test environment is expected to have the SQLite3 ODBC driver installed.
    EXPECT_TRUE(drivers.contains("SQLite3")) << drivers.join(", ").toStdString();
}

// --- The dialect ------------------------------------------------------------

TEST(Dialect, ChosenByTheDatabaseSystemTheDriverNames) {
    using db::Engine;
    using db::KeyReadBack;
    // Native engines read keys with RETURNING and the ODBC engine follows its driver's database
    // name. Access, both native and through ODBC, has no savepoints and uses @@IDENTITY. Only the
    // ODBC and Access paths bind dates as dates.
    const struct {
        Engine engine;
        QString dbms;
        bool access;
        KeyReadBack keyReadBack;
        QString lastKey;
        bool savepoints;
        bool datesAsDates;
    } cases[] = {
        {Engine::SQLite, "", false, KeyReadBack::Returning, "", true, false},
        {Engine::PostgreSQL, "", false, KeyReadBack::Returning, "", true, false},
        {Engine::Odbc, "SQLite", false, KeyReadBack::FollowingQuery, "SELECT last_insert_rowid()",
         true, true},
        {Engine::Odbc, "PostgreSQL", false, KeyReadBack::Returning, "", true, true},
        {Engine::Odbc, "ACCESS", true, KeyReadBack::FollowingQuery, "SELECT @@IDENTITY", false,
         true},
        {Engine::Odbc, "Microsoft SQL Server", false, KeyReadBack::FollowingQuery,
         "SELECT @@IDENTITY", true, true},
        {Engine::Odbc, "MySQL", false, KeyReadBack::FollowingQuery, "SELECT LAST_INSERT_ID()", true,
         true},
        {Engine::Access, "", true, KeyReadBack::FollowingQuery, "SELECT @@IDENTITY", false, true},
    };
    for (const auto& c : cases) {
        const db::Dialect d = db::DialectOf(c.engine, c.dbms);
        // Identifies the failing case by database name and engine number.
        const std::string what = c.dbms.toStdString() + " engine " + std::to_string(int(c.engine));
        EXPECT_EQ(d.access, c.access) << what;
        EXPECT_EQ(d.keyReadBack, c.keyReadBack) << what;
        EXPECT_EQ(d.lastKeyStatement, c.lastKey) << what;
        EXPECT_EQ(d.savepoints, c.savepoints) << what;
        EXPECT_EQ(d.datesAsDates, c.datesAsDates) << what;
    }
}

// The row statements the program builds for the host tables, in the Access
// form: the reserved words among the column names are bracketed, nothing else
// changes.
TEST(Dialect, AccessBracketsReservedColumnNamesInTheStatementsTheProgramBuilds) {
    // The same column lists are built for both dialects; only Access brackets reserved names.
    const db::Dialect access = db::DialectOf(db::Engine::Odbc, "ACCESS");
    const db::Dialect sqlite = db::DialectOf(db::Engine::Odbc, "SQLite");
    const struct {
        QString table;
        QStringList columns;
        QString accessInsert;
    } cases[] = {
        {"Event",
         {"Type", "Object", "Who"},
         "INSERT INTO Event ([Type], [Object], Who) VALUES (?, ?, ?)"},
        {"EventDetail",
         {"Event_id", "Value"},
         "INSERT INTO EventDetail (Event_id, [Value]) VALUES (?, ?)"},
        {"EDUC",
         {"EDQ_ID", "PERS_ID", "Type", "UZ_ID"},
         "INSERT INTO EDUC (EDQ_ID, PERS_ID, [Type], UZ_ID) VALUES (?, ?, ?, ?)"},
        {"PERSON",
         {"PERS_ID", "document", "FAM"},
         "INSERT INTO PERSON (PERS_ID, [document], FAM) VALUES (?, ?, ?)"},
        {"KUZ", {"UZ_ID", "UZ_NAME"}, "INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (?, ?)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db::InsertStatement(access, c.table, c.columns), c.accessInsert);
        QString plain = c.accessInsert;
        // Removing the brackets gives the SQLite form, since no table or column name holds one.
        plain.remove(u'[').remove(u']');
        EXPECT_EQ(db::InsertStatement(sqlite, c.table, c.columns), plain);
    }
    // Names are matched regardless of case: "Document" is bracketed here as "document" is in the
    // insert.
    EXPECT_EQ(db::UpdateStatement(access, "PERSON", {"Document", "FAM"}, "PERS_ID"),
              QString("UPDATE PERSON SET [Document] = ?, FAM = ? WHERE PERS_ID = ?"));
    EXPECT_EQ(db::UpdateStatement(sqlite, "PERSON", {"Document", "FAM"}, "PERS_ID"),
              QString("UPDATE PERSON SET Document = ?, FAM = ? WHERE PERS_ID = ?"));
}

// --- Real drivers -------------------------------------------------------------

class OdbcDriver : public testing::TestWithParam<test::Engine> {
protected:
    // Each ODBC engine parameter gets its own database; conn() is that database's connection.
    test::TestDatabase database{GetParam()};
    db::Connection& conn() { return database.connection(); }
};

// Keeps only the engines of AllEngines that go through ODBC.
std::vector<test::Engine> OdbcEngines() {
    std::vector<test::Engine> engines;
    for (test::Engine e : test::AllEngines()) {
        if (test::ThroughOdbc(e)) engines.push_back(e);
    }
    return engines;
}

TEST_P(OdbcDriver, TheDriverNamesItsDatabaseSystem) {
    // dbmsName is the database system the driver reports, and the dialect is chosen from it.
    const db::Dialect& d = conn().dialect();
    if (test::Storage(GetParam()) == test::Engine::SQLite) {
        EXPECT_EQ(d.dbmsName, QString("SQLite"));
        EXPECT_EQ(d.keyReadBack, db::KeyReadBack::FollowingQuery);
    } else {
        EXPECT_EQ(d.dbmsName, QString("PostgreSQL"));
        EXPECT_EQ(d.keyReadBack, db::KeyReadBack::Returning);
    }
    EXPECT_FALSE(d.access);
}

// Generated keys read back one after another, on a table that already has
// rows: each card's appointment gets its own key, not the first one again.
TEST_P(OdbcDriver, EachGeneratedKeyIsReadBackRightAfterItsRow) {
    // A row already present means the keys below do not start at the first value.
    database.exec("INSERT INTO Appointment (Pers_ID, POST_ID) VALUES (1, 1)");
    QList<int> keys;
    for (int person = 2; person <= 4; ++person) {
        // Persons 2, 3 and 4 each get one appointment, whose key is kept in order.
        keys.append(test::AppendAppointment(conn(), person, QDate(2020, 1, person)));
    }
    for (int i = 0; i < keys.size(); ++i) {
        // The i-th key must map back to person i + 2, not to an earlier row.
        EXPECT_EQ(test::PersonOfAppointment(database, keys[i]), i + 2) << "key " << keys[i];
    }
}

// Dates go to the driver as date values: PostgreSQL stores a date, SQLite the
// same ISO text as its native driver writes, and both read back as dates.
TEST_P(OdbcDriver, DatesAreBoundAsDates) {
    db::Query q(conn());
    q.open(db::sql::SelectPerson);
    q.append();
    q.set("PERS_ID", 1);
    q.set("BIRTHDAY", QDate(1980, 2, 29));
    // An invalid QVariant is stored as NULL, checked by isValid() below.
    q.set("PSP_DATE", QVariant());
    q.post();
    if (test::Storage(GetParam()) == test::Engine::SQLite) {
        // Over ODBC, SQLite stores the ISO text "1980-02-29" as text.
        EXPECT_EQ(
            database.scalar("SELECT typeof(BIRTHDAY) || ' ' || BIRTHDAY FROM PERSON").toString(),
            QString("text 1980-02-29"));
    } else {
        EXPECT_EQ(database.scalar("SELECT pg_typeof(BIRTHDAY)::text FROM PERSON").toString(),
                  QString("date"));
    }
    EXPECT_FALSE(database.scalar("SELECT PSP_DATE FROM PERSON").isValid());
    db::Query read(conn());
    read.open("SELECT * FROM PERSON Where Pers_Id = 1");
    // Reading back through the program's query gives a QDate again.
    EXPECT_EQ(read.value("BIRTHDAY").toDate(), QDate(1980, 2, 29));
}

// A password holding ';', '=' and '}' reaches psqlODBC as one value: bare,
// its tail would be read as another attribute and choose another database.
TEST_P(OdbcDriver, APasswordWithSeparatorsStaysOneValue) {
    if (test::Storage(GetParam()) != test::Engine::PostgreSQL) {
        GTEST_SKIP() << "the SQLite ODBC driver takes no password";
    }
    db::Connection c;
    // Quoted in the OLE DB form, the whole of p};Database=template1 is one password. Unbraced in
    // the ODBC form, its tail would select the template1 database.
    c.configure({database.connectionString() + ";PWD=\"p};Database=template1\""});
    db::Query q(c);
    q.open("SELECT current_database() AS name");
    EXPECT_NE(q.asText("name"), QString("template1"));
    // The connection must reach the test database, whose name starts with "si_test".
    EXPECT_TRUE(q.asText("name").startsWith("si_test")) << q.asText("name").toStdString();
}

// Only ODBC engines are instantiated here; the native ones have no driver to query.
INSTANTIATE_TEST_SUITE_P(Drivers, OdbcDriver, testing::ValuesIn(OdbcEngines()),
                         test::EngineParamName);

}  // namespace
