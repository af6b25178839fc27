#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

#include "sheet/number_format.h"
#include "sheet/xls_records.h"

namespace sheet::xls {

// What the workbook-wide part of the stream says that cell reading needs.
struct Globals {
    struct Sheet {
        quint32 offset = 0;  // stream offset of the sheet's BOF record
        quint8 type = 0;     // 0 worksheet, 1 macro sheet, 2 chart, 6 VB module
    };

    bool biff8 = true;
    bool date1904 = false;
    std::unique_ptr<CodePage> codePage;      // for BIFF5 8-bit text
    int activeTab = 0;                       // the first window's active tab
    std::vector<Sheet> sheets;               // in tab order
    std::vector<char> xfIsDate;              // per XF record: its format shows a date
    std::vector<ZeroPaddedFormat> xfPadded;  // per XF record: leading-zero padding
    // The calculation engine's RECALCID record, which spreadsheet programs
    // write; library writers (xlwt) leave it out and store no formula results.
    bool hasRecalcId = false;
    std::vector<QString> sst;  // the shared strings
    qsizetype end = 0;         // stream offset after the globals' EOF
};

// Reads the globals substream at the start of the workbook stream. Throws
// SheetError for an encrypted, damaged or unsupported workbook.
Globals ReadGlobals(StreamSource& stream);

// Stream offset of the BOF of the sheet to read: the active tab when it is a
// worksheet, else the first worksheet in tab order. Throws SheetError when
// the workbook has no worksheet.
qsizetype ActiveWorksheetOffset(StreamSource& stream, const Globals& globals);

}  // namespace sheet::xls
