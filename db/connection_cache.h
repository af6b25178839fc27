#pragma once

// What the statement layer keeps for one open connection; dropped when the
// connection closes.

#include <memory>

#include "db/sqlite_statements.h"

namespace db {

struct ConnectionCache {
    // Prepared statements by text (SQLite only; null for other engines).
    std::unique_ptr<sqlite::StatementCache> statements;
    // Held weakly by row sets still being read: once it is gone, the
    // connection they ran on has closed and their driver results are void.
    std::shared_ptr<const bool> open = std::make_shared<const bool>(true);
};

}  // namespace db
