#include "import/run.h"

#include <QThread>
#include <algorithm>
#include <optional>

#include "db/busy_wait.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/statements.h"
#include "import/cell_readers.h"
#include "import/database_wait.h"
#include "import/progress_gauge.h"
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
    ctx.state.reachedEndOfData = true;
    return true;
}

// Surname, first name and patronymic must be present; the first missing one
// is remarked and the row skipped.
bool CheckMandatory(RowContext& ctx) {
    for (ColumnNo c : {col::Surname, col::FirstName, col::Patronymic}) {
        if (CellText(ctx, c).isEmpty()) {
            ctx.countNow(&CardCounters::rowsSkipped);
            AddRemark(ctx, remark::MandatoryMissing, c);
            return false;
        }
    }
    return true;
}

// The row as the database saw it ended: a wait for a lock given up.
struct WaitGivenUp {};

// PostgreSQL: the import's row lock, polled so that a long wait is told and
// Stop ends it.
void TakeRowLock(db::Connection& connection, DatabaseWait& wait) {
    db::Query query(connection, db::Query::Params::Off);
    for (;;) {
        query.open(db::Name(db::sql::PgTryImportRowLock));
        const bool taken = query.fieldInteger(0) != 0;
        query.close();
        if (taken) return;
        if (!wait.keepWaiting()) throw WaitGivenUp{};
        QThread::msleep(20);
    }
}

// One accepted row is all or nothing: a transaction of its own, or in a dry
// run a savepoint inside the run's outer transaction. The duplicate search
// runs inside it, under the write lock: on SQLite the transaction takes it at
// its start (BEGIN IMMEDIATE), on PostgreSQL the import's row lock, so two
// runs at once never both miss one passport. Rolled back unless committed.
class RowScope {
public:
    RowScope(db::Connection& connection, bool dryRun, DatabaseWait& wait) {
        if (dryRun) {
            savepoint_.emplace(connection, QStringLiteral("import_row"));
        } else {
            transaction_.emplace(connection);
        }
        if (connection.dialect().importRowLock) TakeRowLock(connection, wait);
        wait.over();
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
// record; says how the card was written.
RowOutcomeKind WriteRow(RowContext& ctx) {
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
    if (ctx.KeepKey < 0) ctx.countOnCommit(&CardCounters::cardsAdded);
    if (ctx.IsDuplicate) ctx.countOnCommit(&CardCounters::cardsOverwritten);
    if (!ctx.IsDuplicate) return RowOutcomeKind::Added;
    return ctx.KeepKey > 0 ? RowOutcomeKind::OverwrittenKeepingData : RowOutcomeKind::Overwritten;
}

// The first row of the file that met the card keeps it.
void RememberCardRow(RowContext& ctx, int key) {
    if (!ctx.CardRows.contains(key)) {
        ctx.CardRows.insert(key, ctx.EarlierRow > 0 ? ctx.EarlierRow : ctx.rowNumber());
    }
}

// An accepted row: the duplicate search and the writes in one step under the
// write lock. Outside a dry run the overwrite question is never asked while
// the lock is held: the row's transaction is given up for it and taken again,
// and the answer holds while the search still finds the same card.
RowOutcomeKind WriteAcceptedRow(RowContext& ctx, const RunOptions& options, DatabaseWait& wait) {
    std::optional<std::pair<int, bool>> answered;  // the card asked about, overwrite
    for (;;) {
        std::optional<RowScope> row;
        row.emplace(ctx.connection, options.dryRun, wait);
        ctx.KeepKey = -1;
        const std::optional<int> duplicate = FindDuplicate(ctx);
        ctx.IsDuplicate = duplicate.has_value();
        ctx.EarlierRow = 0;
        if (duplicate) {
            ctx.PersonKey = *duplicate;
            ctx.EarlierRow = ctx.CardRows.value(*duplicate, 0);
            bool overwrite = false;
            if (ctx.state.duplicateAnswer != DuplicateAnswer::Ask) {
                overwrite = ctx.state.duplicateAnswer == DuplicateAnswer::Overwrite;
            } else if (answered && answered->first == *duplicate) {
                overwrite = answered->second;
            } else {
                // A dry run holds the lock for all its rows anyway.
                if (!options.dryRun) row.reset();
                overwrite = AskOverwrite(
                    ctx, QString::fromUtf8(remark::OverwriteQuestion).arg(ctx.rowNumber()));
                if (!options.dryRun) {
                    answered = {{*duplicate, overwrite}};
                    continue;
                }
            }
            if (!overwrite) {
                row.reset();
                ctx.countNow(&CardCounters::duplicatesIgnored);
                AddDuplicateRemark(ctx, remark::DuplicateSkipped);
                RememberCardRow(ctx, *duplicate);
                return RowOutcomeKind::SkippedDuplicate;
            }
        }
        const RowOutcomeKind kind = WriteRow(ctx);
        row->commit();
        RememberCardRow(ctx, ctx.PersonKey);
        return kind;
    }
}

QString LockedReason(const DatabaseWait& wait) {
    return QStringLiteral(
               "база данных занята другой программой дольше %1 с (время ожидания выполнения "
               "команды)")
        .arg(wait.timeoutSec());
}

QString LockedMessage(int row, const DatabaseWait& wait) {
    return QStringLiteral("Строка %1 не записана: %2. Импорт прерван.")
        .arg(row)
        .arg(LockedReason(wait));
}

QString RowFailedReason(const QString& detail) {
    return QStringLiteral("ошибка базы данных: %1").arg(detail);
}

QString RowFailedMessage(int row, const QString& detail, bool dryRun) {
    // Not every database can undo one row inside the dry run's transaction
    // (Access has no savepoints), so a failed row ends a dry run whole.
    if (dryRun) {
        return QStringLiteral(
                   "Строка %1 не записана: ошибка базы данных. Пробный прогон прерван на строке "
                   "%1: все изменения отменены, база данных не изменена.\nПодробности: %2")
            .arg(row)
            .arg(detail);
    }
    return QStringLiteral(
               "Строка %1 не записана: ошибка базы данных. Импорт прерван, строки до неё "
               "записаны.\nПодробности: %2")
        .arg(row)
        .arg(detail);
}

// Handles the current row; false when the run ends before it.
bool HandleRow(RowContext& ctx, const RunOptions& options, DatabaseWait& wait) {
    RunState& state = ctx.state;
    const int row = ctx.rowNumber();
    auto failed = [&](const QString& reason) {
        state.outcomes.push_back({row, RowOutcomeKind::Failed, reason});
    };
    if (EndOfData(ctx, col::PassportSeries)) return false;
    if (EndOfData(ctx, col::PassportNumber)) return false;
    if (!CheckMandatory(ctx)) {
        state.outcomes.push_back({row, RowOutcomeKind::SkippedNoName, {}});
        return true;
    }
    // A row undone keeps none of its remarks: they told of values written.
    const qsizetype remarksBefore = state.remarks.size();
    auto undo = [&] {
        ctx.dropPending();
        state.dropRemarksFrom(remarksBefore);
    };
    RowOutcomeKind kind;
    try {
        kind = WriteAcceptedRow(ctx, options, wait);
    } catch (const WaitGivenUp&) {
        undo();
        if (wait.stopped()) return false;
        failed(LockedReason(wait));
        throw DbError(LockedMessage(row, wait));
    } catch (const DbError& e) {
        undo();
        // A lock given up fails the statement that waited.
        if (wait.stopped()) return false;
        if (wait.timedOut()) {
            failed(LockedReason(wait));
            throw DbError(LockedMessage(row, wait));
        }
        failed(RowFailedReason(e.message()));
        throw DbError(RowFailedMessage(row, e.message(), options.dryRun));
    } catch (const AppError& e) {
        undo();
        failed(e.message());
        throw;
    } catch (...) {
        undo();
        throw;
    }
    ctx.applyPending();
    state.outcomes.push_back({row, kind, {}});
    return true;
}

}  // namespace

void RunImport(db::Connection& connection, ImportHost& host, RunState& state,
               const RunOptions& options) {
    host.processEvents();
    std::unique_ptr<sheet::Workbook> workbook = sheet::OpenWorkbook(host.fileName());
    // Sized from what the reader knows as it goes: no pass to count rows.
    ProgressGauge gauge;
    DatabaseWait wait(host, connection.options().commandTimeoutSec);
    db::BusyWait busy(connection, [&wait] { return wait.keepWaiting(); });
    RowContext ctx(connection, host, state, *workbook);

    std::optional<DryRunScope> dryRun;
    try {
        dryRun.emplace(connection, options.dryRun);
        wait.over();
    } catch (const DbError&) {
        if (wait.stopped()) return;
        if (wait.timedOut()) throw DbError(LockedMessage(ctx.rowNumber(), wait));
        throw;
    }
    host.progress(gauge.at(state.counters.rowsRead, workbook->extent()));

    while (!host.stopRequested()) {
        ctx.startRow();
        const int row = ctx.rowNumber();
        try {
            if (!HandleRow(ctx, options, wait)) break;
        } catch (const AppError& e) {
            // A cell that cannot be read ends the run at its row.
            if (state.outcomes.empty() || state.outcomes.back().row != row) {
                state.outcomes.push_back({row, RowOutcomeKind::Failed, e.message()});
            }
            throw;
        }
        ctx.countNow(&CardCounters::rowsRead);
        host.progress(gauge.at(state.counters.rowsRead, workbook->extent()));
        host.processEvents();
    }
    if (state.reachedEndOfData) host.progress(gauge.atEnd(state.counters.rowsRead));
}

}  // namespace import
