#pragma once

// What the statement layer keeps for one open connection; dropped when the
// connection closes.

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

#include "db/columns.h"
#include "db/driver_statements.h"
#include "db/sqlite_statements.h"

namespace db {

class Connection;

struct ConnectionCache {
    // Prepared statements by text (SQLite only; null for other engines).
    std::unique_ptr<sqlite::StatementCache> statements;
    // Prepared statements by text (PostgreSQL only; null for other engines).
    std::unique_ptr<DriverStatements> driverStatements;
    // The columns of "SELECT * FROM <table>" by statement text, while a run
    // keeps them (TableColumnsKept); otherwise each row set asks the table,
    // so that a column another program adds is seen.
    std::optional<QHash<QString, std::shared_ptr<const Columns>>> tableColumns;
    // Held weakly by row sets still being read: once it is gone, the
    // connection they ran on has closed and their driver results are void.
    std::shared_ptr<const bool> open = std::make_shared<const bool>(true);
};

// Keeps the columns of whole-table row sets for the life of the object (one
// import run) instead of asking the table at every open.
class TableColumnsKept {
public:
    explicit TableColumnsKept(Connection& connection);
    ~TableColumnsKept();
    TableColumnsKept(const TableColumnsKept&) = delete;
    TableColumnsKept& operator=(const TableColumnsKept&) = delete;

private:
    Connection& connection_;
};

}  // namespace db
