#pragma once

#include <QString>

#include "sheet/columns.h"
#include "sheet/workbook.h"

namespace sheet {

// A cell of an input column as the importer reads it.
struct ColumnCell {
    QString text;
    // A formula whose result the file does not hold: read as empty.
    bool uncalculated = false;
    // Characters no host database can store were removed from the text.
    bool charactersRemoved = false;
};

// Reads the cell for that input column: a text column takes a zero-padded
// number as shown (012345), every column loses the characters
// RemoveUnstorableCharacters removes. Throws CellValueError for an error
// value (the message names the cell), SheetError when the file cannot be
// read.
ColumnCell ReadColumnCell(Workbook& workbook, int row, ColumnNo column);

// The text without control characters other than TAB, LF and CR, and
// without halves of surrogate pairs standing alone. NUL ends text in
// PostgreSQL and in C strings; the other controls are invisible in the host's
// forms and in the report, and a lone surrogate is no character at all. TAB,
// LF and CR stay: a line break typed in a cell (an address on two lines) is
// the operator's own text, and every host engine stores it.
QString RemoveUnstorableCharacters(const QString& text, bool& removed);

}  // namespace sheet
