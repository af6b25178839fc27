/*
 * Installs a SQLite busy handler that asks the caller's callback between short sleeps. On
 * destruction it hands waiting back to the engine's busy timeout, which is taken from the command
 * timeout.
 */
#include "db/busy_wait.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <limits>

#include "db/connection.h"
#include "db/sqlite_statements.h"

namespace db {

namespace {

// A short sleep keeps the wait responsive to Stop and the window alive.
constexpr int kSleepMs = 20;

// Returning 0 ends the wait and the statement fails as busy. An exception must not cross into the
// C engine, so it ends the wait as well.
extern "C" int OnBusy(void* wait, int) {
    try {
        if (!static_cast<BusyWait*>(wait)->keepWaiting()) return 0;
    } catch (...) {
        return 0;
    }
    sqlite3_sleep(kSleepMs);
    return 1;
}

}  // namespace

BusyWait::BusyWait(Connection& connection, std::function<bool()> keepWaiting)
    : connection_(connection), keepWaiting_(std::move(keepWaiting)) {
    if (connection_.engine() != Engine::SQLite) return;
    handle_ = sqlite::HandleOf(connection_.database().driver()->handle());
    if (handle_) sqlite3_busy_handler(handle_, OnBusy, this);
}

BusyWait::~BusyWait() {
    if (!handle_ || !connection_.isOpen()) return;
    // A reopened connection has a new handle that already got its timeout when it was opened.
    if (sqlite::HandleOf(connection_.database().driver()->handle()) != handle_) return;
    const qint64 ms = qint64(qMax(0, connection_.options().commandTimeoutSec)) * 1000;
    // The command timeout in milliseconds, clamped to int. Zero or a negative setting gives no
    // wait.
    sqlite3_busy_timeout(handle_, int(qMin<qint64>(ms, std::numeric_limits<int>::max())));
}

bool BusyWait::keepWaiting() {
    return keepWaiting_ && keepWaiting_();
}

}  // namespace db
