// The database failing or locked in the middle of a run: the operator learns
// which row stopped and why, the row is undone whole, a lock is waited for
// visibly and Stop ends the wait.

#include <QSqlQuery>

#include "import/remarks.h"
#include "import_fixture.h"

namespace test {
namespace {

class DatabaseFailureTest : public ImportTest {};
SI_ALL_ENGINES(DatabaseFailureTest);

TEST_P(DatabaseFailureTest, AnEngineErrorNamesTheRowAndKeepsTheEngineText) {
    // The import's connection is opened, then the database stops taking
    // writes: SQLite refuses them, the PostgreSQL server drops the session.
    db::Connection& connection = db().connection();
    connection.database();
    QString engineText;
    if (db().storage() == Engine::SQLite) {
        QSqlQuery(connection.database()).exec("PRAGMA query_only=1");
        engineText = "readonly";
    } else if (GetParam() == Engine::PostgreSQLOdbc) {
        db().exec(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
            "AND datname = current_database()");
        engineText = "connection has been lost";
    } else {
        db().exec(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
            "AND datname = current_database()");
        engineText = "terminat";
    }
    const QString error = run({With(Card(1), {{15, QString(101, u'я')}})});
    EXPECT_TRUE(error.startsWith("Строка 2 не записана: ошибка базы данных."))
        << error.toStdString();
    EXPECT_TRUE(error.contains("Подробности: ")) << error.toStdString();
    EXPECT_TRUE(error.contains(engineText, Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_FALSE(error.contains("current transaction is aborted")) << error.toStdString();
    EXPECT_EQ(state_.counters.rowsRead, 0);
    EXPECT_EQ(state_.remarks.lines(), QStringList{}) << "the truncation was never stored";
    connection.close();
    EXPECT_EQ(count("PERSON"), 0);
}

struct WaitCase {
    const char* name;
    bool stop;  // Stop pressed while waiting, else the lock is let go
    int cards;
};

TEST_P(DatabaseFailureTest, ALockHeldByAnotherProgramIsToldAndEndsOnReleaseOrStop) {
    // Through ODBC the driver does the waiting, up to its own timeout.
    if (ThroughOdbc(GetParam())) GTEST_SKIP() << "the ODBC driver waits by itself";
    const WaitCase cases[] = {{"released", false, 2}, {"stopped", true, 0}};
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        db().connection().database();
        if (GetParam() == Engine::SQLite) {
            db().exec("BEGIN IMMEDIATE");
        } else {
            db().exec("BEGIN");
            db().exec("SELECT pg_advisory_xact_lock(1397312841)");
        }
        ScriptedHost host;
        bool open = true;
        host.whileWaiting = [&] {
            if (c.stop) {
                host.stopNow = true;
            } else {
                db().exec("COMMIT");
                open = false;
            }
        };
        EXPECT_EQ(run({Card(1), Card(2)}, host), QString());
        if (open) db().exec("COMMIT");
        EXPECT_EQ(host.waitingCalls, (QList<bool>{true, false}));
        EXPECT_GE(host.pumps, 5) << "the window stays alive while waiting";
        EXPECT_EQ(state_.counters.rowsRead, c.cards);
        EXPECT_EQ(count("PERSON"), c.cards);
    }
}

}  // namespace
}  // namespace test
