/*
 * Opens a workbook file by its leading bytes, handing it to the .xlsx or the .xls reader, and
 * turns a cell's error value into a thrown error that names the cell.
 */
#include "sheet/workbook.h"

#include <QFile>
#include <QFileInfo>

#include "sheet/xls_reader.h"
#include "sheet/xlsx_reader.h"
#include "sheet/xlsx_text.h"
#include "support/error.h"

namespace sheet {

namespace {

const QByteArray kZipMagic("PK\x03\x04", 4);
const QByteArray kEmptyZipMagic("PK\x05\x06", 4);
const QByteArray kCompoundFileMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

}  // namespace

QString Workbook::cellText(int row, int column) {
    // An error value throws instead of giving text, and the message carries the cell's reference.
    const CellValue value = cell(row, column);
    if (value.kind == CellValue::Kind::Error) {
        throw CellValueError(CellErrorMessage(value, CellReference(row, column)));
    }
    return CellValueText(value);
}

std::unique_ptr<Workbook> OpenWorkbook(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists()) throw SheetError(QStringLiteral("Файл «%1» не найден.").arg(path));
    if (!info.isFile()) throw SheetError(QStringLiteral("«%1» не является файлом.").arg(path));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("Нет доступа к файлу «%1».").arg(path));
    // Reads as many bytes as the longest signature; a shorter file gives a shorter head, which
    // then fails every signature check.
    const QByteArray head = file.read(kCompoundFileMagic.size());
    file.close();

    if (head.startsWith(kZipMagic) || head.startsWith(kEmptyZipMagic))
        return OpenXlsxWorkbook(path);
    if (head.startsWith(kCompoundFileMagic)) return OpenXlsWorkbook(path);
    // Only an unrecognised head reaches this point; an empty file gets its own message, apart from
    // other formats.
    if (head.isEmpty()) throw SheetError(QStringLiteral("Файл «%1» пуст.").arg(name));
    throw SheetError(
        QStringLiteral("Файл «%1» не является книгой Excel (.xlsx или .xls).").arg(name));
}

}  // namespace sheet
