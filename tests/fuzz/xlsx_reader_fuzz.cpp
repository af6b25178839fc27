// libFuzzer target for the .xlsx reader: any input must open and read
// cleanly or fail with SheetError; sanitizers catch the rest.
//
// The first byte chooses what the rest is: 0 the whole file; 1 to 5 one part
// of an otherwise sound package (worksheet, shared strings, styles, workbook,
// workbook relationships), so that mutations reach the XML handlers instead
// of dying at the zip checksums.

#include <unistd.h>
#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "sheet/xlsx_reader.h"
#include "support/error.h"

namespace {

// These are the SpreadsheetML main, office-document relationship and package relationship
// namespaces, written into the parts so the package stays well formed.
const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kPkg[] = "http://schemas.openxmlformats.org/package/2006/relationships";

QByteArray Head() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

// Builds one Relationship element whose Type is the office-document relationship namespace, a
// slash and the given type name.
QByteArray Relationship(const char* id, const char* type, const char* target) {
    return QByteArray("<Relationship Id=\"") + id + "\" Type=\"" + kRel + "/" + type +
           "\" Target=\"" + target + "\"/>";
}

struct Part {
    const char* name;
    QByteArray data;
};

// The order of the parts matters: index 0 is the package relationships, then the worksheet, shared
// strings, styles, workbook and workbook relationships at 1 to 5, matching modes 1 to 5. A1 refers
// to shared string 0. B1 uses style 1, whose number format 164 is a date format, so the string
// path and the date path both run.
QList<Part> SoundPackage() {
    return {
        {"_rels/.rels", Head() + "<Relationships xmlns=\"" + kPkg + "\">" +
                            Relationship("rId1", "officeDocument", "xl/workbook.xml") +
                            "</Relationships>"},
        {"xl/worksheets/sheet1.xml",
         Head() + "<worksheet xmlns=\"" + kMain +
             "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
             "<c r=\"B1\" s=\"1\"><v>45658.5</v></c></row></sheetData></worksheet>"},
        {"xl/sharedStrings.xml",
         Head() + "<sst xmlns=\"" + kMain + "\"><si><t>строка</t></si></sst>"},
        {"xl/styles.xml", Head() + "<styleSheet xmlns=\"" + kMain +
                              "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/>"
                              "</numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/>"
                              "</cellXfs></styleSheet>"},
        {"xl/workbook.xml", Head() + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                                "\"><bookViews><workbookView activeTab=\"0\"/></bookViews>"
                                "<sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         Head() + "<Relationships xmlns=\"" + kPkg + "\">" +
             Relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
             Relationship("rId2", "sharedStrings", "sharedStrings.xml") +
             Relationship("rId3", "styles", "styles.xml") + "</Relationships>"},
    };
}

// Returns false when the archive cannot be created or its close fails. Each part is stored
// uncompressed, so the fuzzed bytes reach the reader unchanged.
bool WritePackage(const char* path, const QList<Part>& parts) {
    int error = 0;
    zip_t* archive = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    for (const Part& part : parts) {
        // The parts outlive zip_close(), so libzip may use their bytes in place.
        zip_source_t* source =
            zip_source_buffer(archive, part.data.constData(), part.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, part.name, source, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    return zip_close(archive) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Empty input has no mode byte and is ignored.
    if (size < 1) return 0;
    // The path is built once and rewritten for every input. The process id keeps parallel fuzzing
    // processes from sharing a file.
    static const QByteArray path =
        QByteArray("/tmp/xlsx-fuzz-") + QByteArray::number(getpid()) + ".xlsx";
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    // For example, a first byte of 7 gives mode 1, which replaces the worksheet. Mode 0 writes the
    // rest as the whole file.
    const int mode = data[0] % 6;
    if (mode == 0) {
        QFile file(QString::fromUtf8(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(rest);
    } else {
        QList<Part> parts = SoundPackage();
        // parts[mode] is replaced in place. Index 0, the package relationships, is never replaced
        // by modes 1 to 5.
        parts[mode].data = rest;
        if (!WritePackage(path.constData(), parts)) return 0;
    }
    try {
        sheet::XlsxLimits limits;
        // Part size is capped at 16 << 20 = 16777216 bytes.
        limits.maxPartBytes = 16 << 20;
        auto book = sheet::OpenXlsxWorkbook(QString::fromUtf8(path), limits);
        const int last = book->lastRow();
        // Run order, then a row again, then far cells.
        for (int row = 1; row <= last && row <= 2000; ++row) {
            for (int column = 1; column <= 64; ++column) {
                try {
                    book->cellText(row, column);
                } catch (const CellValueError&) {
                }
            }
        }
        // After the scan, the first cell is read again. Then come the last xlsx column (16384) of
        // the last row and the last xlsx row (1048576), both far beyond the data.
        book->cell(1, 1);
        book->cell(last, 16384);
        book->cell(1048576, 1);
    } catch (const SheetError&) {
    }
    return 0;
}
