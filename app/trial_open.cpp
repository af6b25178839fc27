/*
 * Tries a workbook open, turning an AppError or any other std::exception into its message text,
 * and tests a path against the connection's connection string.
 */
#include "app/trial_open.h"

#include <QFileInfo>

#include "db/connection.h"
#include "db/connection_string.h"
#include "sheet/workbook.h"
#include "support/error.h"

QString TrialOpen(const QString& path) {
    try {
        sheet::OpenWorkbook(path).reset();
        return QString();
    } catch (const AppError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

bool IsDatabaseFile(const QString& path, const db::Connection& connection) {
    return db::NamesDatabaseFile(path, connection.options().connectionString);
}
