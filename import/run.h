#pragma once

#include <QString>
#include <QStringList>

#include "import/import_host.h"

namespace db {
class Connection;
}

namespace import {

// What outlives a row: counters, remarks (the report memo's lines) and the
// remembered overwrite answer. Owned by the window that runs the import.
struct RunState {
    CardCounters counters;
    QStringList remarks;
    YesNoAll yesNoAll = YesNoAll::ynaAsk;
    // Set when the run found the end of the data; a run that ends without
    // it (Stop, an error) left rows behind, and its report says so.
    bool reachedEndOfData = false;
    // Why the run ended early, for the report; the caller sets it (an
    // error's message). Empty for Stop.
    QString stopCause;
};

struct RunOptions {
    // Everything is undone at the end (savepoint per row inside one outer
    // transaction that is rolled back).
    bool dryRun = false;
};

// The import run. Ends normally at the end of data or on Stop; throws
// AppError (DbError, SheetError) when a statement or a cell read fails,
// after rolling back the row in hand. Rows committed before stay.
void RunImport(db::Connection& connection, ImportHost& host, RunState& state,
               const RunOptions& options = {});

// The work report: statistics, then the remarks or "Без замечаний.". Every
// line ends with CR LF.
QString BuildReport(const CardCounters& counters, const QStringList& remarks);
// The report of a run: as above, led by a line saying where the run stopped
// and why when it did not reach the end of the data.
QString BuildReport(const RunState& state);

}  // namespace import
