// Closing the window on each page: the question, the settings stored and
// the journal rows that follow.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "modal_script.h"
#include "qt_print.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard/report_page.h"
#include "wizard_fixture.h"

namespace wiztest {
namespace {

// Which page `reach()` stops on before the close button is pressed: the login page, the field page
// after login, or the report page after a finished import.
enum class Page { First, Fields, Report };

// One row of the close table: the page, the state the keep-data box is given, the button text
// pressed on the close question, whether the window must be gone afterwards, and the whole journal
// expected afterwards, compared row for row.
struct CloseCase {
    const char* label;
    Page page;
    bool keepData;
    const char* answer;
    bool closes;
    QStringList journal;
};

// The journal row for the login. Only the report-page cases expect it, because there
// `pressStart()` has run the import.
const QString kLogin = QStringLiteral("Вход в систему.|SheetIntake");
const QString kLogout =
    QStringLiteral("Выход из системы.|Система|Причина: Закрытие программы SheetIntake.");

// Each case runs against a fresh SQLite database, so the settings and journal it reads start
// empty.
class Closing : public WizardTest, public testing::WithParamInterface<CloseCase> {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        useDatabase(test::Engine::SQLite);
    }

    // Reaches the page; returns its close button.
    QPushButton* reach(Page page) {
        const QString file = writeSheet(QStringLiteral("in.xlsx"), {test::Card(1)});
        // On the login page no login happens, so the file field gets a path to no file. Only that
        // text has to be stored on a confirmed close.
        if (page == Page::First) {
            form().loginPage()->fileEdit()->setText(QStringLiteral("/нет/такого файла.xlsx"));
            return form().loginPage()->closeButton();
        }
        // After `passFirstPage()` the wizard is on the field page and the connection is open, but
        // no journal row has been written yet.
        passFirstPage(file);
        if (page == Page::Fields) return form().fieldsPage()->closeButton();
        // A script with no queued presses: any dialog the import raises ends up in `unexpected()`.
        ModalScript none;
        pressStart();
        EXPECT_TRUE(none.unexpected().isEmpty());
        return form().reportPage()->closeButton();
    }
};

TEST_P(Closing, AsksStoresAndJournals) {
    const CloseCase& c = GetParam();
    start();
    QPushButton* close = reach(c.page);
    // Set after `reach()`, so the stored KeepData reflects this value whatever the login step did
    // with the box.
    form().loginPage()->keepDataCheck()->setChecked(c.keepData);
    // Read before the click so the stored FileName can be compared with what the field held at
    // close time.
    const QString fileField = form().loginPage()->fileEdit()->text();

    ModalScript script;
    script.press(QString::fromUtf8(c.answer));
    close->click();

    EXPECT_EQ(script.seenTexts(),
              QStringList{QStringLiteral("Вы действительно хотите закрыть программу?")});
    EXPECT_TRUE(script.unexpected().isEmpty());
    // `isVisible()` stays true only when No was pressed.
    EXPECT_EQ(form().isVisible(), !c.closes);
    // A confirmed close stores the file field's text, and KeepData as "1" when checked or an empty
    // string when not. With No, neither key exists.
    if (c.closes) {
        EXPECT_EQ(ReadSetting("SheetIntake", "FileName").toString(), fileField);
        EXPECT_EQ(ReadSetting("SheetIntake", "KeepData").toString(),
                  c.keepData ? QStringLiteral("1") : QString());
    } else {
        EXPECT_FALSE(ReadSetting("SheetIntake", "FileName").isValid());
        EXPECT_FALSE(ReadSetting("SheetIntake", "KeepData").isValid());
    }
    // Example, report_yes: the import journals kLogin and the close adds kLogout. fields_yes gets
    // only kLogout, and first_yes gets nothing because no one logged in.
    EXPECT_EQ(journal(), c.journal);
}

INSTANTIATE_TEST_SUITE_P(
    All, Closing,
    testing::Values(CloseCase{"first_yes", Page::First, true, "Yes", true, {}},
                    CloseCase{"first_no", Page::First, true, "No", false, {}},
                    CloseCase{"fields_yes", Page::Fields, false, "Yes", true, {kLogout}},
                    CloseCase{"fields_no", Page::Fields, false, "No", false, {}},
                    CloseCase{"report_yes", Page::Report, true, "Yes", true, {kLogin, kLogout}},
                    CloseCase{"report_no", Page::Report, false, "No", false, {kLogin}}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.label); });

class ClosingJournal : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        useDatabase(test::Engine::SQLite);
    }
};

// A journal that cannot be written shows its notice, and the close goes on.
TEST_F(ClosingJournal, FailureNoticeThenTheWindowCloses) {
    start();
    passFirstPage(writeSheet(QStringLiteral("in.xlsx"), {test::Card(1)}));
    // Dropping both journal tables makes the logout row on close fail to be written.
    db().exec(QStringLiteral("DROP TABLE EventDetail"));
    db().exec(QStringLiteral("DROP TABLE Event"));

    ModalScript script;
    // The first dialog is the close question, answered Yes. The second is the journal's failure
    // notice, dismissed with OK.
    script.press(QStringLiteral("Yes")).press(QStringLiteral("OK"));
    // Closes through the window itself rather than a page's close button, and still reaches the
    // same question.
    form().close();

    ASSERT_EQ(script.seen().size(), 2);
    EXPECT_EQ(script.seen()[1].title, QStringLiteral("Журнал событий"));
    EXPECT_TRUE(script.seen()[1].text.startsWith(
        QStringLiteral("Невозможно записать событие: Выход из системы.\n")))
        << script.seen()[1].text.toStdString();
    // The failed journal write does not stop the close: the window hides and FileName is still
    // stored.
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(ReadSetting("SheetIntake", "FileName").toString(),
              form().loginPage()->fileEdit()->text());
}

}  // namespace
}  // namespace wiztest
