#include "sheet/xls_reader.h"

#include <QFile>
#include <optional>

#include "sheet/cfb_file.h"
#include "sheet/xls_errors.h"
#include "sheet/xls_globals.h"
#include "sheet/xls_sheet.h"
#include "sheet/xls_workbook.h"
#include "support/error.h"

namespace sheet {

namespace {

class XlsWorkbook : public Workbook {
public:
    explicit XlsWorkbook(QByteArray stream)
        : stream_(std::move(stream)), globals_(xls::ReadGlobals(stream_)) {
        sheet_.emplace(stream_, xls::ActiveWorksheetOffset(stream_, globals_), globals_);
    }

    CellValue cell(int row, int column) override { return sheet_->cell(row - 1, column - 1); }
    // The rows were counted as the sheet was opened: exact, and cheap.
    bool endsBefore(int row) override { return row > sheet_->lastRow(); }
    SheetExtent extent() const override {
        SheetExtent extent;
        extent.statedLastRow = sheet_->lastRow();
        return extent;
    }
    int lastRow() override { return sheet_->lastRow(); }

private:
    const QByteArray stream_;  // the workbook stream: every record, read in place
    const xls::Globals globals_;
    std::optional<xls::SheetReader> sheet_;
};

}  // namespace

namespace {

std::unique_ptr<Workbook> OpenCompoundFile(const CfbFile& file) {
    // A password-protected .xlsx is a compound file holding the encrypted package.
    if (file.findRootStream(u"EncryptedPackage") >= 0 ||
        file.findRootStream(u"EncryptionInfo") >= 0) {
        ThrowXlsEncrypted();
    }
    int stream = file.findRootStream(u"Workbook");
    if (stream < 0) {
        stream = file.findRootStream(u"Book");
    }
    if (stream < 0) {
        ThrowNotSpreadsheet();
    }
    return std::make_unique<XlsWorkbook>(file.readStream(stream));
}

[[noreturn]] void ThrowNotXls() {
    throw SheetError(QStringLiteral("Файл не является книгой Excel 97–2003 (.xls)."));
}

}  // namespace

std::unique_ptr<Workbook> OpenXlsWorkbookData(QByteArrayView data) {
    if (!CfbFile::HasSignature(data)) {
        ThrowNotXls();
    }
    return OpenCompoundFile(CfbFile(data));
}

std::unique_ptr<Workbook> OpenXlsWorkbook(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw SheetError(
            QStringLiteral("Не удалось открыть файл «%1»: %2.").arg(path, file.errorString()));
    }
    if (file.size() == 0) {
        throw SheetError(QStringLiteral("Файл «%1» пуст.").arg(path));
    }
    if (!CfbFile::HasSignature(file.peek(8))) {
        ThrowNotXls();
    }
    // Only the workbook stream is kept in memory, not the whole file as well.
    const CfbFile compound(file.size(), [&file, &path](qint64 offset, char* dest, qsizetype size) {
        qint64 n = -1;
        if (file.seek(offset)) {
            n = file.read(dest, size);
        }
        if (n < 0) {
            throw SheetError(QStringLiteral("Не удалось прочитать файл «%1»: %2.")
                                 .arg(path, file.errorString()));
        }
        return qsizetype(n);
    });
    return OpenCompoundFile(compound);
}

}  // namespace sheet
