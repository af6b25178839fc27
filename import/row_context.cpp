#include "import/row_context.h"

namespace import {

RowContext::RowContext(db::Connection& connection_, ImportHost& host_, RunState& state_,
                       sheet::Workbook& workbook_)
    : connection(connection_),
      host(host_),
      state(state_),
      workbook(workbook_),
      WorkQuery(connection_, db::Query::Params::Off),
      LookupQuery(connection_, db::Query::Params::On) {}

void RowContext::startRow() {
    PersonKey = 0;
    KeepKey = -1;
    IsDuplicate = false;
    PostCategory = 0;
    NextKey = 0;
    CellRemarked.reset();
    EarlierRow = 0;
    pending_ = CardCounters{};
}

namespace {

template <typename F>
void ForEachBook(RowContext& ctx, F f) {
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
    const bool changed = pending_.FLine || pending_.FEmpty || pending_.FAdd || pending_.FOverride ||
                         pending_.FIgnoreDuplicate || pending_.FEducation || pending_.FPost ||
                         pending_.FDepartment;
    c.FLine += pending_.FLine;
    c.FEmpty += pending_.FEmpty;
    c.FAdd += pending_.FAdd;
    c.FOverride += pending_.FOverride;
    c.FIgnoreDuplicate += pending_.FIgnoreDuplicate;
    c.FEducation += pending_.FEducation;
    c.FPost += pending_.FPost;
    c.FDepartment += pending_.FDepartment;
    pending_ = CardCounters{};
    if (changed) host.countersChanged(c);
}

void RowContext::countNow(int32_t CardCounters::*counter) {
    ++(state.counters.*counter);
    host.countersChanged(state.counters);
}

}  // namespace import
