// The data module's hooks on the connection: the SQL-wait cursor around
// statements and the login prompt when the settings ask for it.

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "modal_script.h"
#include "qt_print.h"
#include "wizard/login_page.h"
#include "wizard_fixture.h"

namespace wiztest {
namespace {

class DataModule : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        useDatabase(test::Engine::SQLite);
    }
};

// `beforeExecute()` and `afterExecute()` are called directly here, outside any statement, to watch
// the override cursor they manage.
TEST_F(DataModule, SqlWaitCursorAroundEveryStatement) {
    start();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    dataModule().connection.beforeExecute();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Two befores and one after: if the hooks counted nesting, one restore would still be owed.
    // The cursor is still set right after `afterExecute()`.
    dataModule().connection.beforeExecute();
    dataModule().connection.afterExecute();
    // Back once the program takes events again, whatever the nesting.
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    // Once events are processed, the override is gone even though `beforeExecute()` ran twice. A
    // single restore clears it.
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no nesting count";

    // A real statement (the login check) leaves the default cursor behind.
    passFirstPage(writeSheet(QStringLiteral("in.xlsx"), {test::Card(1)}));
    // After the login check's own statements and an event pass, no wait cursor is left over.
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// `accept` chooses OK or Cancel in the database login dialog. `page` is where the wizard must end,
// and `messages` lists the dialog texts expected after that login dialog.
struct PromptCase {
    const char* label;
    bool accept;
    const char* page;
    QStringList messages;
};

class DataModulePrompt : public DataModule, public testing::WithParamInterface<PromptCase> {};

TEST_P(DataModulePrompt, AsksForUserAndPasswordWhenTheConnectionOpens) {
    const PromptCase& c = GetParam();
    // Written before `start()`: with CONNECTION_PROMPT set to "1", opening the connection first
    // shows a user and password dialog.
    WriteSetting("CONNECTION", "CONNECTION_PROMPT", QStringLiteral("1"));
    start();
    const QString file = writeSheet(QStringLiteral("in.xlsx"), {test::Card(1)});

    ModalScript script;
    // The first dialog Next raises must be the database login. The lambda checks its names and
    // masked password field, fills the user and presses the chosen button.
    script.then([&](QWidget* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("dlgDatabaseLogin"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Вход в базу данных"));
        auto* user = w->findChild<QLineEdit*>(QStringLiteral("edUser"));
        auto* password = w->findChild<QLineEdit*>(QStringLiteral("edPassword"));
        // ASSERT inside the lambda only leaves the lambda; the outer test goes on and fails on its
        // later checks.
        ASSERT_TRUE(user && password);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        user->setText(QStringLiteral("admin"));
        PressButton(w, c.accept ? QStringLiteral("OK") : QStringLiteral("Отмена"));
    });
    // An OK press is queued only when an error message is expected, that is, in the cancelled
    // case.
    if (!c.messages.isEmpty()) script.press(QStringLiteral("OK"));
    pressNext(file, kPassword);

    // The login dialog plus one dialog per expected message. The first seen text is dropped before
    // comparing the rest.
    EXPECT_EQ(script.seen().size(), 1 + c.messages.size());
    QStringList messages = script.seenTexts();
    messages.removeFirst();
    EXPECT_EQ(messages, c.messages);
    EXPECT_TRUE(script.unexpected().isEmpty());
    // Accepting reaches the field page. Cancelling leaves page 1 with the "connection cancelled"
    // error shown.
    EXPECT_TRUE(onPage(c.page));
}

INSTANTIATE_TEST_SUITE_P(
    All, DataModulePrompt,
    testing::Values(PromptCase{"accepted", true, "P11", {}},
                    PromptCase{"cancelled",
                               false,
                               "P1",
                               {QStringLiteral("Ошибка при обращении к базе данных!\n\n"
                                               "Подключение к базе данных отменено.")}}),
    [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace wiztest
