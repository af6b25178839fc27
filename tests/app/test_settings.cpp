// The settings store: an INI file under $XDG_CONFIG_HOME, on Windows the
// registry key shared with the host program.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>

#include "app/ini_text.h"
#include "app/settings.h"
#include "app/settings_values.h"
#include "common/settings_store.h"
#include "db/connection.h"
#include "db/query.h"
#include "support/error.h"

namespace {

// Each test gets its own configuration folder.
class SettingsTest : public testing::Test {
protected:
    // Points XDG_CONFIG_HOME at this test's temporary folder and keeps the old value for TearDown.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        registry = std::make_unique<test::SettingsSandbox>();
    }
    // The sandbox is reset before the environment variable is put back, the reverse of the order
    // in SetUp.
    void TearDown() override {
        registry.reset();
        qputenv("XDG_CONFIG_HOME", saved);
    }

    // The INI file's place under the configuration folder.
    QString iniPath() const { return folder.filePath("Tessan/Velmor/Settings.ini"); }
    // Writes the file as an administrator would, by hand.
    void writeIni(const QByteArray& text) {
        // Makes the file's parent folders first, since the file cannot be opened for writing
        // inside a folder that does not exist.
        QDir().mkpath(QFileInfo(iniPath()).path());
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // store and stored reach the same store as the settings functions, with keys of the form
    // "section/name".
    void store(const char* section, const char* name, const QVariant& value) {
        test::OpenSettingsStore()->setValue(QString(section) + "/" + name, value);
    }
    QVariant stored(const char* section, const char* name) {
        return test::OpenSettingsStore()->value(QString(section) + "/" + name);
    }

    QTemporaryDir folder;
    QByteArray saved;
    std::unique_ptr<test::SettingsSandbox> registry;
};

// An empty store gives ADMIN as the last login, no file name, an unticked KeepData, no connection
// string, no prompt, 150 seconds to connect and 300 per command.
TEST_F(SettingsTest, FirstStartGivesTheDefaults) {
    EXPECT_EQ(settings::GetLastLogin(), QString("ADMIN"));
    EXPECT_EQ(settings::LoadFileName(), QString());
    EXPECT_FALSE(settings::LoadKeepData());
    const db::ConnectionOptions o = settings::ReadConnectionOptions();
    EXPECT_EQ(o.connectionString, QString());
    EXPECT_FALSE(o.prompt);
    EXPECT_EQ(o.connectionTimeoutSec, 150);
    EXPECT_EQ(o.commandTimeoutSec, 300);
}

TEST_F(SettingsTest, OwnValuesAreStoredInTheUsersConfigurationFolder) {
    // A semicolon, a comma and non-Latin letters, characters that an INI writer has to keep within
    // the value.
    const QString file = "C:/Данные/кадры; 2024, итог.xlsx";
    settings::SetLastLogin("ИВАНОВ");
    settings::SaveFileName(file);
    settings::SaveKeepData(true);
#ifndef Q_OS_WIN
    // Only outside Windows is the store a file; on Windows it is the registry key.
    EXPECT_TRUE(QFile::exists(iniPath()));
#endif
    EXPECT_EQ(settings::GetLastLogin(), QString("ИВАНОВ"));
    EXPECT_EQ(settings::LoadFileName(), file);
    EXPECT_TRUE(settings::LoadKeepData());

    // Checks the raw stored values: LAST_LOGIN in COMMON and KeepData as the text "1" in
    // SheetIntake.
    EXPECT_EQ(stored("COMMON", "LAST_LOGIN").toString(), QString("ИВАНОВ"));
    EXPECT_EQ(stored("SheetIntake", "KeepData").toString(), QString("1"));

    // Unticking keeps the key and stores an empty string instead of "0".
    settings::SaveKeepData(false);
    EXPECT_FALSE(settings::LoadKeepData());
    EXPECT_TRUE(test::OpenSettingsStore()->contains("SheetIntake/KeepData"));
    EXPECT_EQ(stored("SheetIntake", "KeepData").toString(), QString(""));
}

// Only the exact text "1" ticks KeepData; blanks, a leading zero, "0", "true" and the empty string
// leave it unticked.
TEST_F(SettingsTest, KeepDataIsTickedOnlyForTheExactTextOne) {
    const std::pair<QVariant, bool> cases[] = {
        {QString("1"), true},   {QString("0"), false},  {QString("true"), false},
        {QString(" 1"), false}, {QString("1 "), false}, {QString(""), false},
        {QString("01"), false},
    };
    for (const auto& [value, ticked] : cases) {
        store("SheetIntake", "KeepData", value);
        EXPECT_EQ(settings::LoadKeepData(), ticked) << '"' << value.toString().toStdString() << '"';
    }
}

#ifdef Q_OS_WIN
// The host program may keep numbers as DWORD values or as decimal text.
TEST_F(SettingsTest, ConnectionSectionIsReadFromTheRegistry) {
    // A number is stored as a number and the command timeout as decimal text, and both must read
    // back as 20 and 600.
    store("CONNECTION", "CONNECTION_STRING", "Provider=SQLite;Data Source=C:\\Кадры\\host.db");
    store("CONNECTION", "CONNECTION_PROMPT", 1);
    store("CONNECTION", "CONNECTION_TIMEOUT", 20);
    store("CONNECTION", "COMMAND_TIMEOUT", QString("600"));
    const db::ConnectionOptions o = settings::ReadConnectionOptions();
    EXPECT_EQ(o.connectionString, QString("Provider=SQLite;Data Source=C:\\Кадры\\host.db"));
    EXPECT_TRUE(o.prompt);
    EXPECT_EQ(o.connectionTimeoutSec, 20);
    EXPECT_EQ(o.commandTimeoutSec, 600);
}
#else
TEST_F(SettingsTest, ConnectionSectionIsReadFromAHandWrittenFile) {
    // The connection string is quoted in the file and must be read back without the quotes.
    writeIni(
        "[CONNECTION]\n"
        "CONNECTION_STRING=\"Provider=SQLite;Data Source=/srv/кадры/host.db\"\n"
        "CONNECTION_PROMPT=1\n"
        "CONNECTION_TIMEOUT=20\n"
        "COMMAND_TIMEOUT=600\n");
    const db::ConnectionOptions o = settings::ReadConnectionOptions();
    EXPECT_EQ(o.connectionString, QString("Provider=SQLite;Data Source=/srv/кадры/host.db"));
    EXPECT_TRUE(o.prompt);
    EXPECT_EQ(o.connectionTimeoutSec, 20);
    EXPECT_EQ(o.commandTimeoutSec, 600);
}
#endif

// stored is the raw value from the store; expected is what IntegerValue returns with 300 as the
// default.
struct NumberCase {
    QVariant stored;
    int expected;
};

class IntegerSetting : public testing::TestWithParam<NumberCase> {};

// The default 300 is returned whenever the value is not a plain decimal number that fits in an
// int.
TEST_P(IntegerSetting, ReadsANumberOrADecimalString) {
    EXPECT_EQ(settings::IntegerValue(GetParam().stored, 300), GetParam().expected)
        << GetParam().stored.typeName() << " " << GetParam().stored.toString().toStdString();
}

// 0xFFFFFFFF, a DWORD value, reads as -1; a leading blank, a suffix, an exponent, hex text, the
// empty string, 99999999999, 2 to the 40th and an empty QVariant all give the default 300.
INSTANTIATE_TEST_SUITE_P(
    Values, IntegerSetting,
    testing::Values(
        NumberCase{QVariant(600), 600}, NumberCase{QVariant(QString("600")), 600},
        NumberCase{QVariant(QString("-5")), -5}, NumberCase{QVariant(QString("+7")), 7},
        NumberCase{QVariant(0u), 0}, NumberCase{QVariant(0xFFFFFFFFu), -1},
        NumberCase{QVariant(QString("abc")), 300}, NumberCase{QVariant(QString("6e2")), 300},
        NumberCase{QVariant(QString(" 600")), 300}, NumberCase{QVariant(QString("600s")), 300},
        NumberCase{QVariant(QString("")), 300}, NumberCase{QVariant(QString("0x10")), 300},
        NumberCase{QVariant(QString("99999999999")), 300},
        NumberCase{QVariant(qlonglong(1) << 40), 300}, NumberCase{QVariant(), 300}));

// The value is read as a number first; only a value that is not a number, such as "yes", falls
// back to the default.
TEST(BooleanSetting, AnyNumberOtherThanZeroIsTrue) {
    const std::pair<QVariant, bool> cases[] = {
        {QString("1"), true},  {QVariant(5), true},     {QString("-1"), true},
        {QString("0"), false}, {QString("yes"), false}, {QString("true"), false},
        {QVariant(), false},   {QVariant(0), false},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(settings::BooleanValue(value, false), expected) << value.toString().toStdString();
    }
    // With the default true, "yes" gives true, which shows that "yes" is not read as false.
    EXPECT_TRUE(settings::BooleanValue(QString("yes"), true)) << "not a number: the default";
}

// LoadConnectionSettings sets the engine and options without opening; the command timeout "abc"
// falls back to 300.
TEST_F(SettingsTest, LoadConnectionSettingsConfiguresWithoutOpening) {
    const QString missing = folder.filePath("нет.db");
    store("CONNECTION", "CONNECTION_STRING", "Provider=SQLite;Data Source=" + missing);
    store("CONNECTION", "COMMAND_TIMEOUT", "abc");
    db::Connection connection;
    EXPECT_TRUE(settings::LoadConnectionSettings(connection));
    EXPECT_EQ(connection.engine(), db::Engine::SQLite);
    EXPECT_EQ(connection.options().commandTimeoutSec, 300);
    EXPECT_FALSE(connection.isOpen());
    // The first statement opens it, and a missing file is an error then,
    // never an empty database made by opening.
    db::Query q(connection);
    // The first statement opens the connection, and a missing SQLite file then throws DbError.
    EXPECT_THROW(q.open("SELECT * FROM USERS"), DbError);
    // The failed open must not leave an empty database file behind.
    EXPECT_FALSE(QFile::exists(missing));
}

// The same Connection is loaded twice, so the engine must follow the second connection string.
TEST_F(SettingsTest, PasswordPropertyIsSetOnlyWhereTheProviderHasIt) {
    db::Connection connection;
    // The Access provider takes the database password; nothing is thrown.
    store("CONNECTION", "CONNECTION_STRING",
          "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=host.mdb");
    EXPECT_TRUE(settings::LoadConnectionSettings(connection));
    EXPECT_EQ(connection.engine(), db::Engine::Access);
    // Other providers have no such property; the failure is dropped.
    store("CONNECTION", "CONNECTION_STRING", "Provider=PostgreSQL;Host=127.0.0.1");
    // The failure to set the password property is dropped and loading still reports success.
    EXPECT_TRUE(settings::LoadConnectionSettings(connection));
    EXPECT_EQ(connection.engine(), db::Engine::PostgreSQL);
    // Setting the Access password property directly on PostgreSQL throws, which is the failure
    // LoadConnectionSettings drops.
    EXPECT_THROW(connection.setProviderProperty("Jet OLEDB:Database Password", "x"), DbError);
}

#ifndef Q_OS_WIN
// The INI file, the store outside Windows: only the values written change.
TEST_F(SettingsTest, WritesChangeOnlyTheValuesWritten) {
    // As an administrator or the host program leaves it: a byte order mark,
    // CR LF, comments, an unquoted connection string, a section of its own.
    const QByteArray before =
        "\xEF\xBB\xBF; настройки кадров\r\n"
        "[CONNECTION]\r\n"
        "CONNECTION_STRING=Provider=SQLite;Data Source=/srv/host.db\r\n"
        "CONNECTION_TIMEOUT = 20\r\n"
        "[COMMON]\r\n"
        "# последний вход\r\n"
        "LAST_LOGIN=ADMIN\r\n"
        "THEME=Blue\r\n"
        "\r\n"
        "[Other]\r\n"
        "Key=\"a;b\"\r\n";
    // The file is read through the settings functions before any write, so the values here come
    // from the hand-written file.
    writeIni(before);
    EXPECT_EQ(settings::GetLastLogin(), QString("ADMIN"));
    EXPECT_EQ(settings::ReadConnectionOptions().connectionTimeoutSec, 20);

    // Three writes: one changes an existing value, two add values in a section the file does not
    // have yet.
    settings::SetLastLogin("ПЕТРОВ");
    settings::SaveFileName("/home/op/кадры; 2024.xlsx");
    settings::SaveKeepData(true);

    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected bytes: the old file with only the LAST_LOGIN line changed, then a new
    // SheetIntake section at the end, with CR LF like the rest of the file.
    QByteArray expected = before;
    expected.replace("LAST_LOGIN=ADMIN",
                     "LAST_LOGIN=\xD0\x9F\xD0\x95\xD0\xA2\xD0\xA0\xD0\x9E\xD0\x92");
    // The file name is written in quotes because it holds a semicolon; KeepData is written without
    // quotes.
    expected +=
        "[SheetIntake]\r\nFileName=\"/home/op/\xD0\xBA\xD0\xB0\xD0\xB4\xD1\x80\xD1\x8B; "
        "2024.xlsx\"\r\n"
        "KeepData=1\r\n";
    // Compared byte for byte, so the byte order mark, comments, blank line, spacing and the Other
    // section must all be unchanged.
    EXPECT_EQ(file.readAll(), expected);
    EXPECT_EQ(settings::GetLastLogin(), QString("ПЕТРОВ"));
    EXPECT_EQ(settings::LoadFileName(), QString("/home/op/кадры; 2024.xlsx"));
    EXPECT_TRUE(settings::LoadKeepData());
}
#endif

// before is the whole file, line is the complete name=value line to write, and after is the whole
// file expected back.
struct IniCase {
    const char* label;
    QByteArray before;
    const char* section;
    const char* name;
    QByteArray line;
    QByteArray after;
};

// SetIniValue works on the file's bytes: it replaces the last line that sets the name in the
// section, or adds the line after the section's last value, or adds the section at the end.
TEST(IniText, SetsOneValueAndKeepsTheRest) {
    const IniCase cases[] = {
        {"empty file", "", "COMMON", "LAST_LOGIN", "LAST_LOGIN=A", "[COMMON]\nLAST_LOGIN=A\n"},
        {"replaced in place", "[COMMON]\nX=1\nLAST_LOGIN=B ; old\nY=2\n", "COMMON", "LAST_LOGIN",
         "LAST_LOGIN=A", "[COMMON]\nX=1\nLAST_LOGIN=A\nY=2\n"},
        {"spaces round the name", "[COMMON]\n  LAST_LOGIN = B\n", "COMMON", "LAST_LOGIN",
         "LAST_LOGIN=A", "[COMMON]\nLAST_LOGIN=A\n"},
        {"the last of two wins, as on reading", "[COMMON]\nLAST_LOGIN=B\nLAST_LOGIN=C\n", "COMMON",
         "LAST_LOGIN", "LAST_LOGIN=A", "[COMMON]\nLAST_LOGIN=B\nLAST_LOGIN=A\n"},
        {"added after the section's last value, before a blank line and the next section",
         "[COMMON]\nX=1\n\n; next\n[Other]\nLAST_LOGIN=Z\n", "COMMON", "LAST_LOGIN", "LAST_LOGIN=A",
         "[COMMON]\nX=1\nLAST_LOGIN=A\n\n; next\n[Other]\nLAST_LOGIN=Z\n"},
        {"a commented-out value is not the value", "[COMMON]\n;LAST_LOGIN=B\n", "COMMON",
         "LAST_LOGIN", "LAST_LOGIN=A", "[COMMON]\nLAST_LOGIN=A\n;LAST_LOGIN=B\n"},
        {"missing section at the end, last line without its end", "[Other]\nK=v", "COMMON",
         "LAST_LOGIN", "LAST_LOGIN=A", "[Other]\nK=v\n[COMMON]\nLAST_LOGIN=A\n"},
        {"section header is the last line", "[COMMON]", "COMMON", "LAST_LOGIN", "LAST_LOGIN=A",
         "[COMMON]\nLAST_LOGIN=A\n"},
        {"byte order mark and CR LF kept", "\xEF\xBB\xBF[COMMON]\r\nLAST_LOGIN=B\r\n", "COMMON",
         "LAST_LOGIN", "LAST_LOGIN=A", "\xEF\xBB\xBF[COMMON]\r\nLAST_LOGIN=A\r\n"},
        {"a name only starting alike is another value", "[COMMON]\nLAST_LOGIN_OLD=B\n", "COMMON",
         "LAST_LOGIN", "LAST_LOGIN=A", "[COMMON]\nLAST_LOGIN_OLD=B\nLAST_LOGIN=A\n"},
    };
    // label names the failing case in the output.
    for (const IniCase& c : cases) {
        EXPECT_EQ(settings::SetIniValue(c.before, c.section, c.name, c.line), c.after) << c.label;
    }
}

#ifndef Q_OS_WIN  // the INI file again
// The byte order mark must not become part of the first section's name, or CONNECTION would not be
// found.
TEST_F(SettingsTest, AByteOrderMarkReadsFine) {
    writeIni(
        "\xEF\xBB\xBF[CONNECTION]\n"
        "CONNECTION_STRING=\"Provider=SQLite;Data Source=/srv/host.db\"\n"
        "[COMMON]\nLAST_LOGIN=ПЕТРОВ\n");
    EXPECT_EQ(settings::ReadConnectionOptions().connectionString,
              QString("Provider=SQLite;Data Source=/srv/host.db"));
    EXPECT_EQ(settings::GetLastLogin(), QString("ПЕТРОВ"));
}

// Where the store cannot be written the program goes on; the first failure
// is told once and names the value and why.
TEST_F(SettingsTest, AStoreThatCannotBeWrittenWarnsOnce) {
    // Each breakStore makes the INI file impossible to write, one with a folder in the file's
    // place, the other with a plain file where a folder must be.
    struct Case {
        const char* label;
        std::function<void()> breakStore;
    };
    const Case cases[] = {
        {"a folder where the file should be", [&] { ASSERT_TRUE(QDir().mkpath(iniPath())); }},
        {"a file where the folder should be",
         [&] {
             const QString config = folder.filePath("plain-file");
             QFile f(config);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The plain file is made the parent of the configuration folder, so no folder can be
             // made under it.
             qputenv("XDG_CONFIG_HOME", (config + "/config").toUtf8());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an untouched configuration folder and environment.
        QDir(folder.filePath("Tessan")).removeRecursively();
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        c.breakStore();
        QStringList warnings;
        // Collects the warnings; none of the three writes may throw.
        settings::SetWriteFailureNotifier([&](const QString& text) { warnings << text; });
        EXPECT_NO_THROW(settings::SetLastLogin("ПЕТРОВ"));
        EXPECT_NO_THROW(settings::SaveFileName("a.xlsx"));
        EXPECT_NO_THROW(settings::SaveKeepData(true));
        // Three writes fail but only the first one warns, and it names COMMON/LAST_LOGIN.
        ASSERT_EQ(warnings.size(), 1) << warnings.join(" | ").toStdString();
        EXPECT_TRUE(warnings[0].startsWith("Не удалось записать настройку COMMON/LAST_LOGIN"))
            << warnings[0].toStdString();
        // A line break divides the warning's first line from the reason that follows.
        EXPECT_TRUE(warnings[0].contains('\n')) << "and why: " << warnings[0].toStdString();
        // Nothing was stored, so the default login comes back.
        EXPECT_EQ(settings::GetLastLogin(), QString("ADMIN"));
    }
    // Clears the notifier, whose lambda refers to the warnings list of the loop.
    settings::SetWriteFailureNotifier({});
}
#endif

// The host database's password comes from a file the settings name, the same
// for the wizard and the CLI; without one the compiled-in default stays.
TEST_F(SettingsTest, DatabasePasswordIsTheFirstLineOfTheFileTheSettingsName) {
    // Read before any file is named in the settings.
    const QString fallback = settings::DatabasePassword();
    EXPECT_EQ(fallback.size(), 12) << "the compiled-in default";

    const struct {
        const char* what;
        QByteArray content;
        QString password;
    } cases[] = {
        {"line end dropped, later lines ignored", "pw;}x{\r\nsecond\n", "pw;}x{"},
        {"no line end", "Пароль", "Пароль"},
        {"byte-order mark dropped",
         "\xEF\xBB\xBF"
         "abc\n",
         "abc"},
        {"inner blanks kept", " a b \n", " a b "},
    };
    // The settings hold the path of the file; each case rewrites the file's content.
    const QString file = folder.filePath("db-password.txt");
    store("SheetIntake", "DatabasePasswordFile", file);
    for (const auto& c : cases) {
        QFile f(file);
        // Truncate removes the previous case's content, since a shorter write would leave the rest
        // of the old content in place.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        EXPECT_EQ(settings::DatabasePassword(), c.password) << c.what;
    }

    // An empty value names no file, so the default comes back.
    store("SheetIntake", "DatabasePasswordFile", "");
    EXPECT_EQ(settings::DatabasePassword(), fallback) << "an empty value names no file";
}

TEST_F(SettingsTest, AnUnreadablePasswordFileStopsTheAccessConnectionWithoutShowingIt) {
    const QString emptyFile = folder.filePath("empty.txt");
    // The empty file has no first line, so it cannot be read as a password any more than the
    // missing file can.
    QFile(emptyFile).open(QIODevice::WriteOnly);
    for (const QString& file : {folder.filePath("нет-файла.txt"), emptyFile}) {
        store("SheetIntake", "DatabasePasswordFile", file);
        // DatabasePassword throws AppError on its own in both cases.
        EXPECT_THROW(settings::DatabasePassword(), AppError) << file.toStdString();

        store("CONNECTION", "CONNECTION_STRING",
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=host.mdb");
        db::Connection access;
        // Loading still succeeds; the failure comes only when the Access connection opens through
        // database().
        EXPECT_TRUE(settings::LoadConnectionSettings(access));
        try {
            access.database();
            FAIL() << "opened";
        } catch (const DbError& e) {
            // The message names the file and mentions the password, with "парол" matching any of
            // the word's forms.
            EXPECT_TRUE(e.message().contains(file)) << e.what();
            EXPECT_TRUE(e.message().contains("парол")) << e.what();
        }

        // Other engines never read it.
        store("CONNECTION", "CONNECTION_STRING", "Provider=SQLite;Data Source=" + emptyFile);
        db::Connection sqlite;
        EXPECT_TRUE(settings::LoadConnectionSettings(sqlite));
        EXPECT_NO_THROW(sqlite.database());
    }
}

}  // namespace
