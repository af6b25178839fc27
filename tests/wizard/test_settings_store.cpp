// A settings store that cannot be written costs the operator one warning:
// the login goes on to the field page and the window still closes.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "modal_script.h"
#include "qt_print.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard_fixture.h"

namespace wiztest {
namespace {

class UnwritableSettings : public WizardTest {
protected:
    void TearDown() override {
        QDir(SettingsFile()).removeRecursively();
        WizardTest::TearDown();
    }
};

TEST_F(UnwritableSettings, WarnOnceThenGoOnAndClose) {
    useDatabase(test::Engine::SQLite);
    const QString file = writeSheet(QStringLiteral("in.xlsx"), {test::Card(1)});
    start();
    // The connection has been read; now the store cannot take a value (a
    // folder where the file was).
    ASSERT_TRUE(QFile::remove(SettingsFile()));
    ASSERT_TRUE(QDir().mkpath(SettingsFile()));

    ModalScript script;
    script.press(QStringLiteral("OK"));
    pressNext(file, kPassword);
    EXPECT_TRUE(onPage("P11"));
    ASSERT_EQ(script.seen().size(), 1);
    EXPECT_EQ(script.seen()[0].title, QStringLiteral("Предупреждение"));
    EXPECT_TRUE(script.seen()[0].text.startsWith(
        QStringLiteral("Не удалось записать настройку COMMON/LAST_LOGIN в ")))
        << script.seen()[0].text.toStdString();

    // Closing writes the file name and the keep-data box: no more warnings.
    script.press(QStringLiteral("Yes"));
    form().fieldsPage()->closeButton()->click();
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(script.seen().size(), 2);
    EXPECT_TRUE(script.unexpected().isEmpty()) << script.unexpected().first().text.toStdString();
}

}  // namespace
}  // namespace wiztest
