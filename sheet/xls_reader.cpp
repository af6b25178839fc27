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

// The workbook stream and what it is read from: an open file stays open
// while its stream is read on demand.
struct OpenStream {
    std::unique_ptr<QFile> file;
    std::unique_ptr<CfbFile> compound;
    std::unique_ptr<xls::StreamSource> stream;
};

class XlsWorkbook : public Workbook {
public:
    explicit XlsWorkbook(OpenStream source)
        : source_(std::move(source)), globals_(xls::ReadGlobals(*source_.stream)) {
        sheet_.emplace(*source_.stream, xls::ActiveWorksheetOffset(*source_.stream, globals_),
                       globals_);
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
    OpenStream source_;
    const xls::Globals globals_;
    std::optional<xls::SheetReader> sheet_;
};

// Finds the workbook stream of a compound file; a large one in a file is
// read on demand, a small one (or one of a workbook in memory, whose bytes
// are the caller's) whole.
std::unique_ptr<Workbook> OpenCompoundFile(OpenStream source) {
    const CfbFile& file = *source.compound;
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
    std::vector<quint32> sectors =
        source.file ? file.streamSectors(stream) : std::vector<quint32>();
    if (sectors.empty()) {
        source.stream = std::make_unique<xls::StreamInMemory>(file.readStream(stream));
    } else {
        const CfbFile* compound = source.compound.get();
        source.stream = std::make_unique<xls::StreamWindow>(
            qint64(file.streamSize(stream)),
            [compound, sectors = std::move(sectors)](qint64 offset, char* dest, qsizetype size) {
                compound->readStreamPart(sectors, offset, dest, size);
            });
    }
    return std::make_unique<XlsWorkbook>(std::move(source));
}

[[noreturn]] void ThrowNotXls() {
    throw SheetError(QStringLiteral("Файл не является книгой Excel 97–2003 (.xls)."));
}

}  // namespace

std::unique_ptr<Workbook> OpenXlsWorkbookData(QByteArrayView data) {
    if (!CfbFile::HasSignature(data)) {
        ThrowNotXls();
    }
    OpenStream source;
    source.compound = std::make_unique<CfbFile>(data);
    return OpenCompoundFile(std::move(source));
}

std::unique_ptr<Workbook> OpenXlsWorkbook(const QString& path) {
    OpenStream source;
    source.file = std::make_unique<QFile>(path);
    QFile& file = *source.file;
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
    // The sheet's records are read from the file as the reading goes: only
    // a window of the workbook stream is in memory at a time.
    QFile* opened = &file;
    source.compound = std::make_unique<CfbFile>(
        file.size(), [opened, path](qint64 offset, char* dest, qsizetype size) {
            qint64 n = -1;
            if (opened->seek(offset)) {
                n = opened->read(dest, size);
            }
            if (n < 0) {
                throw SheetError(QStringLiteral("Не удалось прочитать файл «%1»: %2.")
                                     .arg(path, opened->errorString()));
            }
            return qsizetype(n);
        });
    return OpenCompoundFile(std::move(source));
}

}  // namespace sheet
