// The field page: its list, the check-all buttons and item 54.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "modal_script.h"
#include "qt_print.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard_fixture.h"

namespace wiztest {
namespace {

class FieldsPage : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        useDatabase(test::Engine::SQLite);
    }
    QListWidget& list() { return *form().fieldsPage()->fieldList(); }
    // Counts items whose state is exactly `Qt::Checked`, walking the whole list.
    int checkedCount() {
        int n = 0;
        for (int i = 0; i < list().count(); ++i) n += list().item(i)->checkState() == Qt::Checked;
        return n;
    }
};

TEST_F(FieldsPage, CheckAllAndUncheckAll) {
    start();
    passFirstPage(writeSheet(QStringLiteral("in.xlsx"), {test::Card(1)}));
    // 55 entries, of which item 54 repeats item 13's text. All are ticked when the page first
    // shows.
    ASSERT_EQ(list().count(), 55);
    EXPECT_EQ(list().item(54)->text(), QStringLiteral("Вид образования"));
    EXPECT_EQ(list().item(13)->text(), QStringLiteral("Вид образования"));
    EXPECT_EQ(checkedCount(), 55);

    form().fieldsPage()->uncheckAllButton()->click();
    EXPECT_EQ(checkedCount(), 0);
    // One item is already ticked before Check all, yet the result is all 55 ticked. The button
    // sets every item rather than toggling each one.
    list().item(7)->setCheckState(Qt::Checked);
    form().fieldsPage()->checkAllButton()->click();
    EXPECT_EQ(checkedCount(), 55);
    EXPECT_EQ(form().fieldsPage()->checkAllButton()->text(), QStringLiteral("Выбрать все"));
    EXPECT_EQ(form().fieldsPage()->uncheckAllButton()->text(), QStringLiteral("Снять выбор"));
    EXPECT_FALSE(form().fieldsPage()->checkAllButton()->icon().isNull());
    EXPECT_FALSE(form().fieldsPage()->uncheckAllButton()->icon().isNull());
}

TEST_F(FieldsPage, EscapeAsksToClose) {
    start();
    passFirstPage(writeSheet(QStringLiteral("in.xlsx"), {test::Card(1)}));
    ModalScript script;
    script.press(QStringLiteral("No"));
    // Escape pressed inside the list reaches the close question. With No, the wizard stays on the
    // field page.
    QTest::keyClick(&list(), Qt::Key_Escape);
    EXPECT_EQ(script.seenTexts(),
              QStringList{QStringLiteral("Вы действительно хотите закрыть программу?")});
    EXPECT_TRUE(onPage("P11"));
}

// Item 54 stands for no column: a run with only it cleared writes exactly
// what a run with every item ticked writes.
TEST(FieldsPageItem54, ClearingItOnlyChangesNothing) {
    // A plain test without the fixture: each run builds its own settings, database and wizard, so
    // the two runs share only the sheet file.
    QTemporaryDir dir;
    test::SheetRow row = test::Card(7);
    // Card 7 gets values in columns 20, 21 and 25, so the written card carries data beyond a bare
    // card.
    row[20] = QStringLiteral("ВО");
    row[21] = QStringLiteral("Московский государственный университет");
    row[25] = QStringLiteral("1999");
    const QString file = dir.filePath(QStringLiteral("in.xlsx"));
    test::WriteImportSheet(file, {row});

    QString dumps[2];
    // Run 0 keeps every item ticked; run 1 clears item 54 only.
    for (int run = 0; run < 2; ++run) {
        // Settings are cleared at the start of every run, so nothing stored by run 0 reaches run
        // 1.
        ClearSettings();
        test::TestDatabase db(test::Engine::SQLite, kPassword);
        WriteSetting("CONNECTION", "CONNECTION_STRING", db.connectionString());
        wizard::Wizard w = wizard::StartUp();
        w.form->loginPage()->fileEdit()->setText(file);
        w.form->loginPage()->passwordEdit()->setText(kPassword);
        // No presses queued: any message during login or import is a failure.
        ModalScript script;
        w.form->loginPage()->nextButton()->click();
        ASSERT_EQ(w.form->pages()->currentWidget(), w.form->fieldsPage());
        if (run == 1) w.form->fieldsPage()->fieldList()->item(54)->setCheckState(Qt::Unchecked);
        w.form->fieldsPage()->nextButton()->click();
        EXPECT_TRUE(script.unexpected().isEmpty());
        // Exactly one card is added in each run before its database is dumped.
        EXPECT_EQ(w.form->runState().counters.cardsAdded, 1);
        // The journal's own rows carry times of their own; compare the card.
        dumps[run] = db.dump();
        w.form.reset();
    }
    // Cleared once more so the settings of run 1 do not leak into later tests.
    ClearSettings();
    EXPECT_EQ(dumps[0], dumps[1]);
}

}  // namespace
}  // namespace wiztest
