#pragma once

// Prepared statements of a PostgreSQL connection kept for reuse. The Qt
// driver prepares a statement with a round trip of its own and drops it with
// another, so a statement prepared for every row cost three round trips where
// one runs it. Kept by text, each is prepared once per connection.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <list>
#include <utility>

namespace db {

class DriverStatements {
public:
    DriverStatements(const QSqlDatabase& database, int capacity);
    DriverStatements(const DriverStatements&) = delete;
    DriverStatements& operator=(const DriverStatements&) = delete;

    // The statement prepared for the text, forward only; the least recently
    // used one goes when the cache is full. Throws DbError naming `shown`
    // when the engine refuses the text.
    QSqlQuery& take(const QString& text, const QString& shown);

private:
    using Entry = std::pair<QString, QSqlQuery>;
    QSqlDatabase database_;
    int capacity_;
    std::list<Entry> entries_;  // the most recently used first
    QHash<QString, std::list<Entry>::iterator> byText_;
};

}  // namespace db
