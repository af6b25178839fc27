// sheetintake-cli import: the real binary on real databases.

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "cli_runner.h"
#include "common/test_db.h"
#include "common/xlsx_builder.h"
#include "common/zip_package.h"
#include "import/run.h"
#include "sheet/workbook.h"
#include "support/ansi.h"

namespace test {
namespace {

// The database password; tests write it to the password file or feed it on standard input.
const char* const kPassword = "секрет";

// A valid row that names a birthplace too.
SheetRow Person(int n) {
    // Column 6 is added on top of Card(n); DuplicatesSkipOverwriteAndKeepData reads it back as
    // BIRTHPLACE.
    return With(Card(n), {{6, QStringLiteral("Тула")}});
}

// Runs each test once per engine. Each run gets a fresh database with the password, a KOVK row
// with OVK_ID 1, a password file and an empty settings folder.
class ImportCliTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        db_ = std::make_unique<TestDatabase>(GetParam(), QString::fromUtf8(kPassword));
        db_->exec("INSERT INTO KOVK (OVK_ID) VALUES (1)");
        passwordFile_ = dir_.filePath("password.txt");
        QFile f(passwordFile_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The password ends in CR LF and a second line follows; runs that pass show only the first
        // line is used, without its line end.
        f.write(QByteArray(kPassword) + "\r\nвторая строка\n");
        // The settings folder starts empty so FilesUnder can show that a run wrote nothing there.
        configHome_ = dir_.filePath("config");
        QDir().mkpath(configHome_);
    }

    // Writes the rows to a file in the test folder. Calls that use the default name overwrite the
    // same file, so later sheets pass their own names.
    QString sheet(const QList<SheetRow>& rows, const QString& name = "input.xlsx") {
        const QString path = dir_.filePath(name);
        WriteImportSheet(path, rows);
        return path;
    }

    // The options every run needs, then the test's own.
    CliResult import(const QStringList& options, const QString& file,
                     const QByteArray& input = {}) {
        // The connection, login and password file come first; the test's options follow, and the
        // input file is last.
        QStringList args = {"import",     "--connection", db_->connectionString(),
                            "--login",    "ADMIN",        "--password-file",
                            passwordFile_};
        args += options;
        args.append(file);
        return RunCli(args, configHome_, input);
    }

    // Journal entries in insertion order, each as Type|Object. The keys are read upper-cased, as
    // the rows helper gives them.
    QStringList events() {
        QStringList out;
        for (const QVariantMap& row :
             db_->rows("SELECT Type, Object FROM Event ORDER BY Event_id")) {
            out.append(row.value("TYPE").toString() + u'|' + row.value("OBJECT").toString());
        }
        return out;
    }

    QTemporaryDir dir_;
    std::unique_ptr<TestDatabase> db_;
    QString passwordFile_;
    QString configHome_;
};

// Instantiates every test once for each engine AllEngines returns, named by EngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, ImportCliTest, testing::ValuesIn(AllEngines()), EngineParamName);

TEST_P(ImportCliTest, ImportsPrintsTheReportAndJournalsTheSession) {
    const CliResult r = import({}, sheet({Person(1), Person(2)}));
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.errText().toStdString();
    // Standard output must equal, byte for byte, the text BuildReport gives for these counts with
    // no row messages.
    EXPECT_EQ(r.outText(), import::BuildReport({2, 0, 2, 0, 0, 0, 0, 0}, {}));
    EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM PERSON").toInt(), 2);
    // One login and one logout are journalled for the session.
    EXPECT_EQ(events(), (QStringList{"Вход в систему.|SheetIntake", "Выход из системы.|Система"}));
    EXPECT_EQ(db_->scalar("SELECT Value FROM EventDetail").toString(),
              "Причина: Закрытие программы SheetIntake.");
    // The settings store is never written.
    EXPECT_TRUE(FilesUnder(configHome_).isEmpty())
        << FilesUnder(configHome_).join(' ').toStdString();
}

TEST_P(ImportCliTest, SavesTheReportInTheAnsiCodePage) {
    // A Cyrillic report name with no extension.
    const QString reportFile = dir_.filePath("отчёт");
    const CliResult r = import({"--report", reportFile},
                               sheet({Person(1), With(Person(2), {{4, QStringLiteral("?")}})}));
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    QFile f(reportFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file holds the same text as standard output, converted by ToAnsi; it starts with
    // СТАТИСТИКА and two CR LF and ends in CR LF.
    EXPECT_EQ(bytes, ToAnsi(r.outText()));
    EXPECT_TRUE(bytes.startsWith(ToAnsi(QStringLiteral("СТАТИСТИКА\r\n\r\n"))));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_TRUE(r.outText().contains(
        QStringLiteral("3 Значение в \"Пол\" не входит в множество допустимых значений")));

    // A report that cannot be saved: the run's work stands, the status says so.
    const CliResult unsaved = import({"--report", dir_.path()}, sheet({Person(3)}, "more.xlsx"));
    // Passing a folder as --report makes saving fail: status 1, the report still on standard
    // output and the folder's path on standard error. Person 3 is still added: 2 from the first
    // run + 1 = 3 cards.
    EXPECT_EQ(unsaved.exitCode, 1);
    EXPECT_TRUE(unsaved.outText().startsWith(QStringLiteral("СТАТИСТИКА")));
    EXPECT_TRUE(unsaved.errText().contains(dir_.path())) << unsaved.errText().toStdString();
    EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM PERSON").toInt(), 3);
}

TEST_P(ImportCliTest, WritesTheMarkedCopy) {
    const QString copy = dir_.filePath("размечено.xlsx");
    const QString input = sheet({Person(1), With(Person(2), {{4, QStringLiteral("?")}})});
    const CliResult r = import({"--marked-copy", copy}, input);
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    const std::unique_ptr<sheet::Workbook> book = sheet::OpenWorkbook(copy);
    // Column 61, past the sheet's data, gets each row's status; row 2 was added.
    EXPECT_EQ(book->cellText(2, 61), QStringLiteral("добавлена"));
    // Cell values are copied as read, the rejected "?" included.
    EXPECT_EQ(book->cellText(3, 4), QStringLiteral("?"));

    // A copy that cannot be written (here: over its own input) fails the
    // status and leaves the input as it was.
    const QString second = sheet({Person(3)}, "more.xlsx");
    // The worksheet XML before the run, to show later that the input file is unchanged.
    const QByteArray before = test::ReadZipMember(second, "xl/worksheets/sheet1.xml");
    // The copy's path is the input file itself.
    const CliResult refused = import({"--marked-copy", second}, second);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errText().contains(QStringLiteral("размеченную книгу")))
        << refused.errText().toStdString();
    EXPECT_EQ(test::ReadZipMember(second, "xl/worksheets/sheet1.xml"), before);
}

// One usage error: a label for the trace, the options added, and a text standard error must
// contain.
struct UsageCase {
    const char* name;
    QStringList options;
    const char* message;  // part of standard error
};

TEST_P(ImportCliTest, UsageErrorsRunNothing) {
    const QString file = sheet({Person(1)});
    // A dump of the whole database, to show that no case touched it.
    const QString before = db_->dump();
    const UsageCase cases[] = {
        {"unknown option", {"--fast"}, "--fast"},
        {"always-loaded column", {"--skip", "6,10"}, "Серия паспорта"},
        {"column out of range", {"--skip", "61"}, "61"},
        {"not a number", {"--skip", "abc"}, "abc"},
        {"bad duplicates answer", {"--duplicates", "ask"}, "--duplicates"},
        {"missing value", {"--report"}, "Использование"},
        {"value for a switch", {"--dry-run=yes"}, "--dry-run"},
        {"unknown option with a value", {"--fast=1"}, "Неизвестный параметр: --fast"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file comes before the options, so options placed after the file are parsed as well.
        QStringList args = {"import",          "--connection", db_->connectionString(),
                            "--password-file", passwordFile_,  file};
        args += c.options;
        const CliResult r = RunCli(args, configHome_);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.message)))
            << r.errText().toStdString();
    }
    // A bare import with no arguments is a usage error too.
    const CliResult none = RunCli({"import"}, configHome_);
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(db_->dump(), before);
}

// One refusal: the arguments, built from the valid sheet's path, and the message standard error
// must contain.
struct RefusalCase {
    const char* name;
    std::function<QStringList(const QString& file)> args;
    const char* message;
};

TEST_P(ImportCliTest, RefusedBeforeTheRun) {
    const QString file = sheet({Person(1)});
    // Plain text under an .xlsx name.
    const QString textFile = dir_.filePath("notes.xlsx");
    {
        QFile f(textFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    // Copied into locals so the lambdas, which capture by reference, read values that live through
    // the loop.
    const QString connection = db_->connectionString();
    const QString password = passwordFile_;
    const QString folder = dir_.path();
    const RefusalCase cases[] = {
        {"missing file",
         [&](const QString&) {
             return QStringList{"--connection", connection, "--password-file", password,
                                folder + "/missing.xlsx"};
         },
         "Входной файл не найден!"},
        {"a folder",
         [&](const QString&) {
             return QStringList{"--connection", connection, "--password-file", password, folder};
         },
         "Входной файл не найден!"},
        {"not a workbook",
         [&](const QString&) {
             return QStringList{"--connection", connection, "--password-file", password, textFile};
         },
         "Не удалось открыть файл электронной таблицы!"},
        {"unknown user",
         [&](const QString& f) {
             return QStringList{"--connection",    connection, "--login", "NOBODY",
                                "--password-file", password,   f};
         },
         "Неверное системное имя пользователя!"},
        {"wrong password",
         [&](const QString& f) {
             // Without --password-file this run does not get the database password; it is the one
             // case journalled as a failed login.
             return QStringList{"--connection", connection, f};
         },
         "Введенный пароль неверен!"},
        {"database unreachable",
         [&](const QString& f) {
             // An SQLite file in folders that do not exist, so the database cannot be reached.
             return QStringList{"--connection",
                                "Provider=SQLite;Data Source=" + folder + "/no/such/dir/x.sqlite",
                                "--password-file", password, f};
         },
         "Ошибка при обращении к базе данных!"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = RunCli(QStringList{"import"} + c.args(file), configHome_);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.message)))
            << r.errText().toStdString();
    }
    // No refusal added a card.
    EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM PERSON").toInt(), 0);
    // Only the wrong password is journalled.
    EXPECT_EQ(events(), QStringList{"Неудачная попытка входа в систему.|Система"});
}

// The database's own file is refused as the wizard refuses it, before the
// trial open that would drop the connection's locks on it.
TEST_P(ImportCliTest, TheDatabaseFileIsNoInput) {
    // Only SQLite keeps the database in a file that can be passed as input.
    if (db_->storage() != Engine::SQLite) GTEST_SKIP() << "no database file";
    const QString before = db_->dump();
    const CliResult r = import({}, db_->sqlitePath());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    // Windows writes standard error's line ends as CR LF.
    EXPECT_EQ(r.errText().remove(u'\r'),
              QStringLiteral("Не удалось открыть файл электронной таблицы!\n"
                             "Это файл базы данных: %1\n")
                  .arg(db_->sqlitePath()));
    // The dump shows the refused run left the database as it was.
    EXPECT_EQ(db_->dump(), before);
}

// --login=admin is given in lower case and still logs in as ADMIN; "-" as the password file reads
// the password from standard input, which here is the password and a newline.
TEST_P(ImportCliTest, LoginIsUpperCasedAndPasswordMayComeFromStandardInput) {
    const CliResult r = RunCli({"import", "--connection", db_->connectionString(), "--login=admin",
                                "--password-file", "-", sheet({Person(1)})},
                               configHome_, QByteArray(kPassword) + "\n");
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM PERSON").toInt(), 1);
}

TEST_P(ImportCliTest, ErrorInTheRunGivesStatusOneAndStillTheReport) {
    const QString path = dir_.filePath("error.xlsx");
    {
        XlsxBuilder b(path);
        // Captions "h" fill all 60 columns of row 1.
        for (int c = 1; c <= 60; ++c) b.text(1, c, QStringLiteral("h"));
        int row = 2;
        for (const SheetRow& person : {Person(1), Person(2)}) {
            for (auto it = person.begin(); it != person.end(); ++it) {
                // Int values are written as numbers and the rest as text, so the cells keep the
                // types the rows give.
                if (it.value().typeId() == QMetaType::Int) {
                    b.number(row, it.key(), it.value().toInt());
                } else {
                    b.text(row, it.key(), it.value().toString());
                }
            }
            ++row;
        }
        // An error cell in column 5 of row 3, the second person, stops the run there after row 2
        // was loaded.
        b.error(3, 5, QStringLiteral("#N/A"));
        // The workbook is saved before the import reads it.
        b.save();
    }
    const CliResult r = import({}, path);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
    // The report says where the run stopped and why (the error also goes to
    // the error stream), then gives the counts of the rows before.
    const QStringList lines = r.outText().split("\r\n");
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines[0],
              "ЗАГРУЗКА НЕ ЗАВЕРШЕНА: остановлена на строке 3 листа, строки с 3 не загружены.");
    EXPECT_TRUE(lines[1].startsWith("Причина: ")) << lines[1].toStdString();
    // mid(9) drops the 9 characters of "Причина: ", leaving the reason text that standard error
    // must also hold.
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(lines[1].mid(9))) << r.err.toStdString();
    // The report ends with the counts for the one row loaded before the stop.
    EXPECT_TRUE(r.outText().endsWith(import::BuildReport({1, 0, 1, 0, 0, 0, 0, 0}, {})));
    EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM PERSON").toInt(), 1);
    EXPECT_EQ(events(), (QStringList{"Вход в систему.|SheetIntake", "Выход из системы.|Система"}));
}

TEST_P(ImportCliTest, DryRunLeavesTheDatabaseAsItWas) {
    // The first import stores Person(1), so the later sheets meet a duplicate.
    ASSERT_EQ(import({}, sheet({Person(1)}, "first.xlsx")).exitCode, 0);
    const QString before = db_->dump();
    const QList<SheetRow> rows = {
        With(Person(1), {{21, QStringLiteral("Институт")}}),
        With(Person(2), {{36, QStringLiteral("Инженер")}, {40, QStringLiteral("ОГМ")}}), Person(3)};
    const CliResult dry =
        import({"--dry-run", "--duplicates", "overwrite"}, sheet(rows, "second.xlsx"));
    EXPECT_EQ(dry.exitCode, 0) << dry.errText().toStdString();
    EXPECT_EQ(db_->dump(), before);

    const CliResult real = import({"--duplicates", "overwrite"}, sheet(rows, "third.xlsx"));
    EXPECT_EQ(real.exitCode, 0);
    // The dry run's report matches the real run's byte for byte, though only the real run changes
    // the database.
    EXPECT_EQ(dry.out, real.out);
    EXPECT_NE(db_->dump(), before);
}

TEST_P(ImportCliTest, DuplicatesSkipOverwriteAndKeepData) {
    ASSERT_EQ(import({}, sheet({Person(1)}, "first.xlsx")).exitCode, 0);
    // Person(1) again, with a new surname and an empty column 6.
    const QString again =
        sheet({With(Person(1), {{1, QStringLiteral("Новая")}, {6, QString()}})}, "again.xlsx");

    // With no --duplicates option the duplicate is skipped and the stored surname stays.
    const CliResult skipped = import({}, again);
    EXPECT_EQ(skipped.exitCode, 0);
    EXPECT_TRUE(skipped.outText().contains("проигнорировано дубликатов: 1"));
    EXPECT_EQ(db_->scalar("SELECT FAM FROM PERSON").toString(), "Фамилия1");

    const CliResult kept =
        import({"--duplicates", "overwrite", "--keep-data", "--skip", "6"}, again);
    EXPECT_EQ(kept.exitCode, 0);
    EXPECT_TRUE(kept.outText().contains("перезаписано карточек: 1"));
    EXPECT_TRUE(kept.outText().contains("добавлено карточек: 0"));
    EXPECT_EQ(db_->scalar("SELECT PERS_ID FROM PERSON").toInt(), 1);
    EXPECT_EQ(db_->scalar("SELECT FAM FROM PERSON").toString(), "Новая");
    EXPECT_EQ(db_->scalar("SELECT BIRTHPLACE FROM PERSON").toString(), "Тула");

    // Without --keep-data the report counts the card as added, and the empty column 6 leaves
    // BIRTHPLACE null.
    const CliResult replaced = import({"--duplicates", "overwrite"}, again);
    EXPECT_EQ(replaced.exitCode, 0);
    EXPECT_TRUE(replaced.outText().contains("добавлено карточек: 1"));
    EXPECT_TRUE(db_->scalar("SELECT BIRTHPLACE FROM PERSON").isNull());
}

}  // namespace
}  // namespace test
