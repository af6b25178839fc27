// The settings store: an INI file under $XDG_CONFIG_HOME here.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "app/settings.h"
#include "app/settings_values.h"
#include "db/connection.h"
#include "db/query.h"
#include "support/error.h"

namespace {

// Each test gets its own configuration folder.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }

    QString iniPath() const { return folder.filePath("Tessan/Velmor/Settings.ini"); }
    // Writes the file as an administrator would, by hand.
    void writeIni(const QByteArray& text) {
        QDir().mkpath(QFileInfo(iniPath()).path());
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    void store(const char* section, const char* name, const QVariant& value) {
        QSettings s(iniPath(), QSettings::IniFormat);
        s.setValue(QString(section) + "/" + name, value);
    }

    QTemporaryDir folder;
    QByteArray saved;
};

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
    const QString file = "C:/Данные/кадры; 2024, итог.xlsx";
    settings::SetLastLogin("ИВАНОВ");
    settings::SaveFileName(file);
    settings::SaveKeepData(true);
    EXPECT_TRUE(QFile::exists(iniPath()));
    EXPECT_EQ(settings::GetLastLogin(), QString("ИВАНОВ"));
    EXPECT_EQ(settings::LoadFileName(), file);
    EXPECT_TRUE(settings::LoadKeepData());

    QSettings raw(iniPath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("COMMON/LAST_LOGIN").toString(), QString("ИВАНОВ"));
    EXPECT_EQ(raw.value("SheetIntake/KeepData").toString(), QString("1"));

    settings::SaveKeepData(false);
    EXPECT_FALSE(settings::LoadKeepData());
    EXPECT_TRUE(QSettings(iniPath(), QSettings::IniFormat).contains("SheetIntake/KeepData"));
    EXPECT_EQ(QSettings(iniPath(), QSettings::IniFormat).value("SheetIntake/KeepData").toString(),
              QString(""));
}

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

TEST_F(SettingsTest, ConnectionSectionIsReadFromAHandWrittenFile) {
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

struct NumberCase {
    QVariant stored;
    int expected;
};

class IntegerSetting : public testing::TestWithParam<NumberCase> {};

TEST_P(IntegerSetting, ReadsANumberOrADecimalString) {
    EXPECT_EQ(settings::IntegerValue(GetParam().stored, 300), GetParam().expected)
        << GetParam().stored.typeName() << " " << GetParam().stored.toString().toStdString();
}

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

TEST(BooleanSetting, AnyNumberOtherThanZeroIsTrue) {
    const std::pair<QVariant, bool> cases[] = {
        {QString("1"), true},  {QVariant(5), true},     {QString("-1"), true},
        {QString("0"), false}, {QString("yes"), false}, {QString("true"), false},
        {QVariant(), false},   {QVariant(0), false},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(settings::BooleanValue(value, false), expected) << value.toString().toStdString();
    }
    EXPECT_TRUE(settings::BooleanValue(QString("yes"), true)) << "not a number: the default";
}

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
    EXPECT_THROW(q.open("SELECT * FROM USERS"), DbError);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(SettingsTest, PasswordPropertyIsSetOnlyWhereTheProviderHasIt) {
    db::Connection connection;
    // The Access provider takes the database password; nothing is thrown.
    store("CONNECTION", "CONNECTION_STRING",
          "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=host.mdb");
    EXPECT_TRUE(settings::LoadConnectionSettings(connection));
    EXPECT_EQ(connection.engine(), db::Engine::Access);
    // Other providers have no such property; the failure is dropped.
    store("CONNECTION", "CONNECTION_STRING", "Provider=PostgreSQL;Host=127.0.0.1");
    EXPECT_TRUE(settings::LoadConnectionSettings(connection));
    EXPECT_EQ(connection.engine(), db::Engine::PostgreSQL);
    EXPECT_THROW(connection.setProviderProperty("Jet OLEDB:Database Password", "x"), DbError);
}

// The host database's password comes from a file the settings name, the same
// for the wizard and the CLI; without one the compiled-in default stays.
TEST_F(SettingsTest, DatabasePasswordIsTheFirstLineOfTheFileTheSettingsName) {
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
    const QString file = folder.filePath("db-password.txt");
    store("SheetIntake", "DatabasePasswordFile", file);
    for (const auto& c : cases) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        EXPECT_EQ(settings::DatabasePassword(), c.password) << c.what;
    }

    store("SheetIntake", "DatabasePasswordFile", "");
    EXPECT_EQ(settings::DatabasePassword(), fallback) << "an empty value names no file";
}

TEST_F(SettingsTest, AnUnreadablePasswordFileStopsTheAccessConnectionWithoutShowingIt) {
    const QString emptyFile = folder.filePath("empty.txt");
    QFile(emptyFile).open(QIODevice::WriteOnly);
    for (const QString& file : {folder.filePath("нет-файла.txt"), emptyFile}) {
        store("SheetIntake", "DatabasePasswordFile", file);
        EXPECT_THROW(settings::DatabasePassword(), AppError) << file.toStdString();

        store("CONNECTION", "CONNECTION_STRING",
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=host.mdb");
        db::Connection access;
        EXPECT_TRUE(settings::LoadConnectionSettings(access));
        try {
            access.database();
            FAIL() << "opened";
        } catch (const DbError& e) {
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
