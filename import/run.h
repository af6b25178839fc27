#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

#include "import/import_host.h"
#include "import/remark_list.h"

namespace db {
class Connection;
}

namespace import {

// What became of a handled row.
enum class RowOutcomeKind {
    Added,
    Overwritten,
    OverwrittenKeepingData,
    SkippedDuplicate,
    SkippedNoName,
    Failed,
};

struct RowOutcome {
    int row = 0;
    RowOutcomeKind kind = RowOutcomeKind::Added;
    // Why a failed row was not written; empty otherwise.
    QString reason;
};

// What outlives a row: counters, remarks (the report memo's lines) and the
// remembered overwrite answer. Owned by the window that runs the import.
struct RunState {
    CardCounters counters;
    // The report's remark lines, made when the report is written.
    RemarkList remarks;
    // One entry per handled row, in row order; rows after the stopping point
    // have none.
    std::vector<RowOutcome> outcomes;
    DuplicateAnswer duplicateAnswer = DuplicateAnswer::Ask;
    // Set when the run found the end of the data; a run that ends without
    // it (Stop, an error) left rows behind, and its report says so.
    bool reachedEndOfData = false;
    // Why the run ended early, for the report; the caller sets it (an
    // error's message). Empty for Stop.
    QString stopCause;

    // Forgets the remarks from the given count on (a row undone).
    void dropRemarksFrom(qsizetype count) { remarks.truncate(count); }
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

// A line of the statistics: its caption (without the colon) and value.
struct StatisticsLine {
    QString caption;
    int32_t value;
};
// The eight counters in the report's order, with the report's captions.
QList<StatisticsLine> Statistics(const CardCounters& counters);

// The work report: statistics, then the remarks or "Без замечаний.". Every
// line ends with CR LF.
QString BuildReport(const CardCounters& counters, const QStringList& remarks);
// The report of a run: as above, led by a line saying where the run stopped
// and why when it did not reach the end of the data.
QString BuildReport(const RunState& state);
// The same report a line at a time, each without its CR LF, so that a long
// one is never held whole.
void WriteReport(const RunState& state, const std::function<void(const QString& line)>& write);

}  // namespace import
