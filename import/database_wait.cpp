/*
 * Keeps one locked-database wait: the first keepWaiting starts the timer, the host is told once a
 * second has passed, events are pumped when 100 ms have gone since the last pump, and Stop or the
 * timeout ends it; over resets everything for the next wait.
 */
#include "import/database_wait.h"

#include "import/import_host.h"

namespace import {

namespace {

// A short lock is nothing to tell; a longer one is told at once.
constexpr qint64 kNoticeAfterMs = 1000;
constexpr qint64 kPumpEveryMs = 100;

}  // namespace

DatabaseWait::DatabaseWait(ImportHost& host, int timeoutSec)
    : host_(host), timeoutSec_(timeoutSec) {}

DatabaseWait::~DatabaseWait() {
    over();
}

bool DatabaseWait::keepWaiting() {
    if (!timer_.isValid()) {
        timer_.start();
        lastPumpMs_ = 0;
    }
    const qint64 elapsed = timer_.elapsed();
    if (!shown_ && elapsed >= kNoticeAfterMs) {
        shown_ = true;
        host_.databaseWaiting(true);
    }
    if (elapsed - lastPumpMs_ >= kPumpEveryMs) {
        lastPumpMs_ = elapsed;
        host_.processEvents();
    }
    if (host_.stopRequested()) {
        stopped_ = true;
        return false;
    }
    // The limit is checked in milliseconds: a 30 s timeout ends the wait once 30000 ms have
    // elapsed.
    if (timeoutSec_ > 0 && elapsed >= qint64(timeoutSec_) * 1000) {
        timedOut_ = true;
        return false;
    }
    return true;
}

void DatabaseWait::over() {
    timer_.invalidate();
    stopped_ = false;
    timedOut_ = false;
    // A wait under a second was never shown, so the host hears no end of it.
    if (!shown_) return;
    shown_ = false;
    host_.databaseWaiting(false);
}

}  // namespace import
