#pragma once

#include <QString>
#include <memory>

#include "sheet/workbook.h"
#include "sheet/xlsx_limits.h"

namespace sheet {

// Opens an Office Open XML workbook package (.xlsx, .xlsm). Throws
// SheetError with a Russian message when the package is damaged, encrypted or
// an .xlsb.
std::unique_ptr<Workbook> OpenXlsxWorkbook(const QString& path);
std::unique_ptr<Workbook> OpenXlsxWorkbook(const QString& path, const XlsxLimits& limits);

}  // namespace sheet
