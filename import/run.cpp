#include "import/run.h"

#include <algorithm>
#include <optional>

#include "db/connection.h"
#include "db/query.h"
#include "db/statements.h"
#include "import/cell_readers.h"
#include "import/remarks.h"
#include "import/row_context.h"
#include "import/writers.h"
#include "sheet/workbook.h"
#include "support/error.h"

namespace import {

namespace {

namespace col = sheet::column;

// True when the key column's cell is empty. The stopping row then gets one
// remark when any of its cells holds a value, so the operator learns that
// data was left behind.
bool EndOfData(RowContext& ctx, ColumnNo column) {
    if (!CellText(ctx, column).isEmpty()) return false;
    for (ColumnNo c = 1; c <= sheet::kColumnCount; ++c) {
        if (!CellText(ctx, c).isEmpty()) {
            AddRemark(ctx, remark::EndOfData, column);
            break;
        }
    }
    return true;
}

// Surname, first name and patronymic must be present; the first missing one
// is remarked and the row skipped.
bool CheckMandatory(RowContext& ctx) {
    for (ColumnNo c : {col::Surname, col::FirstName, col::Patronymic}) {
        if (CellText(ctx, c).isEmpty()) {
            ctx.countNow(&CardCounters::FEmpty);
            AddRemark(ctx, remark::MandatoryMissing, c);
            return false;
        }
    }
    return true;
}

// One accepted row is all or nothing: a transaction of its own (on SQLite it
// takes the write lock at its start, so no other writer can take the same
// maximum-plus-one key in between), or in a dry run a savepoint inside the
// run's outer transaction. Rolled back unless committed.
class RowScope {
public:
    RowScope(db::Connection& connection, bool dryRun) {
        if (dryRun) {
            savepoint_.emplace(connection, QStringLiteral("import_row"));
        } else {
            transaction_.emplace(connection);
        }
    }
    void commit() {
        if (savepoint_) savepoint_->release();
        if (transaction_) transaction_->commit();
    }

private:
    std::optional<db::Savepoint> savepoint_;
    std::optional<db::Transaction> transaction_;
};

// A dry run keeps everything inside one transaction that is always rolled
// back, whatever way the run ends.
class DryRunScope {
public:
    DryRunScope(db::Connection& connection, bool dryRun) {
        if (dryRun) transaction_.emplace(connection);
    }

private:
    std::optional<db::Transaction> transaction_;
};

// Writes one accepted row, from the deletes of an overwrite to its PERSON
// record.
void WriteRow(RowContext& ctx) {
    if (ctx.IsDuplicate) DeleteOverwrittenCard(ctx);
    if (ctx.KeepKey > 0) {
        ctx.PersonKey = ctx.KeepKey;
    } else {
        ctx.PersonKey = db::NextKey(ctx.WorkQuery, db::sql::MaxPerson);
    }
    WriteAddresses(ctx);
    WritePhones(ctx);
    WriteEducation(ctx);
    const int appointmentId = WriteAppointment(ctx);
    WritePerson(ctx, appointmentId);
    if (ctx.KeepKey < 0) ctx.countOnCommit(&CardCounters::FAdd);
    if (ctx.IsDuplicate) ctx.countOnCommit(&CardCounters::FOverride);
}

}  // namespace

void RunImport(db::Connection& connection, ImportHost& host, RunState& state,
               const RunOptions& options) {
    host.processEvents();
    std::unique_ptr<sheet::Workbook> workbook = sheet::OpenWorkbook(host.fileName());
    const int rowsPresent = std::max(0, workbook->lastRow() - (sheet::kFirstDataRow - 1));
    DryRunScope dryRun(connection, options.dryRun);
    RowContext ctx(connection, host, state, *workbook);
    host.progress(state.counters.FLine, rowsPresent);

    while (!host.stopRequested()) {
        ctx.startRow();
        if (EndOfData(ctx, col::PassportSeries)) break;
        if (EndOfData(ctx, col::PassportNumber)) break;
        if (CheckMandatory(ctx) && CheckDuplicate(ctx)) {
            // Opened after the overwrite question, never while it waits.
            RowScope row(connection, options.dryRun);
            try {
                WriteRow(ctx);
                row.commit();
            } catch (const DbError& e) {
                ctx.dropPending();
                // Not every database can undo one row inside the dry run's
                // transaction (Access has no savepoints), so a failed row
                // ends it and the whole run is undone.
                if (options.dryRun) {
                    throw DbError(QStringLiteral("%1\nПробный прогон прерван на строке %2: все "
                                                 "изменения отменены, база данных не изменена.")
                                      .arg(e.message())
                                      .arg(state.counters.FLine + sheet::kFirstDataRow));
                }
                throw;
            } catch (...) {
                ctx.dropPending();
                throw;
            }
            ctx.applyPending();
        }
        ctx.countNow(&CardCounters::FLine);
        host.progress(state.counters.FLine, rowsPresent);
        host.processEvents();
    }
}

}  // namespace import
