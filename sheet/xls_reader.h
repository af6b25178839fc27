#pragma once

#include <QString>
#include <memory>

#include "sheet/workbook.h"

namespace sheet {

// Opens a compound-file workbook (.xls, BIFF8; BIFF5 where the file has a
// "Book" stream). Throws SheetError with a Russian message when the file is
// encrypted, damaged or holds no worksheet.
std::unique_ptr<Workbook> OpenXlsWorkbook(const QString& path);

}  // namespace sheet
