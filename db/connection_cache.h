#pragma once

// What the statement layer keeps for one open connection; dropped when the
// connection closes.

#include <QHash>
#include <QString>
#include <memory>

#include "db/columns.h"
#include "db/sqlite_statements.h"

namespace db {

struct ConnectionCache {
    // Prepared statements by text (SQLite only; null for other engines).
    std::unique_ptr<sqlite::StatementCache> statements;
    // Columns of "SELECT * FROM <table>" by upper-case table name, for
    // engines without the statement cache: adding a row learns them once.
    QHash<QString, std::shared_ptr<const Columns>> tableColumns;
};

}  // namespace db
