#pragma once

#include <QString>

// The run's side of a wait for a database that another program holds
// locked: the operator learns of it once it passes a second, the window stays
// alive, Stop ends it, and it ends by itself at the command timeout.

#include <QElapsedTimer>

namespace import {

class ImportHost;

class DatabaseWait {
public:
    // timeoutSec <= 0 waits without limit.
    DatabaseWait(ImportHost& host, int timeoutSec);
    ~DatabaseWait();
    DatabaseWait(const DatabaseWait&) = delete;
    DatabaseWait& operator=(const DatabaseWait&) = delete;

    // Asked again and again while the database is locked: false once the
    // wait is to end (Stop, or the timeout passed).
    bool keepWaiting();
    // The database answered: a wait shown is over.
    void over();

    bool stopped() const { return stopped_; }
    bool timedOut() const { return timedOut_; }
    int timeoutSec() const { return timeoutSec_; }

private:
    ImportHost& host_;
    int timeoutSec_;
    QElapsedTimer timer_;
    qint64 lastPumpMs_ = 0;
    bool shown_ = false;
    bool stopped_ = false;
    bool timedOut_ = false;
};

// The notice of a run waiting for a locked database.
inline const QString kDatabaseWaiting =
    QStringLiteral("База данных занята другой программой. Импорт ждёт её освобождения...");

}  // namespace import
