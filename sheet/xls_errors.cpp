/*
 * Throws SheetError with the .xls reader's Russian messages; each function is declared noreturn.
 */
#include "sheet/xls_errors.h"

#include "support/error.h"

namespace sheet {

void ThrowXlsDamaged(const QString& detail) {
    // `detail` goes after the colon and the template adds the final full stop, so callers pass it
    // without one.
    throw SheetError(QStringLiteral("Файл электронной таблицы повреждён: %1.").arg(detail));
}

void ThrowXlsEncrypted() {
    throw SheetError(QStringLiteral(
        "Файл электронной таблицы зашифрован (защищён паролем). Снимите пароль в Excel и "
        "сохраните файл заново."));
}

void ThrowNotSpreadsheet() {
    throw SheetError(QStringLiteral(
        "Файл не является электронной таблицей: в составном документе нет книги Excel."));
}

void ThrowXlsUnsupported(const QString& what) {
    throw SheetError(QStringLiteral("Файл электронной таблицы не поддерживается: %1.").arg(what));
}

}  // namespace sheet
