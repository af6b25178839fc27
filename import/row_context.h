#pragma once

#include <QHash>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "db/next_keys.h"
#include "db/query.h"
#include "db/reference_book.h"
#include "import/import_host.h"
#include "import/run.h"
#include "sheet/columns.h"
#include "sheet/workbook.h"

namespace db {
class Connection;
}

namespace import {

// The state of a run shared by the row loop and every reader and writer. One
// instance per run; the per-row fields are set afresh for each row.
class RowContext {
public:
    RowContext(db::Connection& connection, ImportHost& host, RunState& state,
               sheet::Workbook& workbook);
    RowContext(const RowContext&) = delete;
    RowContext& operator=(const RowContext&) = delete;

    db::Connection& connection;
    ImportHost& host;
    RunState& state;
    sheet::Workbook& workbook;

    // PERS_ID of the card the current row writes.
    int PersonKey = 0;
    // -1, or the PERS_ID of an existing card edited in place.
    int KeepKey = -1;
    // The row's passport was found in PERSON.
    bool IsDuplicate = false;
    // CProf_ID of the row's post.
    int PostCategory = 0;
    // Columns of the current row already named in a remark about how their
    // cell was read (the readers read a cell more than once).
    std::bitset<sheet::kColumnCount + 1> CellRemarked;
    // Scratch key of the address, phone and education writers.
    int NextKey = 0;
    // The next keys of PERSON, ADDR, PHONES and EDUC while the run's
    // transaction holds the write lock.
    db::NextKeys Keys;
    // The commissariats' keys in order, read on first use; once per run.
    std::optional<std::vector<int>> Commissariats;
    // The earlier row of this file with the same passport, or 0.
    int EarlierRow = 0;
    // Cards this run met, by PERS_ID: the first row of the file that wrote or
    // found each, so a later row with the same passport can name it.
    QHash<int, int> CardRows;
    // Person card, dependent tables and the deletes of an overwrite.
    db::Query WorkQuery;
    // The qualification and speciality statements (named parameter).
    db::Query LookupQuery;

    // The reference books, read once per run; a row's additions enter them
    // when the row commits.
    db::ReferenceBook Institutions{db::book::Institutions};
    db::ReferenceBook DocumentKinds{db::book::DocumentKinds};
    db::ReferenceBook Qualifications{db::book::Qualifications};
    db::ReferenceBook Specialities{db::book::Specialities};
    db::ReferenceBook Occupations{db::book::Occupations};
    db::ReferenceBook Posts{db::book::Posts};
    db::ReferenceBook Departments{db::book::Departments};

    // The spreadsheet row being read: row 1 is the header.
    int rowNumber() const { return state.counters.rowsRead + sheet::kFirstDataRow; }

    // Clears the per-row fields before a row is read.
    void startRow();

    // Counters that change with a written row are held back until the row
    // commits, so the counters never show a row that was rolled back.
    void countOnCommit(int32_t CardCounters::*counter) { ++(pending_.*counter); }
    // The row committed: its counters show and its book entries stay.
    void applyPending();
    // The row was undone: its counters and book entries go.
    void dropPending();

    // Counters that change without a write (skipped rows, handled rows) are
    // counted and shown at once.
    void countNow(int32_t CardCounters::*counter);

private:
    CardCounters pending_;
};

}  // namespace import
