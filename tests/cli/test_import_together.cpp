// sheetintake-cli import beside other programs: two runs at once, a database
// locked by another program, and the end of a session (SIGTERM). Real
// processes on real databases.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

#include "cli_runner.h"
#include "common/settings_store.h"
#include "common/test_db.h"
#include "common/xlsx_builder.h"
#include "import/database_wait.h"

namespace test {
namespace {

// A valid row whose institution, post and department recur among the rows,
// with the post in two letter cases.
SheetRow Person(int n) {
    return With(Card(n), {{10, QStringLiteral("45 %1").arg(n % 100, 2, 10, QChar(u'0'))},
                          {21, QStringLiteral("Институт %1").arg(n % 7)},
                          {36, n % 2 ? QStringLiteral("Инженер") : QStringLiteral("ИНЖЕНЕР")},
                          {40, QStringLiteral("Отдел %1").arg(n % 5)}});
}

// The lock an import row takes on PostgreSQL (see db/statements.h).
const char* const kPgRowLock = "SELECT pg_advisory_xact_lock(1397312841)";

class ImportTogetherTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        db_ = std::make_unique<TestDatabase>(GetParam());
        db_->exec("INSERT INTO KOVK (OVK_ID) VALUES (1)");
        // An unrelated card that shares a number with none of the sheet's.
        db_->exec(
            "INSERT INTO PERSON (PERS_ID, FAM, PSP_SER, PSP_NUM) VALUES (1, 'Другой', '%', '1')");
        configHome_ = dir_.filePath("config");
        setCommandTimeout(300);
    }

    void setCommandTimeout(int seconds) {
#ifdef Q_OS_WIN
        // The registry key, put back as it was by the sandbox.
        OpenSettingsStore()->setValue(QStringLiteral("CONNECTION/COMMAND_TIMEOUT"), seconds);
#else
        QDir().mkpath(configHome_ + "/Tessan/Velmor");
        QFile f(configHome_ + "/Tessan/Velmor/Settings.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[CONNECTION]\nCOMMAND_TIMEOUT=%1\n").arg(seconds).toUtf8());
#endif
    }

    QString sheet(int rows) {
        QList<SheetRow> list;
        for (int n = 1; n <= rows; ++n) list.append(Person(n));
        const QString path = dir_.filePath(QStringLiteral("input%1.xlsx").arg(rows));
        WriteImportSheet(path, list);
        return path;
    }

    std::unique_ptr<QProcess> start(const QStringList& options, const QString& file) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_);
        p->setProcessEnvironment(env);
        QStringList args = {"import", "--connection", db_->connectionString(), "--login", "ADMIN"};
        args += options;
        args.append(file);
        p->start(QStringLiteral(SI_CLI_PATH), args);
        EXPECT_TRUE(p->waitForStarted(30000));
        p->closeWriteChannel();
        return p;
    }

    static CliResult finish(QProcess& p) {
        return FinishCli(p);
    }

    // Reads standard error until the text shows (or the process ends).
    static QString waitForError(QProcess& p, const QString& text) {
        QByteArray err;
        QElapsedTimer t;
        t.start();
        while (!QString::fromUtf8(err).contains(text) && t.elapsed() < 60000 &&
               p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        return QString::fromUtf8(err);
    }

    void holdLock() {
        if (GetParam() == Engine::SQLite) {
            db_->exec("BEGIN IMMEDIATE");
        } else {
            db_->exec("BEGIN");
            db_->exec(kPgRowLock);
        }
    }
    void releaseLock() {
        db_->exec("COMMIT");
    }

    int cards() {
        return db_->scalar("SELECT COUNT(*) FROM PERSON").toInt();
    }
    int passportsWithTwoCards() {
        return db_
            ->scalar(
                "SELECT COUNT(*) FROM (SELECT PSP_NUM FROM PERSON GROUP BY PSP_SER, PSP_NUM "
                "HAVING COUNT(*) > 1) d")
            .toInt();
    }

    SettingsSandbox registry_;
    QTemporaryDir dir_;
    std::unique_ptr<TestDatabase> db_;
    QString configHome_;
};

INSTANTIATE_TEST_SUITE_P(Engines, ImportTogetherTest, testing::ValuesIn(AllEngines()),
                         EngineParamName);

TEST_P(ImportTogetherTest, TwoRunsAtOnceMakeOneCardPerPassport) {
    constexpr int kRows = 300;
    const QString file = sheet(kRows);
    for (const char* answer : {"skip", "overwrite"}) {
        SCOPED_TRACE(answer);
        db_->exec("DELETE FROM PERSON WHERE PERS_ID > 1");
        auto first = start({"--duplicates", answer}, file);
        auto second = start({"--duplicates", answer}, file);
        const CliResult a = finish(*first);
        const CliResult b = finish(*second);
        EXPECT_EQ(a.exitCode, 0) << a.errText().toStdString();
        EXPECT_EQ(b.exitCode, 0) << b.errText().toStdString();
        EXPECT_EQ(cards(), kRows + 1);
        EXPECT_EQ(passportsWithTwoCards(), 0);
        EXPECT_EQ(db_->scalar("SELECT FAM FROM PERSON WHERE PERS_ID = 1").toString(), "Другой");
        // One entry per name in the reference books, whatever the case.
        EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM KPOST").toInt(), 1);
        EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM KUZ").toInt(), 7);
        EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM KDEPART").toInt(), 5);
    }
}

#ifdef Q_OS_UNIX
// SIGTERM to the run alone: a process that has ended has no id, and kill(0)
// would end this test program and everything of its process group.
void terminate(QProcess& process) {
    const qint64 pid = process.processId();
    ASSERT_GT(pid, 0) << "the run has already ended";
    ::kill(pid_t(pid), SIGTERM);
}
#endif

struct LockCase {
    const char* name;
    int timeoutSec;
    bool release;    // the other program lets go after the notice
    bool terminate;  // SIGTERM after the notice
    int exitCode;
    const char* said;  // on standard error at the end
    int cards;
};

TEST_P(ImportTogetherTest, ALockedDatabaseIsToldAndWaitedFor) {
    // Through ODBC the driver does the waiting, up to its own timeout.
    if (ThroughOdbc(GetParam())) GTEST_SKIP() << "the ODBC driver waits by itself";
    const LockCase cases[] = {
        {"released", 300, true, false, 0, "", 3},
        {"command timeout", 2, false, false, 1,
         "Строка 2 не записана: база данных занята другой программой дольше 2 с", 1},
#ifdef Q_OS_UNIX
        {"SIGTERM while waiting", 300, false, true, 1, "Импорт остановлен до конца данных.", 1},
#endif
    };
    const QString file = sheet(2);
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        db_->exec("DELETE FROM PERSON WHERE PERS_ID > 1");
        setCommandTimeout(c.timeoutSec);
        holdLock();
        // A dry run writes no journal, so the run itself meets the lock.
        auto p = start(c.release ? QStringList{} : QStringList{"--dry-run"}, file);
        QString err = waitForError(*p, import::kDatabaseWaiting);
        EXPECT_TRUE(err.contains(import::kDatabaseWaiting)) << err.toStdString();
        if (c.release) releaseLock();
#ifdef Q_OS_UNIX
        if (c.terminate) terminate(*p);
#endif
        const CliResult r = finish(*p);
        if (!c.release) releaseLock();
        err += r.errText();
        EXPECT_EQ(r.exitCode, c.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.said))) << err.toStdString();
        EXPECT_FALSE(r.out.isEmpty()) << "the report is printed";
        EXPECT_EQ(cards(), c.cards);
    }
}

#ifdef Q_OS_UNIX
TEST_P(ImportTogetherTest, SigtermStopsAfterTheRowAndWritesTheReportAndTheJournal) {
    constexpr int kRows = 3000;
    auto p = start({}, sheet(kRows));
    QElapsedTimer t;
    t.start();
    while (cards() < 3 && t.elapsed() < 60000 && p->state() == QProcess::Running) {
        QThread::msleep(5);
    }
    ASSERT_EQ(p->state(), QProcess::Running) << "the run ended before it could be stopped";
    terminate(*p);
    const CliResult r = finish(*p);
    EXPECT_EQ(r.exitCode, 1) << r.errText().toStdString();
    EXPECT_TRUE(r.errText().contains("Импорт остановлен до конца данных."))
        << r.errText().toStdString();
    const int written = cards() - 1;
    EXPECT_GT(written, 0);
    EXPECT_LT(written, kRows);
    EXPECT_TRUE(r.outText().contains(QString::number(written))) << r.outText().toStdString();
    EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM Event WHERE Type = 'Выход из системы.'").toInt(),
              1);
}

// A card and its dependent rows as a run killed at any moment may leave them:
// each card whole, with the values of its own sheet row.
SheetRow FullPerson(int n) {
    return With(Person(n), {{15, QStringLiteral("Адрес %1").arg(n)},
                            {17, QStringLiteral("Факт %1").arg(n)},
                            {18, QStringLiteral("Дом %1").arg(n)},
                            {19, QStringLiteral("Раб %1").arg(n)},
                            {28, QStringLiteral("Второй институт")}});
}

TEST_P(ImportTogetherTest, AKilledRunLeavesOnlyWholeCards) {
    constexpr int kRows = 4000;
    QList<SheetRow> rows;
    for (int n = 1; n <= kRows; ++n) rows.append(FullPerson(n));
    const QString file = dir_.filePath("full.xlsx");
    WriteImportSheet(file, rows);
    auto p = start({}, file);
    QElapsedTimer t;
    t.start();
    while (cards() < 20 && t.elapsed() < 60000 && p->state() == QProcess::Running) {
        QThread::msleep(5);
    }
    ASSERT_EQ(p->state(), QProcess::Running) << "the run ended before it could be killed";
    ::kill(pid_t(p->processId()), SIGKILL);
    p->waitForFinished(30000);

    // What each card's row gave, by card (the rows' names upper-cased).
    QMap<int, QStringList> addresses, phones;
    for (const QVariantMap& r :
         db_->rows("SELECT PERS_ID AS k, ADDR_STR AS v FROM ADDR ORDER BY ADDR_TYPE")) {
        addresses[r["K"].toInt()].append(r["V"].toString());
    }
    for (const QVariantMap& r :
         db_->rows("SELECT PERS_ID AS k, PH_NUMBER AS v FROM PHONES ORDER BY PH_TYPE")) {
        phones[r["K"].toInt()].append(r["V"].toString());
    }
    QMap<int, int> educations, appointments;
    for (const QVariantMap& r : db_->rows("SELECT PERS_ID AS k FROM EDUC")) {
        ++educations[r["K"].toInt()];
    }
    for (const QVariantMap& r : db_->rows("SELECT Pers_ID AS k FROM Appointment")) {
        ++appointments[r["K"].toInt()];
    }
    const QList<QVariantMap> people = db_->rows(
        "SELECT PERS_ID AS k, FAM AS fam, PSP_NUM AS num, AppLastAll AS app FROM PERSON "
        "WHERE PERS_ID > 1");
    const int written = int(people.size());
    EXPECT_GE(written, 20);
    EXPECT_LT(written, kRows) << "the run was killed before its end";
    for (const QVariantMap& card : people) {
        const int key = card["K"].toInt();
        const int n = card["NUM"].toInt() - 100000;
        SCOPED_TRACE(QStringLiteral("card %1, sheet row %2").arg(key).arg(n + 1).toStdString());
        EXPECT_EQ(card["FAM"].toString(), QStringLiteral("Фамилия%1").arg(n));
        EXPECT_EQ(addresses.value(key), (QStringList{QStringLiteral("Адрес %1").arg(n),
                                                     QStringLiteral("Факт %1").arg(n)}));
        EXPECT_EQ(phones.value(key),
                  (QStringList{QStringLiteral("Раб %1").arg(n), QStringLiteral("Дом %1").arg(n)}));
        EXPECT_EQ(educations.value(key), 2);
        EXPECT_EQ(appointments.value(key), 1);
        EXPECT_FALSE(card["APP"].isNull());
    }
    // Nothing of a card that was not kept.
    for (const QMap<int, QStringList>* table : {&addresses, &phones}) {
        EXPECT_EQ(table->size(), written);
    }
    EXPECT_EQ(educations.size(), written);
    EXPECT_EQ(appointments.size(), written);
    // The rows kept are the first ones of the sheet.
    EXPECT_EQ(db_->scalar("SELECT MAX(PSP_NUM) FROM PERSON WHERE PERS_ID > 1").toInt(),
              100000 + written);
}
#endif

}  // namespace
}  // namespace test
