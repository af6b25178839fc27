// Next of page 1 and the start button of the field page stand on one spot:
// a double-click on Next must log in and stop on the field page, never start
// the one-way import.

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>

#include "modal_script.h"
#include "qt_print.h"
#include "wizard/click_guard.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard_fixture.h"

namespace wiztest {
namespace {

class DoubleClick : public WizardTest {};

TEST_F(DoubleClick, OnNextStopsOnTheFieldPage) {
    useDatabase(test::Engine::SQLite);
    const QString file = writeSheet(QStringLiteral("in.xlsx"), {test::Card(1), test::Card(2)});
    start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    form().loginPage()->fileEdit()->setText(file);
    form().loginPage()->passwordEdit()->setText(kPassword);
    const QPoint spot = form().loginPage()->nextButton()->mapTo(
        &form(), form().loginPage()->nextButton()->rect().center());

    // Through the window, as the mouse does: the second click goes to
    // whatever button is on the spot by then.
    ModalScript script;
    QWindow* window = form().windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, spot);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, spot);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, spot);
    ASSERT_TRUE(onPage("P11"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PERSON")).toInt(), 0);
    EXPECT_TRUE(form().fieldsPage()->nextButton()->geometry().contains(
        form().fieldsPage()->nextButton()->parentWidget()->mapFrom(&form(), spot)))
        << "the start button stands on the spot";

    // A click a moment later is the operator's own: the import runs.
    QTest::qWait(wizard::ClickGuard::kQuietMs + 50);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, spot);
    EXPECT_TRUE(onPage("P3"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PERSON")).toInt(), 2);
    EXPECT_TRUE(script.unexpected().isEmpty());
}

}  // namespace
}  // namespace wiztest
