#pragma once

#include <QString>
#include <memory>

#include "sheet/cell_value.h"

namespace sheet {

// The size of a sheet as far as it is known before reading it through.
struct SheetExtent {
    // The last row the sheet says it uses, when that is plausible; 0 when
    // it says none. A sheet may still hold rows past it.
    int statedLastRow = 0;
    // Bytes of the sheet read so far up to the last row handed out, and all
    // its bytes; both 0 when the reader does not count them.
    qint64 bytesRead = 0;
    qint64 bytesTotal = 0;
};

// An open workbook, read-only: the cells of its active worksheet. Rows are
// meant to be read in increasing order (a forward stream keeps the current
// row at hand); a cell of the current row may be read any number of times.
// Reading an earlier row again is allowed but may restart the stream.
class Workbook {
public:
    virtual ~Workbook() = default;

    // Row and column are 1-based, as the worksheet numbers them.
    virtual CellValue cell(int row, int column) = 0;

    // True when no row from `row` on holds a value: the data has ended.
    // Reads forward only as far as the next row that holds one.
    virtual bool endsBefore(int row) = 0;

    // What the reader can tell of the sheet's size without reading it
    // through, and how far it has read: for a progress bar.
    virtual SheetExtent extent() const = 0;

    // The last row that holds a value (0 for an empty sheet). An .xlsx
    // sheet is read through once more for it: reading forward with
    // endsBefore() needs no such pass.
    virtual int lastRow() = 0;

    // Text of the cell as the importer sees it; throws CellValueError for an
    // error value (the message names the cell), SheetError when the file
    // cannot be read.
    QString cellText(int row, int column);
};

// Opens a workbook file read-only. The type is decided by the content, not
// the extension. Throws SheetError with a Russian message saying why a file
// cannot be read (another format, encrypted, damaged, .xlsb).
std::unique_ptr<Workbook> OpenWorkbook(const QString& path);

}  // namespace sheet
