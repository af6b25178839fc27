// The login check against a host database made by init-db, on every engine.

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>

#include "app/login_check.h"
#include "common/test_db.h"
#include "db/statements.h"
#include "journal/journal.h"

namespace {

// The fixture writes this password to the file given to init-db, so it becomes ADMIN's password.
constexpr const char* kAdminPassword = "Секрет 1";

// The host's digest of login and password, from the Windows-1251 bytes
// written out here by hand.
QString HostDigest(const QByteArray& cp1251) {
    // Upper-case hexadecimal, the form the host stores; LOWERHASH below stores the lower-case form
    // to show that the comparison depends on case.
    return QString::fromLatin1(
        QCryptographicHash::hash(cp1251, QCryptographicHash::Md5).toHex().toUpper());
}

// Each test gets an empty database on the engine of its parameter, filled by a real init-db run
// and by the extra users added in SetUp.
class LoginTest : public testing::TestWithParam<test::Engine> {
protected:
    // dir is removed when SetUp returns, which is safe because the CLI has already read the
    // password file by then.
    void SetUp() override {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString passwordFile = dir.filePath("password.txt");
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The trailing newline must be dropped by init-db, or ADMIN's password would end in a line
        // feed.
        f.write(QByteArray(kAdminPassword) + "\n");
        f.close();

        QProcess cli;
        cli.start(SI_CLI_PATH, {"init-db", "--connection", database.connectionString(),
                                "--admin-password-file", passwordFile});
        ASSERT_TRUE(cli.waitForFinished(60000));
        // The CLI's standard error is printed if init-db fails, since no later test can pass
        // without its tables.
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

        // Each user's password is "p": the digest covers the login followed by the password, so
        // "NOLOGINp" belongs to login NOLOGIN with password "p".
        AddUser("NOLOGIN", HostDigest("NOLOGINp"), "0", "1");
        AddUser("NOIMPORT", HostDigest("NOIMPORTp"), "1", "0");
        AddUser("NORIGHTS", HostDigest("NORIGHTSp"), "0", "0");
        // The text NULL is put into the statement as is, so both rights columns hold SQL NULL.
        AddUser("NULLRIGHTS", HostDigest("NULLRIGHTSp"), "NULL", "NULL");
        AddUser("LOWERHASH", HostDigest("LOWERHASHp").toLower(), "1", "1");
        // nullHash stores SQL NULL in HASH instead of the empty string given as hash.
        AddUser("NULLHASH", "", "1", "1", true);
        // The quote in the login makes the check quote the login it looks up.
        AddUser("O'BRIEN", HostDigest("O'BRIENp"), "1", "1");
        // ИВАНОВ + пароль
        AddUser("ИВАНОВ", HostDigest("\xC8\xC2\xC0\xCD\xCE\xC2\xEF\xE0\xF0\xEE\xEB\xFC"), "1", "1");
        // The digest of the login alone, so the matching password is empty.
        AddUser("EMPTYPWD", HostDigest("EMPTYPWD"), "1", "1");
        // TWICE gets a second row with another password in SeveralRowsWithOneLoginTheFirstDecides.
        AddUser("TWICE", HostDigest("TWICEp"), "1", "1");

        // Collects every journal notice; EveryOutcome requires none at all.
        journal::SetNotifier([this](const QString&, const QString& text) { notices.append(text); });
    }
    // Removes the notifier, whose lambda captures this fixture, before the fixture is destroyed.
    void TearDown() override { journal::SetNotifier(nullptr); }

    void AddUser(const QString& login, const QString& hash, const QString& rLogin,
                 const QString& rImport, bool nullHash = false) {
        // Turns "1" and "0" into TRUE and FALSE on every engine but SQLite, which takes the
        // numbers; "NULL" passes unchanged on every engine.
        auto flag = [&](const QString& v) {
            if (v == "NULL" || test::Storage(GetParam()) == test::Engine::SQLite) return v;
            return v == "1" ? QString("TRUE") : QString("FALSE");
        };
        // Login and hash are quoted by db::QuotedText, so a quote inside the login, as in O'BRIEN,
        // stays part of the text.
        database.exec(
            QString("INSERT INTO USERS (Login, HASH, rLogin, rImport) VALUES (%1, %2, %3, %4)")
                .arg(db::QuotedText(login), nullHash ? "NULL" : db::QuotedText(hash), flag(rLogin),
                     flag(rImport)));
    }

    // A member initializer, so the database exists before SetUp runs init-db on its connection
    // string.
    test::TestDatabase database{GetParam(), test::TestDatabase::Empty{}};
    QStringList notices;
};

struct LoginCase {
    const char* login;
    const char* password;
    LoginOutcome expected;
};

// Among these, the login is compared in upper case while the password is compared exactly as
// typed.
const LoginCase kCases[] = {
    {"ADMIN", kAdminPassword, LoginOutcome::Passed},
    {"admin", kAdminPassword, LoginOutcome::Passed},  // the login field gives upper case
    {"ADMIN", "секрет 1", LoginOutcome::WrongPassword},
    {"ADMIN", "", LoginOutcome::WrongPassword},
    {"NOBODY", "p", LoginOutcome::UnknownUser},
    {"", "", LoginOutcome::UnknownUser},
    {"NOLOGIN", "p", LoginOutcome::NoLoginRight},
    {"NOIMPORT", "p", LoginOutcome::NoImportRight},
    {"NORIGHTS", "p", LoginOutcome::NoLoginRight},
    {"NORIGHTS", "wrong", LoginOutcome::WrongPassword},  // the password is tested first
    {"NULLRIGHTS", "p", LoginOutcome::NoLoginRight},
    {"LOWERHASH", "p", LoginOutcome::WrongPassword},
    {"NULLHASH", "", LoginOutcome::WrongPassword},
    {"O'BRIEN", "p", LoginOutcome::Passed},
    {"ИВАНОВ", "пароль", LoginOutcome::Passed},
    {"EMPTYPWD", "", LoginOutcome::Passed},
    {"ADMIN' OR '1'='1", "", LoginOutcome::UnknownUser},
    {"КТО? :name $1", "p", LoginOutcome::UnknownUser},  // markers inside the quoted login are text
};

TEST_P(LoginTest, EveryOutcome) {
    // All cases run against one database, so a case that wrote to it could change the ones after
    // it.
    for (const LoginCase& c : kCases) {
        const LoginResult r = CheckLogin(database.connection(), c.login, c.password);
        EXPECT_EQ(int(r.outcome), int(c.expected))
            << c.login << " / " << c.password << ": " << r.engineMessage.toStdString();
    }
    // No case, WrongPassword included, may make the journal fail here.
    EXPECT_TRUE(notices.isEmpty()) << notices.value(0).toStdString();
}

// The check's query has no order, so with two rows for one login either row may decide; the test
// only requires one of the two outcomes.
TEST_P(LoginTest, SeveralRowsWithOneLoginTheFirstDecides) {
    AddUser("TWICE", HostDigest("TWICEother"), "1", "1");
    const LoginResult r = CheckLogin(database.connection(), "TWICE", "p");
    EXPECT_TRUE(r.outcome == LoginOutcome::Passed || r.outcome == LoginOutcome::WrongPassword);
}

// A wrong password writes one Event and one EventDetail row, and the detail masks the typed
// password with eight asterisks.
TEST_P(LoginTest, WrongPasswordIsJournalledWithoutTheTypedText) {
    const QString typed = "Почти-верный-пароль-42";
    EXPECT_EQ(CheckLogin(database.connection(), "ADMIN", typed).outcome,
              LoginOutcome::WrongPassword);
    const QList<QVariantMap> events = database.rows("SELECT * FROM Event");
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0]["TYPE"].toString(), QString("Неудачная попытка входа в систему."));
    EXPECT_EQ(events[0]["OBJECT"].toString(), QString("Система"));
    const QList<QVariantMap> details = database.rows("SELECT * FROM EventDetail");
    ASSERT_EQ(details.size(), 1);
    EXPECT_EQ(details[0]["VALUE"].toString(), QString("Неверный пароль: ********"));
    const QString everything = database.dump();
    // The whole dump is searched, so the typed password must not appear in any table.
    EXPECT_FALSE(everything.contains(typed)) << everything.toStdString();
    EXPECT_FALSE(everything.contains("Почти")) << everything.toStdString();
}

// Passing, an unknown user and a missing right all leave the Event table empty.
TEST_P(LoginTest, OtherOutcomesWriteNoJournal) {
    for (const char* login : {"ADMIN", "NOBODY", "NOLOGIN", "NOIMPORT"}) {
        // login is a const char*, so it is wrapped in a QString to compare the text instead of the
        // pointer.
        CheckLogin(database.connection(), login, login == QString("ADMIN") ? kAdminPassword : "p");
    }
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM Event").toInt(), 0);
}

// Without EventDetail the journal cannot be written; the check still returns WrongPassword and
// reports the failure once through the notifier.
TEST_P(LoginTest, AJournalFailureStillReportsTheWrongPassword) {
    database.exec("DROP TABLE EventDetail");
    EXPECT_EQ(CheckLogin(database.connection(), "ADMIN", "x").outcome, LoginOutcome::WrongPassword);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(
        notices[0].startsWith("Невозможно записать событие: Неудачная попытка входа в систему.\r"));
}

// A missing column makes the query fail, and the engine's message, which names the column, is kept
// in engineMessage.
TEST_P(LoginTest, MissingColumnIsADatabaseError) {
    database.exec("ALTER TABLE USERS DROP COLUMN rImport");
    const LoginResult r = CheckLogin(database.connection(), "ADMIN", kAdminPassword);
    EXPECT_EQ(r.outcome, LoginOutcome::DatabaseError);
    EXPECT_TRUE(r.engineMessage.contains("rImport")) << r.engineMessage.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, LoginTest, testing::ValuesIn(test::AllEngines()),
                         test::EngineParamName);

// Connection settings that cannot work end in the database-error outcome,
// with the reason kept, quickly.
TEST(LoginConnection, UnusableConnectionsAreADatabaseError) {
    // A zero-length file opens under SQLite as an empty database, so that case fails only because
    // USERS is missing.
    QTemporaryDir dir;
    QFile empty(dir.filePath("empty.db"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Each pair holds a connection string and a piece of text that the engine message must
    // contain.
    const std::pair<QString, const char*> cases[] = {
        {"", "не задана"},
        {"Provider", "Неверная строка подключения"},
        {"Data Source=x.db", "Provider"},
        {"Provider=Oracle;Data Source=x", "Oracle"},
        {"Provider=SQLite;Data Source=" + dir.filePath("нет.db"), "не найден"},
        {"Provider=SQLite;Data Source=" + dir.filePath("empty.db"), "USERS"},
#ifdef Q_OS_WIN
        // The Windows build has no PostgreSQL driver (psqlODBC serves there).
        {"Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User ID=x", "QPSQL"},
#else
        {"Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User ID=x", "подключиться"},
#endif
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("нет.mdb"), "не найден"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("empty.db"),
         "Microsoft Access"},
        {"Provider=MSDASQL;DSN=no_such_source_here", "подключиться"},
    };
    for (const auto& [connectionString, reason] : cases) {
        db::Connection connection;
        db::ConnectionOptions options;
        options.connectionString = connectionString;
        // A 5-second connection timeout keeps the PostgreSQL case on port 1 and the ODBC case
        // quick.
        options.connectionTimeoutSec = 5;
        connection.configure(options);
        const LoginResult r = CheckLogin(connection, "ADMIN", "");
        EXPECT_EQ(r.outcome, LoginOutcome::DatabaseError) << connectionString.toStdString();
        EXPECT_TRUE(r.engineMessage.contains(reason))
            << connectionString.toStdString() << ": " << r.engineMessage.toStdString();
        // Every kind of database fault shows the user the same text; the detail stays in
        // engineMessage.
        EXPECT_EQ(LoginMessage(r.outcome), QString("Ошибка при обращении к базе данных!"));
    }
    // Trying the missing SQLite file must not create it.
    EXPECT_FALSE(QFile::exists(dir.filePath("нет.db")));
}

TEST(LoginMessages, OneForEachRefusal) {
    // Passed has no message; each refusal has its own text.
    EXPECT_EQ(LoginMessage(LoginOutcome::Passed), QString());
    EXPECT_EQ(LoginMessage(LoginOutcome::UnknownUser),
              QString("Неверное системное имя пользователя!"));
    EXPECT_EQ(LoginMessage(LoginOutcome::WrongPassword), QString("Введенный пароль неверен!"));
    EXPECT_EQ(
        LoginMessage(LoginOutcome::NoLoginRight),
        QString("Вы не обладаете правом входа в систему. За разъяснениями вы можете обратиться к "
                "администратору системы."));
    EXPECT_EQ(
        LoginMessage(LoginOutcome::NoImportRight),
        QString("Вы не обладаете правом на импорт данных. За разъяснениями вы можете обратиться к "
                "администратору системы."));
}

}  // namespace
