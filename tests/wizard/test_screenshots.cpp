// Pictures of every page and of the dialogs, for looking at the window as
// the operator sees it. Runs only when SI_SCREENSHOT_DIR names a folder;
// under Xvfb (QT_QPA_PLATFORM=xcb) the pictures come from the X screen.

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "modal_script.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard/progress_page.h"
#include "wizard/report_page.h"
#include "wizard_fixture.h"

namespace wiztest {
namespace {

void Save(QWidget* w, const QString& name) {
    const QString folder = qEnvironmentVariable("SI_SCREENSHOT_DIR");
    QCoreApplication::processEvents();
    QPixmap picture;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // From the screen, with the window manager's frame and title.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        QTest::qWait(150);
        const QRect frame = w->frameGeometry();
        picture = w->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    } else {
        picture = w->grab();
    }
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

// Takes the picture of the dialog, then answers it.
ModalScript::Action Shoot(const QString& name, const QString& button) {
    return [name, button](QWidget* dialog) {
        Save(dialog, name);
        PressButton(dialog, button);
    };
}

class Screenshots : public WizardTest {};

TEST_F(Screenshots, EveryPage) {
    if (qEnvironmentVariableIsEmpty("SI_SCREENSHOT_DIR")) GTEST_SKIP() << "SI_SCREENSHOT_DIR";
    useDatabase(test::Engine::SQLite);
    QList<test::SheetRow> rows;
    for (int i = 1; i <= 400; ++i) {
        test::SheetRow row = test::Card(i);
        if (i % 7 == 0) row[8] = QStringLiteral("7100000000001");  // too long: a remark
        rows << row;
    }
    rows << test::Card(3);  // a duplicate for the question
    const QString file = writeSheet(QStringLiteral("сотрудники.xlsx"), rows);
    start();

    form().loginPage()->fileEdit()->setText(file);
    form().loginPage()->passwordEdit()->setText(kPassword);
    Save(&form(), QStringLiteral("1-login"));

    // Qt's own texts: the file dialog and a context menu.
    ModalScript script;
    script.then([](QWidget* dialog) {
        QTest::qWait(500);  // the folder is listed
        Save(dialog, QStringLiteral("8-open-dialog"));
        PressButton(dialog, QStringLiteral("Отмена"));
    });
    form().loginPage()->browseButton()->click();
    {
        std::unique_ptr<QMenu> menu(form().loginPage()->fileEdit()->createStandardContextMenu());
        menu->popup(form().loginPage()->fileEdit()->mapToGlobal(QPoint(20, 10)));
        QTest::qWait(200);
        Save(menu.get(), QStringLiteral("9-context-menu"));
    }

    script.then(Shoot(QStringLiteral("5-error"), QStringLiteral("OK")));
    form().loginPage()->fileEdit()->setText(path(QStringLiteral("нет.xlsx")));
    form().loginPage()->nextButton()->click();
    form().loginPage()->fileEdit()->setText(file);
    form().loginPage()->nextButton()->click();
    Save(&form(), QStringLiteral("2-fields"));

    bool shot = false;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (shot || form().runState().counters.rowsRead < 150) return;
        shot = true;
        Save(&form(), QStringLiteral("3-progress"));
        // The notice the run shows while another program holds the database.
        form().progressPage()->showDatabaseWaiting(true);
        Save(&form(), QStringLiteral("3b-database-busy"));
        form().progressPage()->showDatabaseWaiting(false);
    });
    during.start();
    script.then(Shoot(QStringLiteral("6-overwrite"), QStringLiteral("Нет")));
    form().fieldsPage()->nextButton()->click();
    during.stop();
    Save(&form(), QStringLiteral("4-report"));
    script.then([](QWidget* dialog) {
        QTest::qWait(500);
        Save(dialog, QStringLiteral("10-save-dialog"));
        PressButton(dialog, QStringLiteral("Отмена"));
    });
    form().reportPage()->saveButton()->click();

    script.then(Shoot(QStringLiteral("7-confirm"), QStringLiteral("No")));
    form().close();
    EXPECT_TRUE(script.unexpected().isEmpty());
}

}  // namespace
}  // namespace wiztest
