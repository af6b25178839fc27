#include "import/run.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <optional>

#include "db/busy_wait.h"
#include "db/connection.h"
#include "db/connection_cache.h"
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

// How many accepted rows, or how long, a batch of the run's rows stays
// uncommitted: long enough that a commit is rare, short enough that a crash
// loses little and another program waits little for the write lock.
constexpr int kBatchRows = 1000;
constexpr qint64 kBatchMs = 250;

// The batch of rows the database has not committed yet could not be: its
// rows are reported undone.
class BatchLost : public DbError {
public:
    BatchLost(const QString& message, QString reason)
        : DbError(message), reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// The run's transactions. Outside a dry run accepted rows are committed in
// batches: every kBatchRows rows or kBatchMs, before a question to the
// operator, on Stop and at the end. Each row is all or nothing inside its
// batch (a savepoint released, or rolled back to), so a crash loses at most
// the batch in hand and never half a card. The duplicate search runs under
// the write lock, which the batch takes at its start (SQLite: BEGIN
// IMMEDIATE; PostgreSQL: the import's row lock) and holds to its commit, so
// two runs at once never both miss one passport. A database without
// savepoints (Access) commits each row in a transaction of its own. A dry run
// keeps all its rows in one transaction that is always rolled back.
class Batches {
public:
    Batches(RowContext& ctx, const RunOptions& options, DatabaseWait& wait)
        : ctx_(ctx),
          connection_(ctx.connection),
          wait_(wait),
          dryRun_(options.dryRun),
          rowPerTransaction_(!options.dryRun && !connection_.dialect().savepoints) {
        if (!dryRun_) ctx_.host.setBeforeQuestion([this] { commitBeforeQuestion(); });
    }
    ~Batches() { ctx_.host.setBeforeQuestion({}); }
    Batches(const Batches&) = delete;
    Batches& operator=(const Batches&) = delete;

    // A dry run's one transaction, begun before the first row.
    void beginDryRun() {
        if (dryRun_) open();
    }

    // Before each row: what the run has shown so far, to go back to should
    // the batch this row joins be lost.
    void rowStarts() {
        if (transaction_ && !dryRun_) return;
        const RunState& state = ctx_.state;
        shown_ = {state.counters, state.remarks.size(), state.outcomes.size()};
    }

    // The row's writes begin: the batch's transaction and write lock when
    // none is held, then the row's savepoint.
    void beginRow() {
        throwIfLost();
        if (!transaction_) open();
        if (!locked_) {
            if (connection_.dialect().importRowLock) TakeRowLock(connection_, wait_);
            locked_ = true;
        }
        wait_.over();
        if (rowPerTransaction_) return;
        // The row before was kept without a statement: its release goes with
        // this row's savepoint.
        if (savepoint_) {
            savepoint_->renew();
        } else {
            savepoint_.emplace(connection_, QStringLiteral("import_row"));
        }
    }

    // The row is kept; with a transaction per row it is committed now.
    void keepRow() {
        // The row's last records may still wait to be sent: a failure must
        // come while the row can still be undone alone.
        connection_.runQueued();
        if (savepoint_) savepoint_->keep();
        ++rows_;
        if (rowPerTransaction_) commit();
    }

    // The row is undone; its keys are free again. When the database cannot
    // undo it alone the whole batch is undone: committed, the transaction
    // could keep part of the row (or, on PostgreSQL, silently keep nothing).
    // The loss is taken up by the next step of the run (throwIfLost).
    void undoRow() {
        ctx_.Keys.forget();
        if (rowPerTransaction_) {
            close();
            return;
        }
        if (!savepoint_) return;
        try {
            savepoint_->rollback();
        } catch (const DbError& e) {
            close();
            if (!dryRun_) lost_.emplace(lost(e.message()));
        }
    }

    // Commits when the batch is full or old enough.
    void commitWhenDue() {
        if (!transaction_ || dryRun_) return;
        if (rows_ >= kBatchRows || age_.elapsed() >= kBatchMs) commit();
    }

    // Commits the rows kept (not in a dry run). When the commit fails the
    // batch's rows are reported undone and BatchLost is thrown (naming Stop
    // as the cause when Stop ended a wait for the database).
    void commit() {
        throwIfLost();
        if (!transaction_ || dryRun_) return;
        savepoint_.reset();
        if (rows_ == 0) {
            close();
            return;
        }
        try {
            transaction_->commit();
        } catch (const DbError& e) {
            close();
            throw lost(e.message());
        }
        close();
    }

    // The host's own question (Stop) is about to be asked: the rows kept are
    // committed first. Called from inside the host's event loop, so a
    // failure waits for the run to take it up (throwIfLost).
    void commitBeforeQuestion() {
        try {
            commit();
        } catch (const BatchLost& e) {
            lost_.emplace(e);
        }
    }
    void throwIfLost() {
        if (!lost_) return;
        const BatchLost e = *lost_;
        lost_.reset();
        throw e;
    }

private:
    struct Shown {
        CardCounters counters;
        qsizetype remarks = 0;
        size_t outcomes = 0;
    };

    void open() {
        transaction_.emplace(connection_);
        age_.start();
        rows_ = 0;
        // Another program may have written since the last batch.
        ctx_.Keys.forget();
    }

    void close() {
        savepoint_.reset();
        transaction_.reset();
        locked_ = false;
        rows_ = 0;
        ctx_.Keys.forget();
    }

    // The batch's rows were not committed: the counters and remarks go back
    // to where the batch began and its rows are reported not written.
    BatchLost lost(const QString& detail) {
        RunState& state = ctx_.state;
        const int first = shown_.counters.rowsRead + sheet::kFirstDataRow;
        const int last = state.counters.rowsRead + sheet::kFirstDataRow - 1;
        const QString reason =
            wait_.stopped() ? QStringLiteral("импорт остановлен до сохранения строки в базе данных")
                            : QStringLiteral("ошибка базы данных при сохранении: %1").arg(detail);
        state.counters = shown_.counters;
        state.reachedEndOfData = false;
        state.dropRemarksFrom(shown_.remarks);
        for (size_t i = shown_.outcomes; i < state.outcomes.size(); ++i) {
            state.outcomes[i].kind = RowOutcomeKind::Failed;
            state.outcomes[i].reason = reason;
        }
        ctx_.host.countersChanged(state.counters);
        const QString rows = first == last
                                 ? QStringLiteral("Строка %1 не записана").arg(first)
                                 : QStringLiteral("Строки %1-%2 не записаны").arg(first).arg(last);
        return BatchLost(QStringLiteral("%1: %2. Импорт прерван, строки до %3 записаны.\n"
                                        "Подробности: %4")
                             .arg(rows, wait_.stopped() ? QStringLiteral("импорт остановлен")
                                                        : QStringLiteral("ошибка базы данных"))
                             .arg(first)
                             .arg(detail),
                         reason);
    }

    RowContext& ctx_;
    db::Connection& connection_;
    DatabaseWait& wait_;
    const bool dryRun_;
    const bool rowPerTransaction_;
    std::optional<db::Transaction> transaction_;
    std::optional<db::Savepoint> savepoint_;
    bool locked_ = false;
    int rows_ = 0;
    QElapsedTimer age_;
    Shown shown_;
    std::optional<BatchLost> lost_;
};

// Writes one accepted row, from the deletes of an overwrite to its PERSON
// record; says how the card was written.
RowOutcomeKind WriteRow(RowContext& ctx) {
    if (ctx.IsDuplicate) DeleteOverwrittenCard(ctx);
    if (ctx.KeepKey > 0) {
        ctx.PersonKey = ctx.KeepKey;
    } else {
        ctx.PersonKey = ctx.Keys.next(ctx.WorkQuery, db::sql::MaxPerson);
        ctx.Keys.taken(db::sql::MaxPerson, ctx.PersonKey);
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
// the lock is held: the rows before are committed, the row is taken up again
// after the answer, and the answer holds while the search still finds the
// same card.
RowOutcomeKind WriteAcceptedRow(RowContext& ctx, const RunOptions& options, Batches& batches) {
    std::optional<std::pair<int, bool>> answered;  // the card asked about, overwrite
    for (;;) {
        batches.beginRow();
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
                if (!options.dryRun) {
                    batches.undoRow();
                    batches.commit();
                }
                overwrite = AskOverwrite(
                    ctx, QString::fromUtf8(remark::OverwriteQuestion).arg(ctx.rowNumber()));
                if (!options.dryRun) {
                    answered = {{*duplicate, overwrite}};
                    continue;
                }
            }
            if (!overwrite) {
                batches.undoRow();
                ctx.countNow(&CardCounters::duplicatesIgnored);
                AddDuplicateRemark(ctx, remark::DuplicateSkipped);
                RememberCardRow(ctx, *duplicate);
                return RowOutcomeKind::SkippedDuplicate;
            }
        }
        const RowOutcomeKind kind = WriteRow(ctx);
        batches.keepRow();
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
bool HandleRow(RowContext& ctx, const RunOptions& options, DatabaseWait& wait, Batches& batches) {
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
        kind = WriteAcceptedRow(ctx, options, batches);
    } catch (const WaitGivenUp&) {
        batches.undoRow();
        undo();
        if (wait.stopped()) return false;
        failed(LockedReason(wait));
        throw DbError(LockedMessage(row, wait));
    } catch (const BatchLost& e) {
        undo();
        failed(e.reason());
        throw;
    } catch (const DbError& e) {
        batches.undoRow();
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
        batches.undoRow();
        undo();
        failed(e.message());
        throw;
    } catch (...) {
        batches.undoRow();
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

    // The column lists of the tables written are asked for once per run.
    db::TableColumnsKept columnsKept(connection);
    Batches batches(ctx, options, wait);
    try {
        batches.beginDryRun();
        wait.over();
    } catch (const DbError&) {
        if (wait.stopped()) return;
        if (wait.timedOut()) throw DbError(LockedMessage(ctx.rowNumber(), wait));
        throw;
    }
    host.progress(gauge.at(state.counters.rowsRead, workbook->extent()));

    try {
        while (!host.stopRequested()) {
            batches.rowStarts();
            ctx.startRow();
            const int row = ctx.rowNumber();
            try {
                const bool more = HandleRow(ctx, options, wait, batches);
                batches.throwIfLost();
                if (!more) break;
            } catch (const AppError& e) {
                // A cell that cannot be read ends the run at its row.
                if (state.outcomes.empty() || state.outcomes.back().row != row) {
                    state.outcomes.push_back({row, RowOutcomeKind::Failed, e.message()});
                }
                throw;
            }
            ctx.countNow(&CardCounters::rowsRead);
            batches.commitWhenDue();
            host.progress(gauge.at(state.counters.rowsRead, workbook->extent()));
            host.processEvents();
            batches.throwIfLost();
        }
    } catch (const BatchLost&) {
        throw;
    } catch (...) {
        // The rows kept before the one that ended the run stay.
        batches.commit();
        throw;
    }
    // The end of the data, or Stop.
    batches.commit();
    if (state.reachedEndOfData) host.progress(gauge.atEnd(state.counters.rowsRead));
}

}  // namespace import
