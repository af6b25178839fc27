/*
 * Builds a row index of one worksheet substream once, then decodes a single row at a time on
 * demand. The constructor walks the sheet's records, skips embedded BOF/EOF substreams, and
 * records a Run wherever the row of consecutive cell records changes. cell() calls loadRow(),
 * which finds the row's runs in runs_ and passes each one to decodeRun(); decodeRun() feeds
 * records to decodeCell() until the row changes. rowCells_ and currentRow_ form a one-row cache,
 * so a reference returned by cell() lasts only until another row is loaded.
 */
#include "sheet/xls_sheet.h"

#include <algorithm>
#include <cmath>

#include "sheet/xls_errors.h"

namespace sheet::xls {

namespace {

// Record ids treated as cells by both indexing and decoding; each body starts with a 16-bit row,
// then a 16-bit column.
bool IsCellRecord(quint16 id) {
    switch (id) {
        case kFormula:
        case kMulRk:
        case kMulBlank:
        case kRString:
        case kLabelSst:
        case kBlank:
        case kNumber:
        case kLabel:
        case kBoolErr:
        case kRk:
            return true;
        default:
            return false;
    }
}

// Shortest body of each cell record: row, column, and what the reader takes.
qsizetype MinimumSize(quint16 id) {
    // Each size covers the furthest byte decodeCell() reads: NUMBER and FORMULA read an 8-byte
    // value at offset 6 (6 + 8 = 14), RK and LABELSST a 32-bit value at 6 (10), BOOLERR the bytes
    // at 6 and 7 (8).
    switch (id) {
        case kFormula:
            return 14;
        case kMulRk:
        case kMulBlank:
            return 6;
        case kLabelSst:
        case kRk:
            return 10;
        case kNumber:
            return 14;
        case kBoolErr:
            return 8;
        case kLabel:
        case kRString:
            return 8;
        default:
            return 6;
    }
}

// Thrown before the row and column are read; the fixed-offset reads of a cell body rely on these
// minimums.
void CheckSize(const Record& record) {
    if (record.body.size() < MinimumSize(record.id)) {
        ThrowXlsDamaged(QStringLiteral("запись ячейки короче положенного"));
    }
}

}  // namespace

SheetReader::SheetReader(StreamSource& stream, qsizetype bofOffset, const Globals& globals)
    : stream_(stream), globals_(globals) {
    RecordCursor cursor(stream_, bofOffset);
    Record record;
    cursor.next(record);  // the sheet's BOF, checked by the caller
    // depth counts open BOF substreams, with the sheet's own as 1, so cells count only at depth 1
    // and the walk ends at the EOF that closes the sheet.
    int depth = 1;
    bool sorted = true;
    // -1 is below any 16-bit row, so the first cell record always opens a run.
    qint64 runRow = -1;
    while (depth > 0 && cursor.next(record)) {
        if (record.id == kBof) {
            ++depth;  // an embedded chart: its records are not cells
            continue;
        }
        if (record.id == kEof) {
            --depth;
            continue;
        }
        if (depth != 1 || !IsCellRecord(record.id)) {
            continue;
        }
        CheckSize(record);
        const char* p = record.body.data();
        const quint16 row = U16(p);
        // A run is a stretch of consecutive cell records for one row; rows 0,0,1,0 give runs for
        // 0, 1 and 0 again, and the drop from 1 to 0 marks the index unsorted.
        if (row != runRow) {
            if (row < runRow) {
                sorted = false;
            }
            runs_.push_back({row, quint32(record.offset)});
            runRow = row;
        }
        // Only non-blank cells inside the 256 columns raise lastRow_; a MULRK is judged by its
        // first column.
        if (record.id != kBlank && record.id != kMulBlank && U16(p + 2) < kMaxColumns) {
            lastRow_ = std::max(lastRow_, row + 1);
        }
    }
    // With runs (0,a),(1,b),(0,c) the stable sort gives (0,a),(0,c),(1,b), so a later record for
    // the same column still wins.
    if (!sorted) {
        // Rows out of order: a row may have several runs, read in file order.
        std::stable_sort(runs_.begin(), runs_.end(),
                         [](const Run& a, const Run& b) { return a.row < b.row; });
    }
}

// Out-of-range coordinates return empty_ without touching the cache; a returned reference lasts
// until another row is loaded, since loading clears rowCells_.
const CellValue& SheetReader::cell(int row, int column) {
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) {
        return empty_;
    }
    if (row != currentRow_) {
        loadRow(row);
    }
    // A column past the row's last decoded cell is empty.
    return size_t(column) < rowCells_.size() ? rowCells_[column] : empty_;
}

void SheetReader::loadRow(int row) {
    rowCells_.clear();
    currentRow_ = row;
    // equal_range relies on runs_ being sorted by row, which the constructor ensures; a row with
    // no cells gives an empty range and an empty rowCells_.
    auto range = std::equal_range(runs_.begin(), runs_.end(), Run{quint32(row), 0},
                                  [](const Run& a, const Run& b) { return a.row < b.row; });
    for (auto it = range.first; it != range.second; ++it) {
        decodeRun(row, it->offset);
    }
}

// Resetting the cell makes a second record for the same column replace the first instead of
// merging with it.
CellValue& SheetReader::slot(int column) {
    if (size_t(column) >= rowCells_.size()) {
        rowCells_.resize(column + 1);
    }
    CellValue& cell = rowCells_[column];
    cell = CellValue();
    return cell;
}

// An xf index past the global tables leaves the cell not a date and padded at its default.
void SheetReader::setNumber(CellValue& cell, double number, quint16 xf) const {
    if (!std::isfinite(number)) {
        cell.kind = CellValue::Kind::Error;
        cell.errorCode = kErrorNum;
        return;
    }
    cell.kind = CellValue::Kind::Number;
    cell.number = number;
    cell.isDate = xf < globals_.xfIsDate.size() && globals_.xfIsDate[xf];
    cell.date1904 = globals_.date1904;
    if (xf < globals_.xfPadded.size()) cell.padded = globals_.xfPadded[xf];
}

// Starts at a run's first cell record at depth 1, as the constructor counted, and stops at a cell
// record of another row or the EOF that closes the sheet.
void SheetReader::decodeRun(int row, qsizetype offset) {
    RecordCursor cursor(stream_, offset);
    Record record;
    int depth = 1;
    int stringColumn = -1;  // a formula waiting for its STRING record
    while (cursor.next(record)) {
        const quint16 id = record.id;
        if (id == kBof) {
            ++depth;
            continue;
        }
        if (id == kEof) {
            if (--depth == 0) {
                return;
            }
            continue;
        }
        if (depth != 1) {
            continue;
        }
        // A STRING record is used only while the last cell decoded was a text formula; any other
        // cell sets stringColumn back to -1.
        if (id == kString) {
            if (stringColumn >= 0) {
                // The slot already exists, because decodeCell() created it for the formula.
                rowCells_[stringColumn].text = readFormulaString(cursor, record);
                stringColumn = -1;
            }
            continue;
        }
        if (!IsCellRecord(id)) {
            continue;
        }
        // Runs are split where the row changes, so a different row means this run is done.
        if (U16(record.body.data()) != row) {
            return;
        }
        stringColumn = decodeCell(record);
    }
}

QString SheetReader::readFormulaString(RecordCursor& cursor, const Record& record) const {
    // The caller's cursor moves only past CONTINUE records, so the record that ends the loop is
    // read again by decodeRun().
    RecordCursor after = cursor;
    // Copied: reading on may move the stream's window.
    std::vector<QByteArray> bodies{record.body.toByteArray()};
    Record next;
    while (after.next(next) && next.id == kContinue) {
        bodies.push_back(next.body.toByteArray());
        cursor = after;
    }
    ContinuedReader reader(std::vector<QByteArrayView>(bodies.begin(), bodies.end()));
    return globals_.biff8 ? reader.unicodeString() : reader.byteString(*globals_.codePage);
}

int SheetReader::decodeCell(const Record& record) {
    const quint16 id = record.id;
    const char* p = record.body.data();
    const quint16 column = U16(p + 2);
    const quint16 xf = U16(p + 4);
    if (id == kMulRk) {
        // Items are 6 bytes (16-bit xf, then a 32-bit RK) starting at offset 4; a 20-byte body
        // gives (20 - 6) / 6 = 2 items, at offsets 4 and 10.
        const qsizetype count = (record.body.size() - 6) / 6;
        for (qsizetype i = 0; i < count; ++i) {
            // Items fill consecutive columns; starting at column 254, four items set only 254 and
            // 255.
            const qsizetype c = column + i;
            if (c >= kMaxColumns) {
                break;
            }
            const char* item = p + 4 + 6 * i;
            setNumber(slot(int(c)), RkValue(U32(item + 2)), U16(item));
        }
        return -1;
    }
    // MULBLANK creates no slots, whereas a single BLANK does; a column past 255 is dropped.
    if (id == kMulBlank || column >= kMaxColumns) {
        return -1;
    }
    switch (id) {
        case kNumber:
            setNumber(slot(column), F64(p + 6), xf);
            break;
        case kRk:
            setNumber(slot(column), RkValue(U32(p + 6)), xf);
            break;
        case kLabelSst: {
            const quint32 index = U32(p + 6);
            // An index past the shared string table is damage rather than an empty cell.
            if (index >= globals_.sst.size()) {
                ThrowXlsDamaged(QStringLiteral("ячейка ссылается на несуществующую строку"));
            }
            CellValue& cell = slot(column);
            cell.kind = CellValue::Kind::Text;
            cell.text = globals_.sst[index];
            break;
        }
        case kLabel:
        case kRString: {
            // The string starts after row, column and xf and is read from this body alone.
            ContinuedReader reader({record.body.sliced(6)});
            CellValue& cell = slot(column);
            cell.kind = CellValue::Kind::Text;
            cell.text =
                globals_.biff8 ? reader.unicodeString() : reader.byteString(*globals_.codePage);
            break;
        }
        case kBoolErr: {
            CellValue& cell = slot(column);
            // Byte 7 picks the kind: 0 makes byte 6 a boolean, anything else makes byte 6 an error
            // code.
            if (p[7] == 0) {
                cell.kind = CellValue::Kind::Boolean;
                cell.boolean = p[6] != 0;
            } else {
                cell.kind = CellValue::Kind::Error;
                cell.errorCode = quint8(p[6]);
            }
            break;
        }
        case kFormula:
            // Only a text result returns the column, which decodeRun() fills from the next STRING
            // record.
            if (decodeFormulaResult(slot(column), p + 6, xf)) return column;
            break;
        default:  // BLANK: a formatted empty cell
            slot(column);
            break;
    }
    return -1;
}

bool SheetReader::decodeFormulaResult(CellValue& cell, const char* value, quint16 xf) const {
    // The 8-byte result is a double unless its last two bytes are 0xFFFF; in that case byte 0
    // gives the type and byte 2 the value.
    if (U16(value + 6) != 0xFFFF) {
        setNumber(cell, F64(value), xf);
        return false;
    }
    switch (quint8(value[0])) {
        case 0:  // text, in the STRING record that follows
            cell.kind = CellValue::Kind::Text;
            return true;
        case 1:
            cell.kind = CellValue::Kind::Boolean;
            cell.boolean = value[2] != 0;
            break;
        case 2:
            cell.kind = CellValue::Kind::Error;
            cell.errorCode = quint8(value[2]);
            break;
        // Every type byte above 2 comes here, not only 3.
        default:  // 3: an empty string
            // xlwt stores this placeholder for every formula and no
            // RECALCID: the result is unknown, not empty.
            cell.kind = globals_.biff8 && !globals_.hasRecalcId ? CellValue::Kind::Uncalculated
                                                                : CellValue::Kind::Text;
            break;
    }
    return false;
}

}  // namespace sheet::xls
