#pragma once

#include <QString>
#include <memory>

#include "sheet/cell_value.h"

namespace sheet {

// An open workbook, read-only: the cells of its active worksheet. Rows are
// meant to be read in increasing order (a forward stream keeps the current
// row at hand); a cell of the current row may be read any number of times.
// Reading an earlier row again is allowed but may restart the stream.
class Workbook {
public:
    virtual ~Workbook() = default;

    // Row and column are 1-based, as the worksheet numbers them.
    virtual CellValue cell(int row, int column) = 0;

    // The last row that holds a value (0 for an empty sheet).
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
