/*
 * Two checks for the wizard: whether a workbook path opens, with the failure returned as text
 * instead of thrown, and whether a chosen path names the current SQLite or Access database file or
 * one of its side files. The second check compares canonical paths only.
 */
#include "wizard/trial_open.h"

#include <QFileInfo>

#include "db/connection.h"
#include "db/connection_string.h"
#include "sheet/workbook.h"
#include "support/error.h"

namespace wizard {

// Returns an empty string when the workbook opens, otherwise the message of the AppError or
// standard exception that opening threw; the opened workbook is released at once.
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
    const db::Engine engine = connection.engine();
    // Only these engines have a local database file that could be overwritten; any other engine
    // answers false.
    if (engine != db::Engine::SQLite && engine != db::Engine::Access) return false;
    const QString database = db::ConnectionString(connection.options().connectionString)
                                 .value({"Data Source", "Database"});
    if (database.isEmpty()) return false;
    // Names only: neither file is opened to compare them.
    const QString chosen = QFileInfo(path).canonicalFilePath();
    const QString own = QFileInfo(database).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist yet, so a new file is never taken
    // for the database.
    if (chosen.isEmpty() || own.isEmpty()) return false;
    // The empty suffix matches the database itself; with own "/d/base.db", the chosen
    // "/d/base.db-wal" also matches.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (chosen == own + QLatin1String(suffix)) return true;
    }
    return false;
}

}  // namespace wizard
