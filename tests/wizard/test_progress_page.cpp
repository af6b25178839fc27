// The progress page keeps its layout while the counts change: relaying the
// page (and its word-wrapped header) for every new value cost more than the
// rows themselves.

#include <QEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include "qt_print.h"
#include "wizard/progress_page.h"
#include "wizard_fixture.h"

namespace wiztest {
namespace {

// Counts the LayoutRequest events that reach the object it filters. It returns the base result, so
// the event still reaches the page.
class LayoutRequests : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return QObject::eventFilter(watched, event);
    }
};

class ProgressPageLayout : public WizardTest {};

// The values step from one digit to seven, so any label sized by its text would ask for a new
// layout. The filter goes in only after the first layout and a 50 ms wait, so that first layout
// isn't counted.
TEST_F(ProgressPageLayout, NewCountsAndTheBusyNoticeLayNothingOutAgain) {
    useDatabase(test::Engine::SQLite);
    start();
    wizard::ProgressPage& page = *form().progressPage();
    form().pages()->setCurrentWidget(&page);
    QTest::qWait(50);
    const QRect header = page.statusLabel()->geometry();
    LayoutRequests requests;
    page.installEventFilter(&requests);

    import::CardCounters counts;
    for (int n : {1, 9, 10, 999, 1000, 65535, 1048575}) {
        counts.rowsRead = counts.cardsAdded = counts.institutionsAdded = n;
        page.showCounters(counts);
        page.showRemarkCount(n);
        // The third value scales n into the bar's whole range; at n = 1048575 it equals kWhole.
        page.showProgress({n, 1048575, n * import::RunProgress::kWhole / 1048575});
        page.showDatabaseWaiting(n % 2 == 1);
        // Delivers any posted layout request before the next values are set, so the filter sees
        // it.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(page.statusLabel()->geometry(), header);
    EXPECT_EQ(page.rowsReadLabel()->text(), QStringLiteral("1048575"));
    EXPECT_GE(page.rowsReadLabel()->width(), page.rowsReadLabel()->sizeHint().width())
        << "the value fits";
}

}  // namespace
}  // namespace wiztest
