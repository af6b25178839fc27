#include "wizard/sql_wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace wizard {

namespace {
// Whether the cursor on the override stack is ours.
bool gWaiting = false;
}  // namespace

void BeginSqlWait() {
    if (gWaiting) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    gWaiting = true;
}

void EndSqlWait() {
    if (!gWaiting) return;
    QGuiApplication::restoreOverrideCursor();
    gWaiting = false;
}

}  // namespace wizard
