/*
 * Builds real .xlsx workbooks for the tests through libxlsxwriter, then patches the saved zip so
 * formula cells can hold error results and keep their stored results. The constructor opens the
 * workbook with a first sheet. Each typed write method turns 1-based row and column numbers into
 * libxlsxwriter's 0-based ones, looks up the sheet by index, and reports any library error as a
 * non-fatal test failure. Number formats are created once for each distinct format string or
 * built-in id and then reused. save(), called directly or by the destructor, closes the workbook
 * and rewrites XML parts through ReadZipMember/ReplaceZipMember; no write is accepted after it.
 */
#include "xlsx_builder.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <vector>

#include "sheet/columns.h"
#include "zip_package.h"

namespace test {

namespace {

// Row must be at least 1: Row(1) gives library row 0, the header row of a sheet.
lxw_row_t Row(int row) {
    return static_cast<lxw_row_t>(row - 1);
}
// Same shift for columns: Col(1) is library column 0, shown as "A".
lxw_col_t Col(int column) {
    return static_cast<lxw_col_t>(column - 1);
}

// Milliseconds become fractional seconds: 12:30:05.250 gives second 5.25. The midnight default
// gives date-only cells no time part.
lxw_datetime ToLxw(const QDate& date, const QTime& time = QTime(0, 0)) {
    return lxw_datetime{date.year(), date.month(),  date.day(),
                        time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

// A failed write adds a non-fatal failure and the test goes on, so later cells are still written
// and every failure is reported.
void Check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR) ADD_FAILURE() << what << ": " << lxw_strerror(error);
}

// "A1"-style reference of a 1-based cell.
QByteArray CellRef(int row, int column) {
    QByteArray letters;
    // Bijective base 26, built from the last letter backwards. Column 28: (27 % 26) gives 'B',
    // then c = 27 / 26 = 1 gives 'A', so the result is "AB". Column 26: 25 % 26 gives 'Z', then c
    // = 0, so the result is "Z".
    for (int c = column; c > 0; c = (c - 1) / 26) letters.prepend(char('A' + (c - 1) % 26));
    return letters + QByteArray::number(row);
}

}  // namespace

XlsxBuilder::XlsxBuilder(const QString& path) : path_(path) {
    // If this fails, workbook_ stays null. addSheet then returns -1, the format helpers return
    // null, and save() does nothing.
    workbook_ = workbook_new(path.toUtf8().constData());
    if (!workbook_) {
        ADD_FAILURE() << "workbook_new failed for " << path.toStdString();
        return;
    }
    // This becomes sheet index 0, the default `sheet` argument of every write method.
    addSheet(QStringLiteral("Лист1"));
}

XlsxBuilder::~XlsxBuilder() {
    // A builder that goes out of scope still leaves a finished file behind.
    if (!saved_) save();
}

int XlsxBuilder::addSheet(const QString& name) {
    if (!workbook_) return -1;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_, name.toUtf8().constData());
    if (!sheet) ADD_FAILURE() << "workbook_add_worksheet failed for " << name.toStdString();
    // A failed sheet is still added, as null, so the returned indexes keep matching the order of
    // the calls. The null check in each write method then skips writes to that sheet.
    sheets_.append(sheet);
    return int(sheets_.size()) - 1;
}

void XlsxBuilder::setActiveSheet(int sheet) {
    // Makes this sheet the one selected when the file is opened.
    if (lxw_worksheet* ws = sheetAt(sheet)) worksheet_activate(ws);
}

void XlsxBuilder::text(int row, int column, const QString& value, int sheet) {
    if (lxw_worksheet* ws = sheetAt(sheet))
        Check(
            worksheet_write_string(ws, Row(row), Col(column), value.toUtf8().constData(), nullptr),
            "worksheet_write_string");
}

void XlsxBuilder::number(int row, int column, double value, const char* numFormat, int sheet) {
    if (lxw_worksheet* ws = sheetAt(sheet))
        Check(worksheet_write_number(ws, Row(row), Col(column), value, formatFor(numFormat)),
              "worksheet_write_number");
}

void XlsxBuilder::date(int row, int column, const QDate& value, const char* numFormat, int sheet) {
    if (lxw_worksheet* ws = sheetAt(sheet)) {
        // The date is written at midnight, so the cell holds a whole-day serial value.
        lxw_datetime when = ToLxw(value);
        Check(worksheet_write_datetime(ws, Row(row), Col(column), &when, formatFor(numFormat)),
              "worksheet_write_datetime");
    }
}

void XlsxBuilder::dateTime(int row, int column, const QDateTime& value, const char* numFormat,
                           int sheet) {
    if (lxw_worksheet* ws = sheetAt(sheet)) {
        lxw_datetime when = ToLxw(value.date(), value.time());
        Check(worksheet_write_datetime(ws, Row(row), Col(column), &when, formatFor(numFormat)),
              "worksheet_write_datetime");
    }
}

void XlsxBuilder::numberBuiltin(int row, int column, double value, int formatId, int sheet) {
    if (lxw_worksheet* ws = sheetAt(sheet))
        Check(worksheet_write_number(ws, Row(row), Col(column), value, builtinFormat(formatId)),
              "worksheet_write_number");
}

void XlsxBuilder::richText(int row, int column, const QStringList& runs, int sheet) {
    lxw_worksheet* ws = sheetAt(sheet);
    if (!ws) return;
    // The UTF-8 buffers must outlive the write call, because each tuple points into them.
    QList<QByteArray> texts;
    for (const QString& run : runs) texts.append(run.toUtf8());
    // Sized before any address is taken, so &tuples[i] cannot move through reallocation.
    std::vector<lxw_rich_string_tuple> tuples(texts.size());
    std::vector<lxw_rich_string_tuple*> pointers;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Even indexes are plain and odd ones bold: runs {"a","b","c"} give plain, bold, plain.
        tuples[i].format = i % 2 ? boldFormat() : nullptr;
        tuples[i].string = texts[i].data();
        pointers.push_back(&tuples[i]);
    }
    // worksheet_write_rich_string reads the pointer array up to this null entry.
    pointers.push_back(nullptr);
    Check(worksheet_write_rich_string(ws, Row(row), Col(column), pointers.data(), nullptr),
          "worksheet_write_rich_string");
}

void XlsxBuilder::boolean(int row, int column, bool value, int sheet) {
    if (lxw_worksheet* ws = sheetAt(sheet))
        Check(worksheet_write_boolean(ws, Row(row), Col(column), value ? 1 : 0, nullptr),
              "worksheet_write_boolean");
}

void XlsxBuilder::formula(int row, int column, const QString& formula, double cachedResult,
                          int sheet) {
    // keepCachedResults later removes the recalculation request, so readers take cachedResult as
    // the formula's stored value.
    if (lxw_worksheet* ws = sheetAt(sheet))
        Check(worksheet_write_formula_num(ws, Row(row), Col(column), formula.toUtf8().constData(),
                                          nullptr, cachedResult),
              "worksheet_write_formula_num");
}

void XlsxBuilder::formulaText(int row, int column, const QString& formula,
                              const QString& cachedResult, int sheet) {
    if (lxw_worksheet* ws = sheetAt(sheet))
        Check(worksheet_write_formula_str(ws, Row(row), Col(column), formula.toUtf8().constData(),
                                          nullptr, cachedResult.toUtf8().constData()),
              "worksheet_write_formula_str");
}

void XlsxBuilder::error(int row, int column, const QString& errorText, int sheet) {
    // libxlsxwriter stores every text result as a string result (t="str");
    // save() turns these cells into error cells (t="e") afterwards.
    formulaText(row, column, QStringLiteral("NA()"), errorText, sheet);
    // Stores the sheet index and an "A1" reference, for example "C5" for row 5, column 3.
    errorCells_.append({sheet, CellRef(row, column)});
}

void XlsxBuilder::save() {
    if (saved_ || !workbook_) return;
    // Set before the close, so a second save() or the destructor never closes twice, and sheetAt
    // refuses any write from now on.
    saved_ = true;
    // The file exists only after workbook_close, so both zip patches must come after it.
    Check(workbook_close(workbook_), "workbook_close");
    // With a null workbook, formatFor, builtinFormat and boldFormat return null from now on.
    workbook_ = nullptr;
    markErrorCells();
    keepCachedResults();
}

void XlsxBuilder::keepCachedResults() {
    // libxlsxwriter asks for a full calculation on opening, which makes every
    // stored formula result a placeholder. The builder's formulas carry their
    // real results, as in a workbook a spreadsheet program saved.
    const QString part = QStringLiteral("xl/workbook.xml");
    QByteArray xml = ReadZipMember(path_, part);
    // A part without the attribute is left as it is, so no needless rewrite of the zip happens.
    if (!xml.contains(" fullCalcOnLoad=\"1\"")) return;
    // The leading space is removed with the attribute, so the element keeps well-formed spacing.
    xml.replace(" fullCalcOnLoad=\"1\"", "");
    ReplaceZipMember(path_, part, xml);
}

void XlsxBuilder::markErrorCells() {
    // libxlsxwriter names the worksheet parts sheet1.xml, sheet2.xml ... in order.
    QMap<int, QList<QByteArray>> bySheet;
    // Grouping by sheet means each worksheet part is read and rewritten only once. QMap visits the
    // sheets in index order.
    for (const auto& [sheet, ref] : errorCells_) bySheet[sheet].append(ref);
    for (auto it = bySheet.cbegin(); it != bySheet.cend(); ++it) {
        // Sheet index 0 is the part sheet1.xml.
        const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(it.key() + 1);
        QByteArray xml = ReadZipMember(path_, part);
        for (const QByteArray& ref : it.value()) {
            // The match is on the exact opening tag that libxlsxwriter writes for a string result,
            // e.g. <c r="B2" t="str">.
            const QByteArray from = "<c r=\"" + ref + "\" t=\"str\">";
            const QByteArray to = "<c r=\"" + ref + "\" t=\"e\">";
            // Without a match the replace does nothing, so the failure here is the only sign that
            // the cell kept its text type.
            if (!xml.contains(from)) ADD_FAILURE() << "no string result at " << ref.constData();
            xml.replace(from, to);
        }
        ReplaceZipMember(path_, part, xml);
    }
}

lxw_worksheet* XlsxBuilder::sheetAt(int sheet) const {
    // Rejects negative or unknown indexes, and every write after save().
    if (sheet < 0 || sheet >= sheets_.size() || saved_) {
        ADD_FAILURE() << "no worksheet " << sheet << " to write into";
        return nullptr;
    }
    return sheets_[sheet];
}

// Caches by format string, so every cell that uses "dd.mm.yyyy" shares one format. A null string
// gives the default style.
lxw_format* XlsxBuilder::formatFor(const char* numFormat) {
    if (!numFormat || !workbook_) return nullptr;
    const QString key = QString::fromUtf8(numFormat);
    auto it = formats_.find(key);
    if (it != formats_.end()) return it.value();
    lxw_format* format = workbook_add_format(workbook_);
    format_set_num_format(format, numFormat);
    formats_.insert(key, format);
    return format;
}

lxw_format* XlsxBuilder::builtinFormat(int formatId) {
    if (!workbook_) return nullptr;
    // Cached per id, in the same way as formatFor.
    auto it = builtinFormats_.find(formatId);
    if (it != builtinFormats_.end()) return it.value();
    lxw_format* format = workbook_add_format(workbook_);
    format_set_num_format_index(format, uint8_t(formatId));
    builtinFormats_.insert(formatId, format);
    return format;
}

lxw_format* XlsxBuilder::boldFormat() {
    // Created lazily, once, and shared by every bold rich-text run.
    if (!bold_ && workbook_) {
        bold_ = workbook_add_format(workbook_);
        format_set_bold(bold_);
    }
    return bold_;
}

void WriteImportSheet(const QString& path, const QList<SheetRow>& rows) {
    XlsxBuilder book(path);
    // Row 1 holds a caption for each column from 1 to kColumnCount.
    for (int column = 1; column <= sheet::kColumnCount; ++column)
        book.text(1, column, sheet::ColumnCaption(column));
    // Data rows follow one after another from kFirstDataRow, one sheet row for each SheetRow.
    int row = sheet::kFirstDataRow;
    for (const SheetRow& values : rows) {
        // The map keys are 1-based column numbers, so columns that are absent stay empty.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const QVariant& value = it.value();
            switch (value.typeId()) {
                case QMetaType::QString:
                    book.text(row, it.key(), value.toString());
                    break;
                case QMetaType::QDate:
                    book.date(row, it.key(), value.toDate());
                    break;
                case QMetaType::QDateTime:
                    book.dateTime(row, it.key(), value.toDateTime());
                    break;
                case QMetaType::Bool:
                    book.boolean(row, it.key(), value.toBool());
                    break;
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Double:
                    // Every integer type is written as a double number cell.
                    book.number(row, it.key(), value.toDouble());
                    break;
                default:
                    // A null QVariant leaves the cell empty without a failure. Any other type the
                    // switch does not handle is a test failure.
                    if (!value.isNull())
                        ADD_FAILURE() << "no cell kind for a value of type " << value.typeName();
                    break;
            }
        }
        ++row;
    }
    book.save();
}

SheetRow With(SheetRow row, const SheetRow& cells) {
    // Since row is taken by value, the caller's row is never changed. For example, With(Card(1),
    // {{4, ""}, {5, "x"}}) drops column 4 and sets column 5 to "x".
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        // Both a null and an empty QString count as empty here and remove the column.
        if (it.value().typeId() == QMetaType::QString && it.value().toString().isEmpty()) {
            row.remove(it.key());
        } else {
            row.insert(it.key(), it.value());
        }
    }
    return row;
}

SheetRow Card(int n) {
    // With n = 3 the series is "45 03" and the number "100003", so each n gives a different
    // passport. The int values of columns 50 and 54 become number cells.
    return {
        {1, QStringLiteral("Фамилия%1").arg(n)},
        {2, QStringLiteral("Имя")},
        {3, QStringLiteral("Отчество")},
        {4, QStringLiteral("М")},
        {7, QStringLiteral("ГР")},
        {10, QStringLiteral("45 0%1").arg(n)},
        {11, QString::number(100000 + n)},
        {50, 1},
        {54, 1},
    };
}

}  // namespace test
