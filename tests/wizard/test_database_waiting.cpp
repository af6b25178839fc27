// While the database is locked by another program the run waits; the
// progress page says so, and Stop still answers. The wait itself is the
// core's: here it is played through the host interface as the core drives
// it (a notice after about a second, events pumped every 100 ms, the wait
// abandoned once Stop is confirmed).

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "modal_script.h"
#include "qt_print.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard/progress_page.h"
#include "wizard/report_page.h"
#include "wizard/wizard_import_host.h"
#include "wizard_fixture.h"

namespace wiztest {
namespace {

class DatabaseWaiting : public WizardTest {};

TEST_F(DatabaseWaiting, ProgressPageSaysSoAndStopEndsTheWait) {
    useDatabase(test::Engine::SQLite);
    start();
    wizard::WizardWindow& f = form();
    f.pages()->setCurrentWidget(f.progressPage());
    wizard::WizardImportHost host(*f.loginPage(), *f.fieldsPage(), *f.progressPage(),
                                  *f.reportPage());
    const QString notice = QStringLiteral("База данных занята другой программой, ожидание...");
    EXPECT_EQ(f.progressPage()->databaseWaitingLabel()->text(), QString());
    const QRect stopBefore = f.progressPage()->stopButton()->geometry();

    // The operator presses Stop during the wait and confirms it.
    ModalScript script;
    script.press(QStringLiteral("Yes"));
    QTimer::singleShot(300, f.progressPage()->stopButton(), &QPushButton::click);

    host.databaseWaiting(true);
    EXPECT_EQ(f.progressPage()->databaseWaitingLabel()->text(), notice);
    EXPECT_TRUE(f.progressPage()->databaseWaitingLabel()->isVisible());
    EXPECT_EQ(f.progressPage()->stopButton()->geometry(), stopBefore) << "the notice moves nothing";
    QElapsedTimer waited;
    waited.start();
    while (!host.stopRequested() && waited.elapsed() < 10000) {
        host.processEvents();
        QTest::qSleep(100);
    }
    host.databaseWaiting(false);

    EXPECT_TRUE(host.stopRequested());
    EXPECT_LT(waited.elapsed(), 5000) << "Stop answered during the wait";
    EXPECT_EQ(script.seenTexts(),
              QStringList{QStringLiteral("Прервать процесс наполнения картотеки сотрудников?")});
    EXPECT_EQ(f.progressPage()->databaseWaitingLabel()->text(), QString());
}

}  // namespace
}  // namespace wiztest
