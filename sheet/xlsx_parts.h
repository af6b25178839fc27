#pragma once

#include <QList>
#include <QString>
#include <vector>

#include "sheet/number_format.h"
#include "sheet/xlsx_package.h"

namespace sheet {

// One relationship of a part, target already resolved to a part name.
struct XlsxRelationship {
    QString id;
    QString type;  // the last segment of the type URI: "worksheet", "styles" ...
    QString target;
    bool external = false;
};

// The relationships of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels");
// none when the part has no relationship part. `sourcePart` empty means the
// package itself.
QList<XlsxRelationship> ReadRelationships(const XlsxPackage& package, const QString& sourcePart);

struct XlsxSheetEntry {
    QString name;
    QString relationshipId;
};

// What the workbook part says about its sheets.
struct XlsxWorkbookInfo {
    bool date1904 = false;
    int activeTab = 0;  // of the first workbook view
    // calcPr fullCalcOnLoad: the writer left every formula to be calculated
    // on opening, so the results stored with formulas are placeholders.
    bool fullCalcOnLoad = false;
    QList<XlsxSheetEntry> sheets;
};

// Throws SheetError when the part is not a spreadsheet workbook.
XlsxWorkbookInfo ReadWorkbookInfo(const XlsxPackage& package, const QString& workbookPart);

// Per cell format (cellXfs entry): whether its number format shows a date
// or time, and the leading-zero padding it gives whole numbers.
struct XlsxCellStyles {
    std::vector<bool> isDate;
    std::vector<ZeroPaddedFormat> padded;
};
XlsxCellStyles ReadCellStyles(const XlsxPackage& package, const QString& stylesPart);

}  // namespace sheet
