#include "wizard/sql_wait_cursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace wizard {

namespace {

// Whether the cursor on the override stack is ours.
bool gWaiting = false;
// A statement has ended and none has begun since.
bool gRestoreWanted = false;
// The restore is queued for when the program next takes events.
bool gRestoreQueued = false;

void RestoreNow() {
    gRestoreQueued = false;
    if (!gRestoreWanted || !gWaiting) return;
    QGuiApplication::restoreOverrideCursor();
    gWaiting = false;
    gRestoreWanted = false;
}

}  // namespace

void BeginSqlWait() {
    gRestoreWanted = false;
    if (gWaiting) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    gWaiting = true;
}

// The cursor comes back when the program next takes events, not after each
// statement: a row's dozen statements would otherwise each change the
// cursor of every window, and under X that is a round of traffic apiece.
void EndSqlWait() {
    if (!gWaiting) return;
    gRestoreWanted = true;
    if (gRestoreQueued) return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        RestoreNow();
        return;
    }
    gRestoreQueued = true;
    QTimer::singleShot(0, application, &RestoreNow);
}

}  // namespace wizard
