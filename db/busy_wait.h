#pragma once

// Waiting for a SQLite database that another program holds locked. Left to
// itself the engine sleeps silently up to the busy timeout; while a BusyWait
// lives it asks the caller every few hundredths of a second instead, so the
// caller can tell the operator, keep its window alive and give up on Stop.

#include <functional>

struct sqlite3;

namespace db {

class Connection;

class BusyWait {
public:
    // keepWaiting() is asked while the lock is held by another: true waits
    // on, false gives up (the statement then fails as locked). Does nothing
    // on other engines.
    BusyWait(Connection& connection, std::function<bool()> keepWaiting);
    // The connection's own busy timeout again.
    ~BusyWait();
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

    bool keepWaiting();

private:
    Connection& connection_;
    std::function<bool()> keepWaiting_;
    sqlite3* handle_ = nullptr;
};

}  // namespace db
