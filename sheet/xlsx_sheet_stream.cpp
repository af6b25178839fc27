/*
 * Streams the rows of one worksheet part, parsing the XML in 64 KiB chunks and turning each row's
 * c elements into typed XlsxRawCell values. Element events drive a small state machine of
 * inSheetData_, inRow_, inCell_ and the value, inline and text flags. startCell resets the
 * per-cell state and endCell classifies the cell and stores it. endRow queues a row that has cells
 * and suspends the parser, so next() hands back rows one by one while the parser's position is
 * kept between calls. Any malformed row or cell throws SheetError through fail(), naming the part
 * and the cell.
 */
#include "sheet/xlsx_sheet_stream.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "sheet/xlsx_shared_strings.h"
#include "sheet/xlsx_text.h"
#include "support/error.h"

namespace sheet {

namespace {

constexpr int kChunkBytes = 1 << 16;

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

// from_chars rejects a leading '+' but accepts "inf" and "nan", so the '+' is stripped first and
// non-finite results are refused: "  +1.5 " gives 1.5, while "1e400" (out of range) and "nan"
// fail.
bool ParseDouble(std::string_view text, double& value) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(value);
}

// Unsigned parsing turns down a minus sign, and the empty check turns down text that trims to
// nothing.
bool ParseIndex(std::string_view text, quint32& value) {
    text = Trimmed(text);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Negative numbers parse here and are rejected by the range check in startRow.
bool ParseRowNumber(const char* text, int& value) {
    if (!text) return false;
    const std::string_view view = Trimmed(text);
    const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
    return !view.empty() && result.ec == std::errc() && result.ptr == view.data() + view.size();
}

}  // namespace

// Binary search by column; it relies on endRow having sorted the cells. When a column appears
// twice, lower_bound finds the first of them.
const XlsxRawCell* XlsxRow::find(int column) const {
    const auto it =
        std::lower_bound(cells.begin(), cells.end(), column,
                         [](const XlsxRawCell& cell, int wanted) { return cell.column < wanted; });
    return it != cells.end() && it->column == column ? &*it : nullptr;
}

// Converts an ISO date, time or date-time into a serial day count. Text with a 'T' splits into
// date and time, text with a colon is time only, and anything else is date only. The time adds a
// fraction of a day: "06:00" gives 0.25 and "12:00" gives 0.5.
bool IsoDateSerial(const QString& text, bool date1904, double& serial) {
    const QString trimmed = text.trimmed();
    const qsizetype t = trimmed.indexOf(u'T');
    QString datePart = trimmed;
    QString timePart;
    if (t >= 0) {
        datePart = trimmed.left(t);
        timePart = trimmed.mid(t + 1);
    } else if (trimmed.contains(u':')) {
        datePart.clear();
        timePart = trimmed;
    }
    double days = 0;
    if (!datePart.isEmpty()) {
        const QDate date = QDate::fromString(datePart, Qt::ISODate);
        if (!date.isValid()) return false;
        days = double(QDate(1899, 12, 30).daysTo(date));
        // Serials below 61 come before the counted leap day, so they are one lower than a true day
        // count; from 61 on, the two counts agree.
        if (days < 61) days -= 1;  // the 1900 system counts a 29 February 1900
        // The 1904 system starts 1,462 days after the 1900 system, so its serials are that much
        // smaller.
        if (date1904) days -= 1462;
    }
    if (!timePart.isEmpty()) {
        // A trailing Z is dropped, because QTime does not parse it.
        if (timePart.endsWith(u'Z')) timePart.chop(1);
        const QTime time = QTime::fromString(timePart, Qt::ISODateWithMs);
        if (!time.isValid()) return false;
        days += time.msecsSinceStartOfDay() / 86400000.0;
    }
    serial = days;
    return true;
}

XlsxSheetStream::XlsxSheetStream(const XlsxPackage& package, const QString& part, bool date1904,
                                 bool fullCalcOnLoad, qsizetype sharedStrings)
    : stream_(package.open(part)),
      parser_(*this, stream_->partName()),
      part_(stream_->partName()),
      date1904_(date1904),
      fullCalcOnLoad_(fullCalcOnLoad),
      sharedStrings_(sharedStrings) {}

XlsxSheetStream::~XlsxSheetStream() = default;

// Fills the parser until a row is queued. A suspended parser resumes on the bytes it already
// holds; otherwise a new chunk is read, and a read of zero bytes tells the parser the input is
// final.
bool XlsxSheetStream::next(XlsxRow& row) {
    while (ready_.empty()) {
        if (finished_) return false;
        XmlParser::Status status;
        if (suspended_) {
            status = parser_.resume();
        } else {
            char* buffer = parser_.buffer(kChunkBytes);
            const qint64 got = stream_->read(buffer, kChunkBytes);
            status = parser_.parse(int(got), got == 0);
        }
        suspended_ = status == XmlParser::Status::Suspended;
        finished_ = status == XmlParser::Status::Finished;
    }
    // The caller's previous row is swapped into the queue slot, and its cell vector is kept as
    // spare_; endRow then reuses that vector's capacity for the next row.
    std::swap(row, ready_.front());
    spare_ = std::move(ready_.front().cells);
    ready_.pop_front();
    return true;
}

void XlsxSheetStream::fail(const QString& problem) const {
    throw SheetError(QStringLiteral("Файл повреждён: %1 (часть «%2»).").arg(problem, part_));
}

void XlsxSheetStream::startElement(const XmlName& name, const XmlAttributes& attributes) {
    if (name.ns != XmlNs::Spreadsheet) return;
    const std::string_view local = name.local;
    // Cell children are tested first, so v, is, f and t are only recognised inside a c element.
    // Outside a cell, c counts only inside row, and row only inside sheetData.
    if (inCell_) {
        if (local == "v") {
            inValue_ = true;
            value_.clear();
        } else if (local == "is") {
            inInline_ = true;
            hasInline_ = true;
        } else if (local == "f") {
            hasFormula_ = true;
        } else if (local == "rPh") {
            ++phonetic_;
        } else if (local == "t" && inInline_ && phonetic_ == 0) {
            inText_ = true;
        }
    } else if (local == "c" && inRow_) {
        startCell(attributes);
    } else if (local == "row" && inSheetData_) {
        startRow(attributes);
    } else if (local == "sheetData") {
        inSheetData_ = true;
    } else if (local == "dimension" && lastRowNumber_ == 0) {
        readDimension(attributes);
    }
}

// "A1:BH101", or "A1" for a single cell. Only a guide to the sheet's size:
// some writers leave it at "A1" or wrong.
void XlsxSheetStream::readDimension(const XmlAttributes& attributes) {
    const char* ref = attributes.value("ref");
    if (!ref) return;
    std::string_view last(ref);
    // Example: "A1:BH101" keeps "BH101" and gives row 101, and a bare "A1" gives row 1. An
    // unreadable or out-of-range reference leaves the value unchanged.
    if (const auto colon = last.find(':'); colon != std::string_view::npos)
        last.remove_prefix(colon + 1);
    int row = 0;
    int column = 0;
    if (ParseCellReference(Trimmed(last), row, column) && row >= 1 && row <= kXlsxMaxRow)
        dimensionLastRow_ = row;
}

void XlsxSheetStream::endElement(const XmlName& name) {
    if (name.ns != XmlNs::Spreadsheet) return;
    const std::string_view local = name.local;
    if (inCell_) {
        if (local == "v") {
            inValue_ = false;
            // hasValue_ is set even by an empty <v/>; endCell uses it to tell an empty result
            // apart from no result at all.
            hasValue_ = true;
        } else if (local == "t") {
            inText_ = false;
        } else if (local == "rPh") {
            --phonetic_;
        } else if (local == "is") {
            inInline_ = false;
        } else if (local == "c") {
            endCell();
        }
    } else if (local == "row" && inRow_) {
        endRow();
    } else if (local == "sheetData") {
        inSheetData_ = false;
    }
}

void XlsxSheetStream::characters(const char* data, int length) {
    // Only v text and inline t text are kept; a cell has at most one of these targets active at
    // any time.
    std::string* target = inValue_ ? &value_ : (inText_ ? &inline_ : nullptr);
    if (!target) return;
    if (target->size() + std::size_t(length) > std::size_t(kMaxCellTextBytes))
        fail(QStringLiteral("текст ячейки в строке %1 длиннее допустимого").arg(row_.number));
    target->append(data, std::size_t(length));
}

void XlsxSheetStream::startRow(const XmlAttributes& attributes) {
    // A row without r takes the number after the previous row.
    int number = lastRowNumber_ + 1;
    if (const char* r = attributes.value("r")) {
        if (!ParseRowNumber(r, number))
            fail(QStringLiteral("неверный номер строки «%1»").arg(QString::fromUtf8(r)));
    }
    if (number < 1 || number > kXlsxMaxRow)
        fail(QStringLiteral("номер строки %1 вне листа").arg(number));
    // Row numbers must rise strictly, so a repeated or backward row, such as 3 after 3, is treated
    // as damage.
    if (number <= lastRowNumber_)
        fail(QStringLiteral("строка %1 записана после строки %2").arg(number).arg(lastRowNumber_));
    lastRowNumber_ = number;
    row_.number = number;
    row_.cells.clear();
    // Resetting the column means a first cell written without a reference lands in column 1.
    lastColumn_ = 0;
    rowSorted_ = true;
    inRow_ = true;
}

void XlsxSheetStream::startCell(const XmlAttributes& attributes) {
    cell_ = XlsxRawCell();
    cell_.column = lastColumn_ + 1;  // a cell without a reference follows the one before
    if (const char* r = attributes.value("r")) {
        int row = 0;
        if (!ParseCellReference(r, row, cell_.column))
            fail(QStringLiteral("неверный адрес ячейки «%1»").arg(QString::fromUtf8(r)));
    }
    if (cell_.column > kXlsxMaxColumn)
        fail(QStringLiteral("ячейка за последним столбцом в строке %1").arg(row_.number));
    lastColumn_ = cell_.column;

    if (const char* s = attributes.value("s")) {
        // A style that does not read as a number falls back to the default format 0 instead of
        // failing.
        if (!ParseIndex(s, cell_.style)) cell_.style = 0;
    }
    cellType_ = CellType::Number;
    // With no t attribute the cell is a number. A type outside the known set is treated as damage.
    if (const char* t = attributes.value("t")) {
        const std::string_view type(t);
        if (type == "n")
            cellType_ = CellType::Number;
        else if (type == "s")
            cellType_ = CellType::Shared;
        else if (type == "str")
            cellType_ = CellType::FormulaText;
        else if (type == "inlineStr")
            cellType_ = CellType::InlineText;
        else if (type == "b")
            cellType_ = CellType::Boolean;
        else if (type == "e")
            cellType_ = CellType::Error;
        else if (type == "d")
            cellType_ = CellType::Iso;
        else
            fail(QStringLiteral("неизвестный тип «%1» ячейки %2")
                     .arg(QString::fromUtf8(t), CellReference(row_.number, cell_.column)));
    }
    inCell_ = true;
    // Each cell reuses these members, so every flag and buffer from the cell before is cleared.
    hasValue_ = hasFormula_ = hasInline_ = inValue_ = inInline_ = inText_ = false;
    phonetic_ = 0;
    value_.clear();
    inline_.clear();
}

void XlsxSheetStream::endCell() {
    inCell_ = false;
    auto bad = [&](const char* what) {
        fail(QStringLiteral("%1 в ячейке %2")
                 .arg(QString::fromUtf8(what), CellReference(row_.number, cell_.column)));
    };
    using Type = XlsxRawCell::Type;
    // A formula whose result the writer left to the spreadsheet program: no
    // result, an empty number, or any result when the workbook asks for a
    // full calculation on opening (XlsxWriter stores 0, openpyxl nothing).
    // An empty text result (t="str") is a real result.
    const bool emptyValue = !hasValue_ || Trimmed(value_).empty();
    // Example: <c t="str"><f>…</f><v></v></c> keeps an empty text result, while the same cell
    // without t, or in a workbook with fullCalcOnLoad, becomes Uncalculated.
    if (hasFormula_ &&
        (fullCalcOnLoad_ || !hasValue_ || (emptyValue && cellType_ != CellType::FormulaText))) {
        cellType_ = CellType::Uncalculated;
    }
    switch (cellType_) {
        case CellType::Uncalculated:
            cell_.type = Type::Uncalculated;
            break;
        case CellType::InlineText:
            // An inline string keeps its text in <is>; a stray <v> is ignored.
            if (!hasInline_) return;
            cell_.type = Type::Text;
            cell_.text = DecodeXstring(inline_);
            break;
        case CellType::Error:
            // An error cell without a value is how some writers (1C) store
            // an empty cell; every spreadsheet program shows it empty.
            if (emptyValue) return;
            cell_.type = Type::Error;
            // The error text is kept trimmed, so it matches ErrorCode's table even with whitespace
            // around it.
            cell_.text = QString::fromUtf8(Trimmed(value_).data(), Trimmed(value_).size());
            break;
        default:
            // No <v>: an empty cell, or a formula without a cached result.
            if (!hasValue_) return;
            switch (cellType_) {
                case CellType::Number:
                    // Cells that return here are never stored, so an empty cell simply has no
                    // entry in the row.
                    if (Trimmed(value_).empty()) return;
                    cell_.type = Type::Number;
                    if (!ParseDouble(value_, cell_.number)) bad("число не читается");
                    break;
                case CellType::Shared:
                    if (Trimmed(value_).empty()) return;
                    cell_.type = Type::Shared;
                    if (!ParseIndex(value_, cell_.shared)) bad("номер строки таблицы не читается");
                    // Checked against the count given at construction, which is what lets the
                    // reader look up shared strings without a bounds check.
                    if (qsizetype(cell_.shared) >= sharedStrings_) {
                        fail(QStringLiteral("ячейка %1 ссылается на строку %2, а в таблице строк "
                                            "их %3")
                                 .arg(CellReference(row_.number, cell_.column))
                                 .arg(cell_.shared)
                                 .arg(sharedStrings_));
                    }
                    break;
                case CellType::FormulaText:
                    cell_.type = Type::Text;
                    cell_.text = DecodeXstring(value_);
                    break;
                case CellType::Boolean: {
                    const std::string_view v = Trimmed(value_);
                    if (v.empty()) return;
                    cell_.type = Type::Boolean;
                    // Only 1/0 and true/false are accepted; any other non-empty text fails.
                    if (v == "1" || v == "true")
                        cell_.number = 1;
                    else if (v == "0" || v == "false")
                        cell_.number = 0;
                    else
                        bad("логическое значение не читается");
                    break;
                }
                case CellType::Iso:
                    if (Trimmed(value_).empty()) return;
                    cell_.type = Type::Date;
                    // The whole value is passed untrimmed; IsoDateSerial trims it itself.
                    if (!IsoDateSerial(QString::fromUtf8(value_.data(), value_.size()), date1904_,
                                       cell_.number))
                        bad("дата не читается");
                    break;
                default:
                    break;
            }
    }
    // A row cannot hold more cells than there are columns, which bounds the memory one row can
    // take.
    if (row_.cells.size() >= std::size_t(kXlsxMaxColumn))
        fail(QStringLiteral("в строке %1 слишком много ячеек").arg(row_.number));
    // A column at or below the last stored one, whether out of order or repeated, marks the row
    // for sorting.
    if (!row_.cells.empty() && row_.cells.back().column >= cell_.column) rowSorted_ = false;
    row_.cells.push_back(std::move(cell_));
}

void XlsxSheetStream::endRow() {
    inRow_ = false;
    if (row_.cells.empty()) return;  // styled blanks only: no value in this row
    if (!rowSorted_) {
        // A stable sort keeps repeated columns in document order, so find returns the first one
        // written.
        std::stable_sort(
            row_.cells.begin(), row_.cells.end(),
            [](const XlsxRawCell& a, const XlsxRawCell& b) { return a.column < b.column; });
    }
    // The parser's byte index at the row's end is the progress figure the reader reports.
    row_.endOffset = parser_.byteIndex();
    ready_.push_back(std::move(row_));
    row_ = XlsxRow();
    // Taking over the spare vector keeps its capacity, and clearing it drops the cells of the row
    // already handed out.
    row_.cells = std::move(spare_);
    row_.cells.clear();
    // Suspending makes parse or resume return with this row queued, so next() can hand it out
    // before any later row is parsed.
    parser_.suspend();
}

}  // namespace sheet
