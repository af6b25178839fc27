#pragma once

#include <QByteArrayView>
#include <memory>

#include "sheet/workbook.h"

namespace sheet {

// Opens a compound-file workbook held in memory (the file's bytes; they are
// not needed after the call: its workbook stream is copied out whole).
// OpenXlsWorkbook() reads a large stream from its file as it goes instead.
// Throws SheetError as OpenXlsWorkbook() does.
std::unique_ptr<Workbook> OpenXlsWorkbookData(QByteArrayView data);

}  // namespace sheet
