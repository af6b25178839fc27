/*
 * Sets up the run's shared context: the work query with deferred and queued inserts, and the
 * lookup query with parameters. A row's counters collect in pending_. applyPending commits the
 * reference books' additions and adds the counters to the run's totals, while dropPending rolls
 * back both. countNow bypasses the pending set and shows at once.
 */
#include "import/row_context.h"

namespace import {

RowContext::RowContext(db::Connection& connection_, ImportHost& host_, RunState& state_,
                       sheet::Workbook& workbook_)
    : connection(connection_),
      host(host_),
      state(state_),
      workbook(workbook_),
      WorkQuery(connection_, db::Query::Params::Off),
      LookupQuery(connection_, db::Query::Params::On) {
    // The writers close it after each table's records, which stores them.
    WorkQuery.setDeferredInserts(true);
    // Sent with the row's next statement; the run sends what is left before
    // it keeps the row.
    WorkQuery.setQueuedInserts(true);
}

void RowContext::startRow() {
    // Only per-row fields are reset. CardRows, Keys, Commissariats and the books' contents carry
    // over to the next row.
    PersonKey = 0;
    KeepKey = -1;
    IsDuplicate = false;
    PostCategory = 0;
    NextKey = 0;
    CellRemarked.reset();
    EarlierRow = 0;
    // Counters still pending from a row that was neither applied nor dropped are lost here.
    pending_ = CardCounters{};
}

namespace {

template <typename F>
void ForEachBook(RowContext& ctx, F f) {
    // Adding a book to RowContext without adding it here leaves its row additions neither
    // committed nor rolled back.
    for (db::ReferenceBook* book :
         {&ctx.Institutions, &ctx.DocumentKinds, &ctx.Qualifications, &ctx.Specialities,
          &ctx.Occupations, &ctx.Posts, &ctx.Departments}) {
        f(*book);
    }
}

}  // namespace

void RowContext::dropPending() {
    pending_ = CardCounters{};
    ForEachBook(*this, [](db::ReferenceBook& book) { book.rollback(); });
}

void RowContext::applyPending() {
    ForEachBook(*this, [](db::ReferenceBook& book) { book.commit(); });
    CardCounters& c = state.counters;
    // The host is notified only when the row changed at least one counter.
    const bool changed = pending_.rowsRead || pending_.rowsSkipped || pending_.cardsAdded ||
                         pending_.cardsOverwritten || pending_.duplicatesIgnored ||
                         pending_.institutionsAdded || pending_.postsAdded ||
                         pending_.departmentsAdded;
    c.rowsRead += pending_.rowsRead;
    c.rowsSkipped += pending_.rowsSkipped;
    c.cardsAdded += pending_.cardsAdded;
    c.cardsOverwritten += pending_.cardsOverwritten;
    c.duplicatesIgnored += pending_.duplicatesIgnored;
    c.institutionsAdded += pending_.institutionsAdded;
    c.postsAdded += pending_.postsAdded;
    c.departmentsAdded += pending_.departmentsAdded;
    pending_ = CardCounters{};
    if (changed) host.countersChanged(c);
}

// The pointer to member picks the counter. For example, &CardCounters::rowsSkipped adds 1 to the
// run's total and notifies the host at once, and dropPending does not undo it.
void RowContext::countNow(int32_t CardCounters::*counter) {
    ++(state.counters.*counter);
    host.countersChanged(state.counters);
}

}  // namespace import
