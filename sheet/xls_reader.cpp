#include "sheet/xls_reader.h"

#include "support/error.h"

namespace sheet {

std::unique_ptr<Workbook> OpenXlsWorkbook(const QString&) {
    throw SheetError(QStringLiteral("Чтение файлов .xls ещё не поддерживается."));
}

}  // namespace sheet
