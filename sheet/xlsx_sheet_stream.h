#pragma once

#include <QString>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sheet/xlsx_package.h"
#include "sheet/xlsx_xml.h"

namespace sheet {

// A cell as the worksheet part stores it, before styles and shared strings
// are applied. Empty cells are not kept.
struct XlsxRawCell {
    enum class Type : quint8 { Number, Date, Shared, Text, Boolean, Error, Uncalculated };
    int column = 0;
    Type type = Type::Number;
    quint32 style = 0;
    double number = 0;   // Number, Date (a serial), Boolean (0 or 1)
    quint32 shared = 0;  // Shared: index into the shared strings
    QString text;        // Text; Error: its name
};

// One row that holds at least one value; cells in column order.
struct XlsxRow {
    int number = 0;
    std::vector<XlsxRawCell> cells;
    // Where the row ends in the part, in bytes: how far reading has got.
    qint64 endOffset = 0;
    const XlsxRawCell* find(int column) const;
};

// Reads a worksheet part forward, one row at a time; only the rows not yet
// handed out are in memory. Throws SheetError for a damaged part.
class XlsxSheetStream : private XmlHandler {
public:
    // `date1904` decides the serial of ISO date cells (t="d"); with
    // `fullCalcOnLoad` the results stored with formulas are placeholders;
    // a shared string index at or past `sharedStrings` is a fault of the part.
    XlsxSheetStream(const XlsxPackage& package, const QString& part, bool date1904,
                    bool fullCalcOnLoad, qsizetype sharedStrings);
    ~XlsxSheetStream() override;

    // The next row that holds a value; false at the end of the sheet.
    bool next(XlsxRow& row);

    // The last row of the sheet's <dimension ref>, once read past it (it
    // comes before the rows); 0 when there is none or it does not read.
    int dimensionLastRow() const { return dimensionLastRow_; }
    // The part's inflated size as the package's directory gives it; 0 when
    // unknown.
    qint64 partSize() const { return stream_->size(); }

private:
    void startElement(const XmlName& name, const XmlAttributes& attributes) override;
    void endElement(const XmlName& name) override;
    void characters(const char* data, int length) override;

    void readDimension(const XmlAttributes& attributes);
    void startRow(const XmlAttributes& attributes);
    void startCell(const XmlAttributes& attributes);
    void endCell();
    void endRow();
    [[noreturn]] void fail(const QString& problem) const;

    std::unique_ptr<XlsxPackage::Stream> stream_;
    XmlParser parser_;
    QString part_;
    bool date1904_;
    bool fullCalcOnLoad_;
    qsizetype sharedStrings_;
    bool suspended_ = false;
    bool finished_ = false;

    std::deque<XlsxRow> ready_;
    XlsxRow row_;
    std::vector<XlsxRawCell> spare_;  // storage of a row handed out, for reuse
    int lastRowNumber_ = 0;
    int lastColumn_ = 0;
    int dimensionLastRow_ = 0;
    bool inSheetData_ = false;
    bool inRow_ = false;
    bool rowSorted_ = true;

    // The cell being read.
    bool inCell_ = false;
    XlsxRawCell cell_;
    enum class CellType {
        Number,
        Shared,
        FormulaText,
        InlineText,
        Boolean,
        Error,
        Iso,
        Uncalculated
    };
    CellType cellType_ = CellType::Number;
    bool hasValue_ = false;
    bool hasFormula_ = false;
    bool hasInline_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
    bool inText_ = false;
    int phonetic_ = 0;
    std::string value_;
    std::string inline_;
};

// Serial number of an ISO 8601 date, date-time or time ("2021-01-01T06:00:00");
// false when the text is not one.
bool IsoDateSerial(const QString& text, bool date1904, double& serial);

}  // namespace sheet
