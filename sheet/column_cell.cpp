/*
 * Turns a workbook cell into the text for one input column. Error values throw with the cell
 * named; text columns take zero-padded numbers as shown, other columns take the plain value text;
 * then unstorable characters are stripped and both flags are set.
 */
#include "sheet/column_cell.h"

#include "sheet/xlsx_text.h"
#include "support/error.h"

namespace sheet {

namespace {

// A control other than TAB, LF or CR, or a surrogate without its partner next to it; `begin` and
// `end` keep the neighbour checks inside the text.
bool IsUnstorable(const QChar* at, const QChar* begin, const QChar* end) {
    const char16_t c = at->unicode();
    if (c < 0x20) return c != u'\t' && c != u'\n' && c != u'\r';
    if (QChar::isHighSurrogate(c)) return at + 1 == end || !at[1].isLowSurrogate();
    if (QChar::isLowSurrogate(c)) return at == begin || !at[-1].isHighSurrogate();
    return false;
}

}  // namespace

QString RemoveUnstorableCharacters(const QString& text, bool& removed) {
    removed = false;
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    const QChar* p = begin;
    while (p != end && !IsUnstorable(p, begin, end)) ++p;
    // The original text is returned uncopied and a copy is made only from the first bad character
    // on.
    if (p == end) return text;  // the common case: nothing to copy
    removed = true;
    QString clean;
    clean.reserve(text.size());
    clean.append(begin, p - begin);
    for (; p != end; ++p) {
        if (!IsUnstorable(p, begin, end)) clean.append(*p);
    }
    return clean;
}

ColumnCell ReadColumnCell(Workbook& workbook, int row, ColumnNo column) {
    const CellValue value = workbook.cell(row, column);
    if (value.kind == CellValue::Kind::Error)
        throw CellValueError(CellErrorMessage(value, CellReference(row, column)));
    ColumnCell cell;
    cell.uncalculated = value.kind == CellValue::Kind::Uncalculated;
    // A positive kind marks a text column; coded, date and integer columns get the value text.
    const QString text = ColumnKind(column) > 0 ? CellShownText(value) : CellValueText(value);
    cell.text = RemoveUnstorableCharacters(text, cell.charactersRemoved);
    return cell;
}

}  // namespace sheet
