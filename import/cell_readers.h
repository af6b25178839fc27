#pragma once

// The readers every stored value passes through. A reader reads one cell of
// the current row, checks it by the rule of its kind and returns the value,
// a replacement or Null (an invalid QVariant); where it replaces or drops a
// value it adds a remark. Only a cell that cannot be read, or a failing
// statement, throws.

#include <QDate>
#include <QString>
#include <QVariant>
#include <bitset>
#include <initializer_list>
#include <span>

#include "sheet/columns.h"
#include "support/text_cut.h"

namespace import {

class RowContext;
using sheet::ColumnNo;

// Allowed whole numbers 0..255 of a coded column; the empty set allows any
// whole number.
class CodeSet {
public:
    CodeSet() = default;
    CodeSet(std::initializer_list<int> codes);
    static CodeSet Range(int first, int last);
    bool contains(int n) const { return n >= 0 && n <= 255 && bits_.test(static_cast<size_t>(n)); }
    bool empty() const { return bits_.none(); }

private:
    std::bitset<256> bits_;
};

// Whole-number conversion of cell text: leading blanks and one sign allowed,
// nothing after the digits; anything else (a fraction, letters, overflow)
// gives the fallback.
int ToIntDef(const QString& text, int fallback);

// Cuts text to the maximum length of a text column (unchanged for other
// kinds): the text as the column will store it.
QString CutToColumn(const QString& text, ColumnNo column);

// Four characters forming a year 1900..2050, or dd.mm.yyyy forming a valid
// calendar date.
bool IsDateOrYear(const QString& text);

// The text of a cell of the current row as the column reads it (see
// sheet::ReadColumnCell); a formula without a result or removed characters
// give one remark per cell and row.
QString CellText(RowContext& ctx, ColumnNo column);
// Adds a remark of the catalogue (import/remarks.h) about the current row:
// "<row> <message>" with the column's caption for "%s" (column 0 names none)
// and, when earlierRow is not 0, the row that met the same passport before.
// Tells the host.
void AddRemark(RowContext& ctx, const char* message, ColumnNo column = 0, int earlierRow = 0);
// Always-loaded columns, or a ticked field-list item. Does not look at the
// cell.
bool IsLoaded(const RowContext& ctx, ColumnNo column);

// Text cut to the column's maximum with a remark; Null when empty.
QVariant ReadText(RowContext& ctx, ColumnNo column);
QVariant ReadSetCode(RowContext& ctx, ColumnNo column, const CodeSet& allowed, bool nullIfInvalid);
// Position of the cell's text among the words (case ignored, no trimming),
// or the default with a remark.
int ReadListIndex(RowContext& ctx, ColumnNo column, std::span<const char* const> words,
                  int defaultIndex);
// A QDate, or Null / today's date with a remark.
QVariant ReadDate(RowContext& ctx, ColumnNo column, bool nullIfInvalid);
// The cell's text when it is empty or a date or year, else empty text with a
// remark.
QString ReadDateOrYear(RowContext& ctx, ColumnNo column);
// A postal code 100000..999999, or Null (with a remark unless the cell is empty).
QVariant ReadPostCode(RowContext& ctx, ColumnNo column);
// A military commissariat code present in KOVK, or the smallest one with a
// remark.
int ReadCommissariat(RowContext& ctx, ColumnNo column);

}  // namespace import
