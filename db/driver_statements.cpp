#include "db/driver_statements.h"

#include <QSqlError>

#include "db/sql_error.h"

namespace db {

DriverStatements::DriverStatements(const QSqlDatabase& database, int capacity)
    : database_(database), capacity_(capacity) {}

QSqlQuery& DriverStatements::take(const QString& text, const QString& shown) {
    if (const auto found = byText_.constFind(text); found != byText_.constEnd()) {
        entries_.splice(entries_.begin(), entries_, *found);
        return entries_.front().second;
    }
    QSqlQuery query(database_);
    query.setForwardOnly(true);
    if (!query.prepare(text)) ThrowStatementError(query.lastError(), shown);
    if (int(entries_.size()) >= capacity_) {
        byText_.remove(entries_.back().first);
        entries_.pop_back();
    }
    entries_.emplace_front(text, std::move(query));
    byText_.insert(text, entries_.begin());
    return entries_.front().second;
}

}  // namespace db
