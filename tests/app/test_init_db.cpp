// sheetintake-cli init-db: the stand-alone host database.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "common/test_db.h"
#include "db/schema.h"
#include "support/ansi.h"
#include "support/md5.h"

namespace {

// exitCode stays -1 when the process does not finish in time, so a hang fails the exit-code
// assertions instead of passing as success.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the CLI built at SI_CLI_PATH with "init-db" put before the given arguments, and waits up to
// 60 seconds.
CliRun RunInitDb(const QStringList& args) {
    QProcess p;
    p.start(SI_CLI_PATH, QStringList{"init-db"} + args);
    CliRun r;
    if (!p.waitForFinished(60000)) return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The file is closed when f leaves scope, before the returned path is handed to the CLI.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Runs once for each engine that test::AllEngines lists.
class InitDb : public testing::TestWithParam<test::Engine> {};

TEST_P(InitDb, CreatesTheTablesAndAdminThenRefusesASecondTime) {
    test::TestDatabase database(GetParam(), test::TestDatabase::Empty{});
    QTemporaryDir dir;
    // The password has a blank, a semicolon and non-Latin letters, so it must pass through the
    // file intact and must not be cut at a blank.
    const QString password = "Пароль с пробелом;";
    // CR LF ends the first line and a second line follows; the expected hash below uses only the
    // first line, without its line end.
    const QString file =
        WriteFile(dir, "pw.txt", password.toUtf8() + "\r\nвторая строка не читается\n");

    const CliRun first =
        RunInitDb({"--connection", database.connectionString(), "--admin-password-file", file});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains("ADMIN")) << first.out.toStdString();
    // 18 is the number of host tables that init-db creates.
    EXPECT_EQ(db::schema::ExistingHostTables(database.connection()).size(), 18);
    const QList<QVariantMap> users = database.rows("SELECT * FROM USERS");
    ASSERT_EQ(users.size(), 1);
    // The stored hash is MD5String of the ANSI bytes of the login followed by the password, with
    // no separator, which here gives "ADMIN" followed by the password.
    EXPECT_EQ(users[0]["HASH"].toString(),
              QString::fromLatin1(MD5String(ToAnsi("ADMIN" + password))));

    // A user row is added so that the dump taken next covers data as well as tables.
    database.exec("INSERT INTO PERSON (PERS_ID, FAM) VALUES (1, 'Сидоров')");
    const QString before = database.dump();
    // The second run uses the "--connection=value" form, so both ways of passing the option are
    // exercised.
    const CliRun second = RunInitDb({"--connection=" + database.connectionString()});
    EXPECT_EQ(second.exitCode, 1);
    // A database that already has tables is refused with exit code 1 and the message "уже есть
    // таблицы".
    EXPECT_TRUE(second.err.contains("уже есть таблицы")) << second.err.toStdString();
    EXPECT_EQ(database.dump(), before) << "a refusal changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Engines, InitDb, testing::ValuesIn(test::AllEngines()),
                         test::EngineParamName);

// With no --admin-password-file the admin password is empty, and a SQLite file that does not exist
// yet is created, even with a blank in its name.
TEST(InitDbSqlite, CreatesAMissingFileWithAnEmptyPasswordByDefault) {
    QTemporaryDir dir;
    const QString path = dir.filePath("новая база.db");
    const CliRun r = RunInitDb({"--connection", "Provider=SQLite;Data Source=" + path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(path));

    db::Connection c;
    c.configure({"Provider=SQLite;Data Source=" + path});
    EXPECT_EQ(db::schema::ExistingHostTables(c).size(), 18);
}

// Each case must fail before anything is written, so the SQLite file is never created.
TEST(InitDbSqlite, BadInputChangesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("host.db");
    const QString connection = "Provider=SQLite;Data Source=" + path;
    struct Case {
        QStringList args;
        int exitCode;
        const char* says;
    };
    // Exit code 2 marks a fault in the command line (missing option or value, unknown option,
    // missing password file); 1 marks a connection that cannot be used.
    const Case cases[] = {
        {{}, 2, "--connection"},
        {{"--connection"}, 2, "Использование"},
        {{"--connection", connection, "--verbose"}, 2, "--verbose"},
        {{"--connection", connection, "--admin-password-file", dir.filePath("нет.txt")},
         2,
         "нет.txt"},
        {{"--connection", "Provider=Nope"}, 1, "Nope"},
        {{"--connection", ""}, 1, "не задана"},
        {{"--connection", "Provider=SQLite;Data Source=" + dir.filePath("нет/host.db")},
         1,
         "host.db"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunInitDb(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n"
                                          << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.args.join(' ').toStdString() << "\n"
                                            << r.err.toStdString();
        // Checked inside the loop, so the first case that creates the file is the one reported.
        EXPECT_FALSE(QFile::exists(path)) << c.args.join(' ').toStdString();
    }
    // The folder must stay empty, which also shows that the missing "нет" subfolder of the last
    // case was not created.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

}  // namespace
