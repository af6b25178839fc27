// The report page: Copy to the clipboard and Save to a file.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "modal_script.h"
#include "qt_print.h"
#include "sheet/workbook.h"
#include "wizard/report_page.h"
#include "wizard_fixture.h"

namespace wiztest {
namespace {

// Marks the test failed, without stopping it, when the file can't be opened, then returns whatever
// readAll gives.
QByteArray ReadAll(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

// Answers the save dialog with a file name.
ModalScript::Action SaveAs(const QString& file, QString* proposed = nullptr) {
    // When asked, reads the name the dialog proposes in its fileNameEdit before choosing the file.
    // The name is left empty if that child is absent.
    return [file, proposed](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        if (proposed) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            *proposed = name ? name->text() : QString();
        }
        ChooseFile(dialog, file);
    };
}

class Report : public WizardTest {
protected:
    // Each test starts on page P3 after a run over two cards, the second lacking column 2 so it is
    // skipped. The empty script checks that the run raised no dialog.
    void SetUp() override {
        WizardTest::SetUp();
        useDatabase(test::Engine::SQLite);
        test::SheetRow skipped = test::Card(2);
        skipped.remove(2);  // no first name
        start();
        passFirstPage(writeSheet(QStringLiteral("in.xlsx"), {test::Card(1), skipped}));
        ModalScript none;
        pressStart();
        ASSERT_TRUE(none.unexpected().isEmpty());
        ASSERT_TRUE(onPage("P3"));
    }
};

TEST_F(Report, CopyPutsTheMemoOnTheClipboard) {
    // Old text goes in first, so a copy that wrote nothing would leave it behind and fail the
    // equality below.
    QGuiApplication::clipboard()->setText(QStringLiteral("старое"));
    ModalScript script;
    script.press(QStringLiteral("OK"));
    form().reportPage()->copyButton()->click();

    ASSERT_EQ(script.seen().size(), 1);
    EXPECT_EQ(script.seen()[0].title, QStringLiteral("SheetIntake"));
    EXPECT_EQ(script.seen()[0].text,
              QStringLiteral("Отчёт о проделанной работе скопирован в буфер обмена."));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              form().reportPage()->reportEdit()->toPlainText());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("СТАТИСТИКА\n")));
}

TEST_F(Report, SaveWritesAnsiWithCrLfAndNoByteOrderMark) {
    const QString file = path(QStringLiteral("отчёт.txt"));
    ModalScript script;
    QString proposed;
    // The file dialog comes first and the notice second, so seen()[1] is the notice.
    script.then(SaveAs(file, &proposed)).press(QStringLiteral("OK"));
    form().reportPage()->saveButton()->click();

    EXPECT_EQ(proposed, QStringLiteral("report.txt"));
    ASSERT_EQ(script.seen().size(), 2);
    EXPECT_EQ(script.seen()[1].title, QStringLiteral("SheetIntake"));
    EXPECT_EQ(script.seen()[1].text,
              QStringLiteral("Отчёт о проделанной работе сохранён в файле \"%1\".")
                  .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())));

    const QByteArray bytes = ReadAll(file);
    // "СТАТИСТИКА" in Windows-1251, then CR LF twice.
    const QByteArray head = QByteArray::fromHex("D1D2C0D2C8D1D2C8CAC0") + "\r\n\r\n";
    EXPECT_TRUE(bytes.startsWith(head)) << bytes.left(16).toHex().toStdString();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Equal counts of LF and CR LF mean no bare LF is left.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "every line ends with CR LF";
    const QString lines = form().reportPage()->reportEdit()->toPlainText();
    // The memo holds LF line ends, so each LF must become exactly one CR LF in the file.
    EXPECT_EQ(bytes.count("\r\n"), lines.count(u'\n'));
    // reportText already holds CR LF pairs, so a byte count equal to its length means each
    // character was written as one byte.
    EXPECT_EQ(bytes.size(), form().reportText().size()) << "one byte per character";
    // "3 Строка не записана - отсутствует обязательное значение \"Имя\"" in one-byte form.
    EXPECT_TRUE(bytes.contains(QByteArray("3 ") + QByteArray::fromHex("D1F2F0EEEAE0")));
}

// The file, named without an extension, is first filled with 10000 bytes. After two saves its size
// equals the report's, so it was replaced rather than appended to, and no .txt variant appeared.
TEST_F(Report, SaveKeepsTheNameAsTypedAndReplacesWithoutAsking) {
    const QString file = path(QStringLiteral("report"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    ModalScript script;
    QString proposedSecond;
    script.then(SaveAs(file)).press(QStringLiteral("OK"));
    script.then(SaveAs(file, &proposedSecond)).press(QStringLiteral("OK"));
    form().reportPage()->saveButton()->click();
    form().reportPage()->saveButton()->click();

    EXPECT_TRUE(script.unexpected().isEmpty());
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".txt")));
    EXPECT_EQ(ReadAll(file).size(), form().reportText().size());
    EXPECT_EQ(proposedSecond, QStringLiteral("report")) << "the name last chosen";
}

// Rejecting the dialog must end the save: one dialog seen, no notice, and no report file in the
// test folder.
TEST_F(Report, CancelledSaveWritesNothing) {
    ModalScript script;
    script.then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    form().reportPage()->saveButton()->click();
    EXPECT_EQ(script.seen().size(), 1);
    EXPECT_TRUE(script.unexpected().isEmpty());
    EXPECT_TRUE(QDir(dir_.path()).entryList({QStringLiteral("report*")}).isEmpty());
}

TEST_F(Report, UnwritableFileGivesAnErrorAndNoNotice) {
    // The test never creates the нет folder, so this path can't be written.
    const QString file = path(QStringLiteral("нет/report.txt"));
    const QString memo = form().reportPage()->reportEdit()->toPlainText();
    ModalScript script;
    script.then(SaveAs(file)).press(QStringLiteral("OK"));
    form().reportPage()->saveButton()->click();

    ASSERT_EQ(script.seen().size(), 2);
    EXPECT_EQ(script.seen()[1].name, QStringLiteral("dlgException"));
    EXPECT_TRUE(script.seen()[1].text.contains(QDir::toNativeSeparators(file)))
        << script.seen()[1].text.toStdString();
    // The failed save leaves the memo as it was.
    EXPECT_EQ(form().reportPage()->reportEdit()->toPlainText(), memo);
}

// The save dialog replaces a file without asking; the database file itself
// is refused and stays whole.
TEST_F(Report, SavingOverTheDatabaseFileIsRefused) {
    const QString database = db().sqlitePath();
    const qint64 size = QFileInfo(database).size();
    ModalScript script;
    script.then(SaveAs(database)).press(QStringLiteral("OK"));
    form().reportPage()->saveButton()->click();

    ASSERT_EQ(script.seen().size(), 2);
    EXPECT_EQ(script.seen()[1].name, QStringLiteral("dlgException"));
    EXPECT_TRUE(script.seen()[1].text.contains(QStringLiteral("файл базы данных")))
        << script.seen()[1].text.toStdString();
    // The database file keeps its size and still passes SQLite's integrity check.
    EXPECT_EQ(QFileInfo(database).size(), size);
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
}

TEST_F(Report, MarkedCopyIsOfferedBesideTheInputAndWritten) {
    auto* button = form().findChild<QPushButton*>(QStringLiteral("pbMarkedCopy"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Сохранить размеченную книгу..."));
    const QString file = path(QStringLiteral("размечено.xlsx"));
    ModalScript script;
    QString proposed;
    QString folder;
    script
        .then([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            folder = dialog->directory().absolutePath();
            SaveAs(file, &proposed)(w);
        })
        .press(QStringLiteral("OK"));
    button->click();

    // The proposed name is the input's base name with a suffix, in the input's folder.
    EXPECT_EQ(proposed, QStringLiteral("in - результат.xlsx"));
    EXPECT_EQ(folder, QFileInfo(path(QStringLiteral("in.xlsx"))).absolutePath());
    ASSERT_EQ(script.seen().size(), 2);
    EXPECT_EQ(script.seen()[1].text,
              QStringLiteral("Размеченная книга сохранена в файле \"%1\".")
                  .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())));
    // No child dialog of that name remains, so the dialog is deleted after its use.
    EXPECT_TRUE(form().findChildren<QFileDialog*>(QStringLiteral("MarkedCopyDialog")).isEmpty())
        << "the dialog lives for its one use";
    const std::unique_ptr<sheet::Workbook> copy = sheet::OpenWorkbook(file);
    // Row 2 holds the first card and row 3 the skipped one; both marks go to the same column.
    EXPECT_EQ(copy->cellText(2, 61), QStringLiteral("добавлена"));
    EXPECT_EQ(copy->cellText(3, 61), QStringLiteral("пропущена: нет ФИО"));
}

}  // namespace
}  // namespace wiztest
