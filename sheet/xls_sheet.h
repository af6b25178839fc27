#pragma once

#include <QByteArrayView>
#include <vector>

#include "sheet/cell_value.h"
#include "sheet/xls_globals.h"
#include "sheet/xls_records.h"

namespace sheet::xls {

// The cells of one worksheet substream. Opening makes one pass over the
// cell records, counting the rows and keeping, per row, only where its
// records start; a row's cells are read from the stream and decoded when the
// row is first asked for, and kept until another row is asked for. Memory is
// a few bytes per row beside what the stream holds (a window of the file).
class SheetReader {
public:
    // `stream` and `globals` must outlive the reader.
    SheetReader(StreamSource& stream, qsizetype bofOffset, const Globals& globals);

    // 0-based row and column; Empty outside the sheet.
    const CellValue& cell(int row, int column);

    // 1-based number of the last row with a value (BLANK cells don't count).
    int lastRow() const { return lastRow_; }

private:
    struct Run {
        quint32 row;
        quint32 offset;  // of the run's first cell record
    };

    void loadRow(int row);
    void decodeRun(int row, qsizetype offset);
    // The text of a formula's STRING record with its CONTINUE records;
    // leaves cursor on the last of them.
    QString readFormulaString(RecordCursor& cursor, const Record& record) const;
    // One cell record into the row; the column of a text formula whose text
    // follows in a STRING record, else -1.
    int decodeCell(const Record& record);
    // A formula's cached result; true when it is text still to come.
    bool decodeFormulaResult(CellValue& cell, const char* value, quint16 xf) const;
    CellValue& slot(int column);
    void setNumber(CellValue& cell, double number, quint16 xf) const;

    StreamSource& stream_;
    const Globals& globals_;
    std::vector<Run> runs_;  // in row order: where the records of each row start
    int lastRow_ = 0;
    int currentRow_ = -1;
    std::vector<CellValue> rowCells_;
    CellValue empty_;
};

}  // namespace sheet::xls
