// Page 1: what the form shows at start, and every way Next can fail before
// the field page, in the order the checks run.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <functional>

#include "modal_script.h"
#include "qt_print.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard_fixture.h"

namespace wiztest {
namespace {

// Types text key by key, as the keyboard would, Cyrillic included.
void TypeText(QWidget* widget, const QString& text) {
    // Each character is sent as a press and release with key code 0 and the character as text,
    // delivered synchronously with `sendEvent`. This makes the widget see typed characters without
    // a keyboard layout.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}

class FirstPage : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        useDatabase(test::Engine::SQLite);
    }
};

TEST_F(FirstPage, FirstStartShowsTheDefaults) {
    start();
    EXPECT_EQ(form().windowTitle(), QStringLiteral("SheetIntake, ver. 1.2"));
    EXPECT_EQ(form().objectName(), QStringLiteral("fmMain"));
    // The expected size holds for a 96 dots-per-inch screen; another density would give different
    // pixels.
    EXPECT_EQ(form().size(), QSize(592, 366)) << "96 dots per inch on the test screen";
    EXPECT_TRUE(onPage("P1"));
    EXPECT_EQ(form().loginPage()->loginEdit()->text(), QStringLiteral("ADMIN"));
    EXPECT_EQ(form().loginPage()->fileEdit()->text(), QString());
    EXPECT_FALSE(form().loginPage()->keepDataCheck()->isChecked());
    // Start-up alone leaves the connection closed. The failure table below depends on this for the
    // checks that run before any statement.
    EXPECT_FALSE(dataModule().connection.isOpen()) << "start-up never opens the connection";
}

TEST_F(FirstPage, StoredValuesAreShown) {
    // All three values are written before `start()`, because the form reads them only at start-up.
    WriteSetting("COMMON", "LAST_LOGIN", QStringLiteral("ПЕТРОВ"));
    WriteSetting("SheetIntake", "FileName", QStringLiteral("/нет/такого.xlsx"));
    WriteSetting("SheetIntake", "KeepData", QStringLiteral("1"));
    start();
    EXPECT_EQ(form().loginPage()->loginEdit()->text(), QStringLiteral("ПЕТРОВ"));
    EXPECT_EQ(form().loginPage()->fileEdit()->text(), QStringLiteral("/нет/такого.xlsx"));
    EXPECT_TRUE(form().loginPage()->keepDataCheck()->isChecked());
}

TEST_F(FirstPage, LoginIsUpperCasedAndPasswordMasked) {
    start();
    form().loginPage()->loginEdit()->clear();
    TypeText(form().loginPage()->loginEdit(), QStringLiteral("admin петров"));
    // Lower-case Latin and Cyrillic come out upper-cased in the login field, so the check covers
    // the edit's own case conversion, not only ASCII.
    EXPECT_EQ(form().loginPage()->loginEdit()->text(), QStringLiteral("ADMIN ПЕТРОВ"));
    QTest::keyClicks(form().loginPage()->passwordEdit(), QStringLiteral("abc"));
    EXPECT_EQ(form().loginPage()->passwordEdit()->text(), QStringLiteral("abc"));
    // The password keeps its real text, while `displayText()` shows one asterisk per character:
    // three for "abc".
    EXPECT_EQ(form().loginPage()->passwordEdit()->displayText(), QStringLiteral("***"));
}

// Each failure shows its message, leaves the wizard on page 1 and stores no
// login.
struct FailureCase {
    const char* label;
    // Runs before `start()`, so any setting or database change it makes is in place when the form
    // starts and when Next is pressed.
    std::function<QString(FirstPage*)> arrange;  // returns the file field's text
    const char* message;
    // Whether the connection is open after the failure: false for the file checks and an
    // unreachable database, true once the user checks have queried it.
    bool statementRan;
    // The cause the operator can quote, under the message: a part of it, or
    // "*" for any; none when null.
    const char* cause = nullptr;
};

class FirstPageFailures : public FirstPage, public testing::WithParamInterface<FailureCase> {
public:
    // A one-card sheet that passes the file checks, so the failure comes from the user or rights
    // checks that follow.
    QString validSheet() { return writeSheet(QStringLiteral("in.xlsx"), {test::Card(1)}); }
};

TEST_P(FirstPageFailures, ShowsItsMessageAndStays) {
    const FailureCase& c = GetParam();
    const QString file = c.arrange(this);
    // Read after `arrange`, so the unknown_user case compares against the name it just stored.
    const QVariant lastLogin = ReadSetting("COMMON", "LAST_LOGIN");
    start();
    ModalScript script;
    script.press(QStringLiteral("OK"));
    pressNext(file, kPassword);

    ASSERT_EQ(script.seen().size(), 1);
    EXPECT_EQ(script.seen()[0].title, QStringLiteral("Ошибка"));
    const QString text = script.seen()[0].text;
    // Without a cause the text must equal the message. With one, it must be the message, a blank
    // line and more text. Example, database_error: it must start with the message plus "\n\n" and
    // contain "нет.db".
    if (!c.cause) {
        EXPECT_EQ(text, QString::fromUtf8(c.message));
    } else {
        const QString head = QString::fromUtf8(c.message) + QStringLiteral("\n\n");
        EXPECT_TRUE(text.startsWith(head) && text.size() > head.size()) << text.toStdString();
        if (QByteArray(c.cause) != "*") {
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.cause))) << text.toStdString();
        }
    }
    EXPECT_TRUE(script.unexpected().isEmpty());
    EXPECT_TRUE(onPage("P1"));
    // A failed Next never stores the login; LAST_LOGIN keeps whatever `arrange` left, or stays
    // absent.
    EXPECT_EQ(ReadSetting("COMMON", "LAST_LOGIN"), lastLogin);
    EXPECT_EQ(dataModule().connection.isOpen(), c.statementRan);
}

// Cases are listed in the order the checks run: four file checks and the database-file case fail
// before any statement, then the user and rights checks query the database.
INSTANTIATE_TEST_SUITE_P(
    All, FirstPageFailures,
    testing::Values(
        FailureCase{"empty_field", [](FirstPage*) { return QString(); }, "Входной файл не найден!",
                    false},
        FailureCase{"missing_file",
                    [](FirstPage* t) { return t->path(QStringLiteral("нет.xlsx")); },
                    "Входной файл не найден!", false},
        FailureCase{"folder",
                    [](FirstPage* t) {
                        // A folder whose name ends in .xlsx must be rejected like a missing file.
                        QDir().mkpath(t->path(QStringLiteral("папка.xlsx")));
                        return t->path(QStringLiteral("папка.xlsx"));
                    },
                    "Входной файл не найден!", false},
        FailureCase{"not_a_workbook",
                    [](FirstPage* t) {
                        // A text file with a workbook suffix passes the existence check but fails
                        // to open as a spreadsheet. Any cause text is accepted.
                        QFile f(t->path(QStringLiteral("текст.xlsx")));
                        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                        f.write("Фамилия;Имя\n");
                        return f.fileName();
                    },
                    "Не удалось открыть файл электронной таблицы!", false, "*"},
        FailureCase{"the_database_itself", [](FirstPage* t) { return t->db().sqlitePath(); },
                    "Не удалось открыть файл электронной таблицы!", false, "Это файл базы данных"},
        FailureCase{"unknown_user",
                    [](FirstPage* t) {
                        // A stored login that matches no user; the form shows it in the login
                        // field at start.
                        WriteSetting("COMMON", "LAST_LOGIN", QStringLiteral("НИКТО"));
                        return static_cast<FirstPageFailures*>(t)->validSheet();
                    },
                    "Неверное системное имя пользователя!", true},
        FailureCase{"no_login_right",
                    [](FirstPage* t) {
                        // Clears the login right for every user, so whichever user logs in is
                        // refused.
                        t->db().exec(QStringLiteral("UPDATE USERS SET rLogin = FALSE"));
                        return static_cast<FirstPageFailures*>(t)->validSheet();
                    },
                    "Вы не обладаете правом входа в систему. За разъяснениями вы можете "
                    "обратиться к администратору системы.",
                    true},
        FailureCase{"no_import_right",
                    [](FirstPage* t) {
                        t->db().exec(QStringLiteral("UPDATE USERS SET rImport = FALSE"));
                        return static_cast<FirstPageFailures*>(t)->validSheet();
                    },
                    "Вы не обладаете правом на импорт данных. За разъяснениями вы можете "
                    "обратиться к администратору системы.",
                    true},
        FailureCase{"database_error",
                    [](FirstPage* t) {
                        // Points the connection at a database file that does not exist. The cause
                        // under the message must name that file, and the connection stays closed.
                        WriteSetting("CONNECTION", "CONNECTION_STRING",
                                     QStringLiteral("Provider=SQLite;Data Source=") +
                                         t->path(QStringLiteral("нет.db")));
                        return static_cast<FirstPageFailures*>(t)->validSheet();
                    },
                    "Ошибка при обращении к базе данных!", false, "нет.db"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

TEST_F(FirstPage, WrongPasswordThenRight) {
    const QString file = writeSheet(QStringLiteral("in.xlsx"), {test::Card(1)});
    start();
    // Item 3 is unticked before any login. After a successful login every item is ticked again, so
    // reaching the field page resets the list.
    form().fieldsPage()->fieldList()->item(3)->setCheckState(Qt::Unchecked);

    ModalScript script;
    script.press(QStringLiteral("OK"));
    pressNext(file, QStringLiteral("неверно"));
    ASSERT_EQ(script.seenTexts(), QStringList{QStringLiteral("Введенный пароль неверен!")});
    EXPECT_TRUE(onPage("P1"));
    // After the wrong password, focus goes back to the password field with its whole text
    // selected, so the next typing replaces it.
    EXPECT_EQ(form().focusWidget(), form().loginPage()->passwordEdit());
    EXPECT_EQ(form().loginPage()->passwordEdit()->selectedText(), QStringLiteral("неверно"));
    // The failed attempt is journalled at once, with the password masked.
    EXPECT_EQ(journal(),
              QStringList{QStringLiteral(
                  "Неудачная попытка входа в систему.|Система|Неверный пароль: ********")});

    // The same script serves the second Next. With the right password no further dialog may
    // appear.
    pressNext(file, kPassword);
    EXPECT_TRUE(script.unexpected().isEmpty());
    EXPECT_TRUE(onPage("P11"));
    EXPECT_EQ(ReadSetting("COMMON", "LAST_LOGIN").toString(), QStringLiteral("ADMIN"));
    for (int i = 0; i < form().fieldsPage()->fieldList()->count(); ++i)
        EXPECT_EQ(form().fieldsPage()->fieldList()->item(i)->checkState(), Qt::Checked) << i;
    // Still only the failed attempt's row: the successful login is not journalled until the import
    // starts.
    EXPECT_EQ(journal().size(), 1) << "the login itself is journalled when the import starts";
}

TEST_F(FirstPage, FindPutsTheChosenFileIntoTheField) {
    const QString file = writeSheet(QStringLiteral("выбор.xlsx"), {test::Card(1)});
    start();
    form().loginPage()->fileEdit()->setText(path(QStringLiteral("было.xlsx")));

    ModalScript script;
    QString shownFolder;
    QStringList buttons;
    // The first dialog records the folder it opened in and its button texts, then is cancelled.
    // The second handler serves the next click.
    script.then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        shownFolder = dialog->directory().absolutePath();
        for (const QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
        dialog->reject();
    });
    script.then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        ChooseFile(dialog, file);
    });
    form().loginPage()->browseButton()->click();
    EXPECT_EQ(form().loginPage()->fileEdit()->text(), path(QStringLiteral("было.xlsx")))
        << "cancel keeps it";
    // The field points at a file that does not exist, yet the dialog opens in that file's folder,
    // the test's temporary directory.
    EXPECT_EQ(shownFolder, QDir(dir_.path()).absolutePath());
    EXPECT_TRUE(buttons.contains(QStringLiteral("Отмена")))
        << "Qt's own texts in Russian: " << buttons.join(u',').toStdString();
    form().loginPage()->browseButton()->click();
    // The chosen file is shown with the platform's native separators.
    EXPECT_EQ(form().loginPage()->fileEdit()->text(), QDir::toNativeSeparators(file));
    // Both queued handlers were used, one per browse click.
    EXPECT_EQ(script.pending(), 0);
    for (const SeenDialog& d : script.unexpected()) ADD_FAILURE() << d.text.toStdString();
}

// The operator types the start of a name (the completion list opens) and
// presses Enter: the dialog is gone and nothing is left to take the keys.
TEST_F(FirstPage, NameTypedIntoTheFileDialogAndEnterLeaveNoPopup) {
    // Latin names: the test types them key by key.
    const QString file = writeSheet(QStringLiteral("staff.xlsx"), {test::Card(1)});
    // A second name with the same start, so typing "sta" gives the completion list more than one
    // candidate.
    writeSheet(QStringLiteral("staff-2.xlsx"), {test::Card(2)});
    start();
    form().loginPage()->fileEdit()->setText(path(QStringLiteral("было.xlsx")));
    ModalScript script;
    bool completionShown = false;
    script.then([&](QWidget* w) {
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->clear();
        // Waits 300 ms so the folder listing is in place before typing; otherwise no completion
        // could appear.
        QTest::qWait(300);  // the folder is listed
        QTest::keyClicks(name, QStringLiteral("sta"));
        // Waits up to 2000 ms for any popup to become active and records whether one did.
        completionShown = QTest::qWaitFor([] { return QApplication::activePopupWidget(); }, 2000);
        QTest::keyClicks(name, QStringLiteral("ff.xlsx"));
        QTest::keyClick(name, Qt::Key_Return);
        // A completion list left open takes the Enter for itself.
        if (w->isVisible()) QTest::keyClick(name, Qt::Key_Return);
    });
    form().loginPage()->browseButton()->click();
    EXPECT_TRUE(completionShown) << "the completion list came up while typing";
    EXPECT_EQ(form().loginPage()->fileEdit()->text(), QDir::toNativeSeparators(file));
    // Gives a lingering completion popup time to show before checking that none is active.
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(script.unexpected().isEmpty());
}

// Enter in the file field triggers Next, which fails on the missing file and is dismissed with OK.
// Escape in the login field raises the close question, answered No, so the window stays up.
TEST_F(FirstPage, EnterPressesNextAndEscapePressesClose) {
    start();
    form().loginPage()->fileEdit()->setText(path(QStringLiteral("нет.xlsx")));
    ModalScript script;
    script.press(QStringLiteral("OK")).press(QStringLiteral("No"));
    QTest::keyClick(form().loginPage()->fileEdit(), Qt::Key_Return);
    QTest::keyClick(form().loginPage()->loginEdit(), Qt::Key_Escape);
    EXPECT_EQ(script.seenTexts(),
              (QStringList{QStringLiteral("Входной файл не найден!"),
                           QStringLiteral("Вы действительно хотите закрыть программу?")}));
    EXPECT_TRUE(form().isVisible());
}

}  // namespace
}  // namespace wiztest
