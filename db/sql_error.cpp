/*
 * Builds the DbError text from a QSqlError: the engine's message, the driver's text in parentheses
 * when it adds something, and then the statement that failed.
 */
#include "db/sql_error.h"

#include "support/error.h"

namespace db {

QString EngineMessage(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty()) return driver;
    if (!driver.isEmpty() && !text.contains(driver)) text += QStringLiteral(" (") + driver + u')';
    return text;
}

void ThrowStatementError(const QSqlError& error, const QString& statement) {
    throw DbError(QStringLiteral("%1\nЗапрос: %2").arg(EngineMessage(error), statement));
}

}  // namespace db
