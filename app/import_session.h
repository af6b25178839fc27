#pragma once

#include <QString>
#include <optional>

#include "app/login_check.h"
#include "import/run.h"

namespace db {
class Connection;
}

// Why the input file is refused before anything runs.
inline const QString kFileNotFound = QStringLiteral("Входной файл не найден!");
inline const QString kCannotOpenWorkbook =
    QStringLiteral("Не удалось открыть файл электронной таблицы!");

// The operator's message for a refusal and, under it, the cause to quote
// (empty when the message says it all).
struct Refusal {
    QString message;
    QString cause;
};

// How a run ended: when an error ended it, the error's message (also the
// report's stop cause). The report is made from the run's state by the
// shell: the wizard shows it whole, the CLI prints it a line at a time.
struct SessionRun {
    QString error;
};

// One operator's session with the host database, the same for the wizard
// and the CLI: the input file and the login are checked, the entry is
// journalled, the import runs, the report is built, and the exit is
// journalled once at the end. Whatever the run needs from the operator it
// asks through the ImportHost of the shell.
class ImportSession {
public:
    explicit ImportSession(db::Connection& connection) : connection_(connection) {}
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    // The input file must exist, be no folder and not the database's own
    // file, and open as a workbook (no cell is read).
    std::optional<Refusal> checkInputFile(const QString& path) const;

    // Checks the host user's name, password and rights; once passed the
    // session is open and end() journals its exit.
    LoginResult logIn(const QString& login, const QString& password);
    bool loggedIn() const { return loggedIn_; }

    // Journals the entry and runs the import. An error ends the run without
    // escaping: its message becomes the report's stop cause and the result's
    // error. A dry run journals nothing.
    SessionRun run(import::ImportHost& host, import::RunState& state,
                   const import::RunOptions& options = {});

    // Journals the exit when the session is open and the run was no dry
    // run; once. The host, when there is one, is told of a locked database
    // as during the run.
    void end(import::ImportHost* host = nullptr);

private:
    void journal(import::ImportHost* host, const QString& event, const QString& object,
                 const QStringList& details);

    db::Connection& connection_;
    bool loggedIn_ = false;
    bool dryRun_ = false;
    bool ended_ = false;
};
