#pragma once

// Turning the driver's error into the DbError the callers catch.

#include <QSqlError>
#include <QString>

namespace db {

// The engine's own text (and the driver's, when it adds something).
QString EngineMessage(const QSqlError& error);

// The engine's message followed by the statement it came from.
[[noreturn]] void ThrowStatementError(const QSqlError& error, const QString& statement);

}  // namespace db
