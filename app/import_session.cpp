#include "app/import_session.h"

#include <QFileInfo>

#include "app/trial_open.h"
#include "db/busy_wait.h"
#include "db/connection.h"
#include "import/database_wait.h"
#include "journal/journal.h"
#include "support/error.h"

std::optional<Refusal> ImportSession::checkInputFile(const QString& path) const {
    // A link counts as the file it points to; a folder is no input file.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists() || !file.isFile()) {
        return Refusal{kFileNotFound, QString()};
    }
    if (IsDatabaseFile(path, connection_)) {
        return Refusal{kCannotOpenWorkbook, QStringLiteral("Это файл базы данных: %1").arg(path)};
    }
    if (const QString cause = TrialOpen(path); !cause.isEmpty()) {
        return Refusal{kCannotOpenWorkbook, cause};
    }
    return std::nullopt;
}

LoginResult ImportSession::logIn(const QString& login, const QString& password) {
    const LoginResult result = CheckLogin(connection_, login, password);
    if (result.outcome == LoginOutcome::Passed) loggedIn_ = true;
    return result;
}

SessionRun ImportSession::run(import::ImportHost& host, import::RunState& state,
                              const import::RunOptions& options) {
    dryRun_ = options.dryRun;
    if (!dryRun_) {
        journal(&host, journal::kLogin, journal::kLoginObject, {});
    }
    SessionRun result;
    // An error ends the run; the operator reads its own text, and the report
    // still shows what was done before it.
    try {
        import::RunImport(connection_, host, state, options);
    } catch (const AppError& e) {
        result.error = e.message();
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
    }
    if (!result.error.isEmpty()) {
        state.stopCause = result.error;
    } else if (host.stopRequested()) {
        state.stopCause = host.stopCause();
    }
    return result;
}

void ImportSession::end(import::ImportHost* host) {
    if (!loggedIn_ || dryRun_ || ended_) return;
    ended_ = true;
    journal(host, journal::kLogout, QString(), {journal::kLogoutDetail});
}

void ImportSession::journal(import::ImportHost* host, const QString& event, const QString& object,
                            const QStringList& details) {
    if (!host) {
        journal::WriteEvent(connection_, event, object, details);
        return;
    }
    // A database locked by another program is told as the run tells it,
    // instead of a silent wait.
    import::DatabaseWait wait(*host, connection_.options().commandTimeoutSec);
    std::optional<db::BusyWait> busy;
    try {
        busy.emplace(connection_, [&wait] { return wait.keepWaiting(); });
    } catch (const AppError&) {
        // The journal reports an unusable connection itself.
    }
    journal::WriteEvent(connection_, event, object, details);
}
