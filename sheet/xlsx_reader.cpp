/*
 * Opens an .xlsx package as a Workbook that reads a single worksheet, streaming its rows forward
 * on demand. The constructor follows the package relationships to the workbook part, then to that
 * part's own relationships, and uses them to pick the worksheet and to load the shared strings and
 * cell styles that cell values need. Cell lookups walk one XlsxSheetStream forward, keeping the
 * current row and the number of the last row passed. Asking for a row that has already been passed
 * reopens the stream from the start. lastRow runs a separate stream once and caches its answer, so
 * the main cursor is not moved.
 */
#include "sheet/xlsx_reader.h"

#include <QHash>
#include <algorithm>
#include <vector>

#include "sheet/xlsx_package.h"
#include "sheet/xlsx_parts.h"
#include "sheet/xlsx_shared_strings.h"
#include "sheet/xlsx_sheet_stream.h"
#include "sheet/xlsx_text.h"
#include "support/error.h"

namespace sheet {

namespace {

// Maps an error cell's text to a numeric code. Any text not in the table, including lowercase
// variants, gives 0xFF.
quint8 ErrorCode(const QString& name) {
    static const QHash<QString, quint8> codes = {
        {QStringLiteral("#NULL!"), 0x00},  {QStringLiteral("#DIV/0!"), 0x07},
        {QStringLiteral("#VALUE!"), 0x0F}, {QStringLiteral("#REF!"), 0x17},
        {QStringLiteral("#NAME?"), 0x1D},  {QStringLiteral("#NUM!"), 0x24},
        {QStringLiteral("#N/A"), 0x2A},    {QStringLiteral("#GETTING_DATA"), 0x2B},
    };
    return codes.value(name, 0xFF);
}

// A stored row takes at least this many bytes of the part ("<row r="2"/>"),
// and a row of the input's 60 columns far fewer than the most: a dimension
// the part's size cannot match is not believed.
constexpr qint64 kMinRowBytes = 12;
constexpr qint64 kMaxRowBytes = 16 * 1024;

// The dimension's last row when it is plausible for a part of that size;
// 0 when it is not. Writers that do not know the range leave "A1" or none.
int PlausibleLastRow(int stated, qint64 partBytes) {
    // A stated last row below 2 covers writers that leave "A1"; a part size of zero or less gives
    // no basis to check against.
    if (stated < 2 || partBytes <= 0) return 0;
    // Example: a stated 101 rows is believed only for parts of 1,212 to 1,654,784 bytes. The
    // products are taken in 64 bits, so large stated rows cannot overflow.
    if (partBytes < stated * kMinRowBytes || partBytes > stated * kMaxRowBytes) return 0;
    return stated;
}

// External relationships point outside the package and have no part to read, so they never match.
const XlsxRelationship* FindByType(const QList<XlsxRelationship>& relationships,
                                   const QString& type) {
    for (const XlsxRelationship& r : relationships) {
        if (!r.external && r.type == type) return &r;
    }
    return nullptr;
}

// The active worksheet of an open package and the tables its cells refer to.
class XlsxWorkbook : public Workbook {
public:
    // Order matters here: the workbook and its relationships must be read before the sheet can be
    // chosen, and the shared strings must be loaded before any stream starts, since each stream is
    // given their count to check indices against.
    XlsxWorkbook(const QString& path, const XlsxLimits& limits) : package_(path, limits) {
        const QString fileName = package_.fileName();
        const QList<XlsxRelationship> packageParts = ReadRelationships(package_, QString());
        const XlsxRelationship* document =
            FindByType(packageParts, QStringLiteral("officeDocument"));
        if (!document) {
            throw SheetError(QStringLiteral("Файл «%1» не является книгой Excel: в пакете нет "
                                            "рабочей книги.")
                                 .arg(fileName));
        }
        // The .xlsb layout also links its workbook through officeDocument, but to a binary part;
        // it is turned away here, before any attempt to parse it as XML.
        if (document->target.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive)) {
            throw SheetError(
                QStringLiteral("Файл «%1» сохранён в двоичном формате Excel (.xlsb), который "
                               "программа не читает. Сохраните книгу в формате .xlsx или .xls.")
                    .arg(fileName));
        }
        const QString workbookPart = document->target;
        const XlsxWorkbookInfo info = ReadWorkbookInfo(package_, workbookPart);
        date1904_ = info.date1904;
        fullCalcOnLoad_ = info.fullCalcOnLoad;

        const QList<XlsxRelationship> parts = ReadRelationships(package_, workbookPart);
        QHash<QString, const XlsxRelationship*> byId;
        // When two relationships share an Id, the first one wins. The pointers point into parts,
        // which is not changed afterwards, so they stay valid while the constructor runs.
        for (const XlsxRelationship& r : parts) {
            if (!byId.contains(r.id)) byId.insert(r.id, &r);
        }
        // The saved active tab when it is a worksheet, else the first worksheet.
        auto worksheetPart = [&](int index) -> QString {
            // An index outside the sheet list, a missing relationship, or a target that is
            // external or not a worksheet (a chart sheet, for example) all give an empty name,
            // which makes the search go on.
            if (index < 0 || index >= info.sheets.size()) return QString();
            const XlsxRelationship* r = byId.value(info.sheets[index].relationshipId);
            return r && !r->external && r->type == QLatin1String("worksheet") ? r->target
                                                                              : QString();
        };
        sheetPart_ = worksheetPart(info.activeTab);
        // Falls back to the sheets in workbook order, starting from the first, until one of them
        // resolves to a worksheet.
        for (int i = 0; sheetPart_.isEmpty() && i < info.sheets.size(); ++i)
            sheetPart_ = worksheetPart(i);
        if (sheetPart_.isEmpty()) {
            throw SheetError(
                QStringLiteral("В книге «%1» нет ни одного рабочего листа.").arg(fileName));
        }

        // Without a shared-string relationship strings_ stays empty, so any shared-string cell
        // then fails its index check while its row is read.
        if (const XlsxRelationship* r = FindByType(parts, QStringLiteral("sharedStrings")))
            strings_ = ReadSharedStrings(package_, r->target);
        // Without a styles part styles_ stays empty, and every cell then falls back to the
        // defaults: not a date unless typed as one, and no padding.
        if (const XlsxRelationship* r = FindByType(parts, QStringLiteral("styles")))
            styles_ = ReadCellStyles(package_, r->target);

        // Reading up to the first row proves the worksheet part opens as XML;
        // the dimension comes before the rows.
        rowAt(1);
        // The cursor has passed the dimension by now, so its row is known. If the sheet has no row
        // with a value, partSize_ and the stated row still come from the stream, which stays open
        // at its end.
        if (stream_) {
            partSize_ = stream_->partSize();
            statedLastRow_ = PlausibleLastRow(stream_->dimensionLastRow(), partSize_);
        }
    }

    CellValue cell(int row, int column) override {
        CellValue value;
        // Columns outside the sheet return an empty value without moving the stream.
        if (column < 1 || column > kXlsxMaxColumn) return value;
        const XlsxRow* found = rowAt(row);
        const XlsxRawCell* raw = found ? found->find(column) : nullptr;
        if (!raw) return value;

        using Type = XlsxRawCell::Type;
        switch (raw->type) {
            case Type::Number:
            case Type::Date:
                value.kind = CellValue::Kind::Number;
                value.number = raw->number;
                // A style number past the end of the style table counts as not a date rather than
                // failing.
                value.isDate = raw->type == Type::Date ||
                               (raw->style < styles_.isDate.size() && styles_.isDate[raw->style]);
                value.date1904 = date1904_;
                // value.padded keeps its default when the style number is past the padding table.
                if (raw->style < styles_.padded.size()) value.padded = styles_.padded[raw->style];
                break;
            case Type::Shared:  // the index was checked as the row was read
                value.kind = CellValue::Kind::Text;
                value.text = strings_.at(raw->shared);
                break;
            case Type::Text:
                value.kind = CellValue::Kind::Text;
                value.text = raw->text;
                break;
            case Type::Boolean:
                value.kind = CellValue::Kind::Boolean;
                value.boolean = raw->number != 0;
                break;
            case Type::Error:
                value.kind = CellValue::Kind::Error;
                value.text = raw->text;
                // The error text is kept next to its code, so text that is not in the table is
                // still shown as written.
                value.errorCode = ErrorCode(raw->text);
                break;
            case Type::Uncalculated:
                value.kind = CellValue::Kind::Uncalculated;
                break;
        }
        return value;
    }

    // Reading up to the row moves the cursor; the result is true only when the stream has run out
    // without a row numbered at or above row, meaning no later row holds a value.
    bool endsBefore(int row) override {
        if (row < 1) row = 1;
        rowAt(row);
        return atEnd_ && current_.number == 0;
    }

    SheetExtent extent() const override {
        SheetExtent extent;
        extent.statedLastRow = statedLastRow_;
        extent.bytesTotal = partSize_;
        // While reading, progress is the end offset of the last row taken, capped at the part size
        // so it never goes above bytesTotal.
        extent.bytesRead = atEnd_ ? partSize_ : std::min(bytesPassed_, partSize_);
        return extent;
    }

    // lastRow_ at -1 means not yet counted. A sheet with no value rows caches 0, which is not
    // mistaken for the -1 marker.
    int lastRow() override {
        if (lastRow_ < 0) {
            // A second stream keeps the main cursor where it is, at the cost of reading the whole
            // part again once.
            XlsxSheetStream stream(package_, sheetPart_, date1904_, fullCalcOnLoad_,
                                   strings_.size());
            XlsxRow row;
            int last = 0;
            while (stream.next(row)) last = row.number;
            lastRow_ = last;
        }
        return lastRow_;
    }

private:
    // The row with that number, or null when it holds no value. Rows are
    // streamed forward; asking for a row already passed starts over.
    const XlsxRow* rowAt(int row) {
        // Example: with row 8 held and passed_ 5, a request for 7 returns null without reading, 8
        // returns the held row, and 4 is not above passed_ and restarts. passed_ is set only as
        // the cursor moves past a row, so the held row is still served without a restart.
        if (row < 1) return nullptr;
        if (!stream_ || row <= passed_) restart();
        try {
            for (;;) {
                if (current_.number == row) return &current_;
                if (current_.number > row || atEnd_) return nullptr;
                if (current_.number) passed_ = current_.number;
                // At the end current_ is cleared to number 0, which the checks above read as no
                // row held.
                if (!stream_->next(current_)) {
                    atEnd_ = true;
                    current_ = XlsxRow();
                } else {
                    // The end offset only moves on a successful read, so it marks the last row
                    // actually delivered.
                    bytesPassed_ = current_.endOffset;
                }
            }
        } catch (...) {
            stream_.reset();  // a later read starts over and meets the same fault
            throw;
        }
    }

    void restart() {
        // The old stream is released before the new one is made, so two streams of the part are
        // never open at once.
        stream_.reset();
        stream_ = std::make_unique<XlsxSheetStream>(package_, sheetPart_, date1904_,
                                                    fullCalcOnLoad_, strings_.size());
        current_ = XlsxRow();
        passed_ = 0;
        atEnd_ = false;
        bytesPassed_ = 0;
    }

    XlsxPackage package_;
    QString sheetPart_;
    bool date1904_ = false;
    SharedStrings strings_;
    bool fullCalcOnLoad_ = false;
    XlsxCellStyles styles_;

    std::unique_ptr<XlsxSheetStream> stream_;
    XlsxRow current_;
    // Number of the last row moved past; a request at or below it needs a restart.
    int passed_ = 0;
    bool atEnd_ = false;
    qint64 bytesPassed_ = 0;
    int statedLastRow_ = 0;
    qint64 partSize_ = 0;
    // Holds -1 until lastRow has counted the rows.
    int lastRow_ = -1;
};

}  // namespace

std::unique_ptr<Workbook> OpenXlsxWorkbook(const QString& path) {
    return OpenXlsxWorkbook(path, XlsxLimits());
}

std::unique_ptr<Workbook> OpenXlsxWorkbook(const QString& path, const XlsxLimits& limits) {
    return std::make_unique<XlsxWorkbook>(path, limits);
}

}  // namespace sheet
