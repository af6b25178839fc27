// Files the .xls reader must refuse with a clear message: encrypted, not a
// spreadsheet, damaged. Hostile structures end in an error, never a hang,
// a crash or a huge allocation.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "sheet/xls_reader.h"
#include "sheet/xls_workbook.h"
#include "support/error.h"
#include "test_xls_builder.h"

namespace {

using namespace xlstest;

// Fragments of the reader's error texts. Each case only needs its message to contain one of them,
// so the wording around a fragment can change.
const char* const kDamaged = "Файл электронной таблицы повреждён";
const char* const kEncrypted = "зашифрован (защищён паролем)";
const char* const kNotSpreadsheet = "Файл не является электронной таблицей";

// Loads a stored fixture from the directory in SI_TEST_DATA, or else from the source tree. A
// failed open is recorded as a failure but still returns, and the caller's own checks then reject
// the empty bytes.
QByteArray Fixture(const char* name) {
    QFile f(qEnvironmentVariable("SI_TEST_DATA", SI_SOURCE_DIR "/tests/data") + "/xls/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Builds a bare BIFF8 stream, not yet wrapped in a compound file: one worksheet with 1 in A1 and 2
// in A2. It is the healthy base that most cases damage.
QByteArray SimpleBook() {
    Book book;
    book.sheets.push_back({0, 0x0010, Number(0, 0, 1) + Number(1, 0, 2), {}});
    return book.build();
}

// Opens the bytes and reads every cell; returns the error text, or "" when
// the file read cleanly.
std::string OpenAndReadAll(const QByteArray& bytes) {
    try {
        auto wb = sheet::OpenXlsWorkbookData(bytes);
        const int last = wb->lastRow();
        // Reading every cell up to lastRow, across all 256 BIFF8 columns, drives the reader
        // through every sheet record. Damage that only shows while cells are read is then caught,
        // and not only damage found at open.
        for (int row = 1; row <= last; ++row) {
            for (int column = 1; column <= 256; ++column) {
                wb->cell(row, column);
            }
        }
        return "";
    } catch (const SheetError& e) {
        return e.what();
    }
}

// One refusal. The name labels output, make builds the bytes afresh for each run, and message must
// appear somewhere in the error text.
struct DamageCase {
    const char* name;
    std::function<QByteArray()> make;
    const char* message;  // a part of the expected error text
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsRefused : public ::testing::TestWithParam<DamageCase> {};

TEST_P(XlsRefused, WithMessage) {
    const DamageCase& c = GetParam();
    const std::string error = OpenAndReadAll(c.make());
    EXPECT_NE(error.find(c.message), std::string::npos)
        << c.name << ": expected \"" << c.message << "\", got \"" << error << "\"";
}

// Only the FILEPASS record in the globals is unusual here, so it alone must make the reader call
// the file encrypted.
QByteArray WithFilePass() {
    Book book;
    book.filePass = true;
    book.sheets.push_back({0, 0x0010, Number(0, 0, 1), {}});
    return BuildCfb({{"Workbook", book.build()}});
}

// The simple book with one 32-bit field of the compound file changed.
QByteArray Patched(std::function<qsizetype(const QByteArray&)> where, quint32 value,
                   int version = 3) {
    // The 8000 zero bytes push the stream past the 4096-byte mini-stream cutoff. The stream then
    // lives in regular sectors, and its directory start is a FAT sector number that the patches
    // can aim at.
    QByteArray file = BuildCfb({{"Workbook", SimpleBook() + QByteArray(8000, '\0')}}, version);
    SetU32(file, where(file), value);
    return file;
}

// Directory entry 1 is the Workbook stream. In a compound-file directory entry the starting sector
// is at byte 116 and the 32-bit stream size is at byte 120.
qsizetype WorkbookStart(const QByteArray& f) {
    return DirEntryOffset(f, 1) + 116;
}
qsizetype WorkbookSize(const QByteArray& f) {
    return DirEntryOffset(f, 1) + 120;
}

QByteArray StreamWith(const QByteArray& stream) {
    return BuildCfb({{"Workbook", stream}});
}

QByteArray Cut(const char* fixture, qsizetype size) {
    return Fixture(fixture).left(size);
}

INSTANTIATE_TEST_SUITE_P(
    Encrypted, XlsRefused,
    ::testing::Values(DamageCase{"FILEPASS record", WithFilePass, kEncrypted},
                      DamageCase{"encrypted xlsx package",
                                 [] {
                                     // A compound file with no Workbook or Book stream but with
                                     // the streams of an encrypted package. The reader must call
                                     // it encrypted, not merely not a spreadsheet.
                                     return BuildCfb(
                                         {{"EncryptionInfo", QByteArray(200, '\1')},
                                          {"EncryptedPackage", QByteArray(9000, '\2')}});
                                 },
                                 kEncrypted}));

INSTANTIATE_TEST_SUITE_P(
    NotSpreadsheet, XlsRefused,
    ::testing::Values(
        DamageCase{"word document",
                   [] {
                       return BuildCfb({{"WordDocument", QByteArray(5000, 'w')},
                                        {"1Table", QByteArray(100, 't')}});
                   },
                   kNotSpreadsheet},
        DamageCase{"workbook inside a storage only", [] { return BuildCfb({}); }, kNotSpreadsheet},
        DamageCase{"zip package", [] { return QByteArray("PK\x03\x04") + QByteArray(600, 0); },
                   "не является книгой Excel 97–2003"},
        DamageCase{"text", [] { return QByteArray("Фамилия;Имя\n"); },
                   "не является книгой Excel 97–2003"},
        DamageCase{"Excel 4 stream",
                   [] { return StreamWith(Record(0x0409, U16(0) + U16(0x10) + U16(0))); },
                   "формат Excel 2.x–4.0"}));

// Header fields patched here are 0x1C (byte-order mark), 0x2C (FAT sector count), 0x30 (first
// directory sector) and 0x4C (first FAT sector listed in the header). In a directory entry, +72 is
// the right sibling and +76 is the child: pointing entry 1's sibling at itself, or the root's
// child at entry 77, breaks the tree.
INSTANTIATE_TEST_SUITE_P(
    Container, XlsRefused,
    ::testing::Values(
        DamageCase{"header only", [] { return Cut("values.xls", 300); }, kDamaged},
        DamageCase{"cut after the header", [] { return Cut("values.xls", 1000); }, kDamaged},
        DamageCase{"cut in the stream", [] { return Cut("long-sst.xls", 60000); }, kDamaged},
        DamageCase{"bad byte order", [] { return Patched([](auto&) { return 0x1C; }, 0x1234); },
                   kDamaged},
        DamageCase{"FAT sector count absurd",
                   [] { return Patched([](auto&) { return 0x2C; }, 0x7FFFFFFF); }, kDamaged},
        DamageCase{"FAT sector out of the file",
                   [] { return Patched([](auto&) { return 0x4C; }, 5000); }, "за пределами файла"},
        DamageCase{"directory sector out of the file",
                   [] { return Patched([](auto&) { return 0x30; }, 0xFFFFFFF0); },
                   "за пределами файла"},
        DamageCase{"stream start out of the file", [] { return Patched(WorkbookStart, 900000); },
                   "за пределами файла"},
        DamageCase{"stream size beyond the file", [] { return Patched(WorkbookSize, 0x7FFFFFF0); },
                   "размер потока больше"},
        DamageCase{"stream longer than its chain",
                   [] {
                       // The size is raised by 512, one sector more than the chain holds. Reading
                       // must stop at the chain's end rather than run on.
                       QByteArray f = BuildCfb({{"Workbook", SimpleBook() + QByteArray(8000, 0)}});
                       SetU32(f, WorkbookSize(f), CfbU32(f, WorkbookSize(f)) + 512);
                       return f;
                   },
                   "короче своего размера"},
        DamageCase{"sector chain loops",
                   [] {
                       QByteArray f = BuildCfb({{"Workbook", SimpleBook() + QByteArray(8000, 0)}});
                       // The FAT entry of sector first+3 is sent back to first+1. While the
                       // stream's sectors lie in a row, this makes the chain cycle through three
                       // sectors forever.
                       const quint32 first = CfbU32(f, WorkbookStart(f));
                       SetU32(f, FatEntryOffset(f, first + 3), first + 1);
                       return f;
                   },
                   "зациклена"},
        DamageCase{"directory chain loops",
                   [] {
                       QByteArray f = BuildCfb({{"Workbook", SimpleBook() + QByteArray(8000, 0)}});
                       // Pointing the first directory sector's FAT entry at itself makes the
                       // directory chain endless.
                       const quint32 dir = CfbU32(f, 0x30);
                       SetU32(f, FatEntryOffset(f, dir), dir);
                       return f;
                   },
                   "зациклена"},
        DamageCase{"DIFAT chain loops",
                   [] {
                       // 8 MB of filler needs more FAT sectors than the 109 the header can list,
                       // so the file gets a DIFAT sector. Header field 0x44 gives its number.
                       QByteArray f = BuildCfb({{"Filler", QByteArray(8 << 20, 'f')},
                                                {"Workbook", SimpleBook() + QByteArray(5000, 0)}});
                       const quint32 difat = CfbU32(f, 0x44);
                       // With 512-byte sectors, sector n starts at (n + 1) * 512. The last 4 bytes
                       // of a DIFAT sector, at 508, link to the next one, so writing its own
                       // number there loops the chain.
                       SetU32(f, (qsizetype(difat) + 1) * 512 + 508, difat);
                       // Raising the FAT sector count by 200 makes the reader want more entries
                       // than the one real DIFAT sector holds. It must then follow the looped link
                       // rather than stop.
                       SetU32(f, 0x2C, CfbU32(f, 0x2C) + 200);
                       return f;
                   },
                   "зациклена"},
        DamageCase{"directory tree loops",
                   [] { return Patched([](auto& f) { return DirEntryOffset(f, 1) + 72; }, 1); },
                   "каталог"},
        DamageCase{"directory points past its end",
                   [] { return Patched([](auto& f) { return DirEntryOffset(f, 0) + 76; }, 77); },
                   "каталог"},
        DamageCase{"mini stream chain out of range",
                   [] {
                       // A small stream lives in the mini stream, so its start is a mini-sector
                       // index. Index 5000 lies far past the mini stream's end.
                       QByteArray f = BuildCfb({{"Workbook", SimpleBook()}});
                       SetU32(f, WorkbookStart(f), 5000);
                       return f;
                   },
                   "за пределами файла"},
        DamageCase{"version 4 header with small sectors",
                   [] {
                       // Byte 0x1A is the major version. Version 4 means 4096-byte sectors, while
                       // the sector shift still says 512, so the two fields disagree.
                       QByteArray f = BuildCfb({{"Workbook", SimpleBook()}});
                       f[0x1A] = 4;
                       return f;
                   },
                   kDamaged}));

INSTANTIATE_TEST_SUITE_P(
    Records, XlsRefused,
    ::testing::Values(
        DamageCase{"empty stream", [] { return StreamWith(QByteArray(10, '\0')); }, kDamaged},
        DamageCase{"no BOF", [] { return StreamWith(Number(0, 0, 1)); }, kDamaged},
        DamageCase{"record runs past the stream",
                   [] { return StreamWith(SimpleBook().chopped(6)); }, "обрывается"},
        DamageCase{"cell record too short",
                   [] {
                       // 0x0203 is NUMBER. Here it carries only row, column and XF, with no 8-byte
                       // value.
                       Book book;
                       book.sheets.push_back({0, 0x0010, Record(0x0203, Cell(0, 0)), {}});
                       return StreamWith(book.build());
                   },
                   "короче положенного"},
        DamageCase{"shared string index out of range",
                   [] {
                       Book book;
                       book.sst = SimpleSst({"один"});
                       book.sheets.push_back({0, 0x0010, LabelSst(0, 0, 1), {}});
                       return StreamWith(book.build());
                   },
                   "несуществующую строку"},
        DamageCase{"shared string cut short",
                   [] {
                       // The string's header announces 50 narrow characters, but only three follow
                       // before the SST ends.
                       Book book;
                       book.sst = SstRecords(1, {U16(50) + U8(0) + "abc"});
                       book.sheets.push_back({0, 0x0010, LabelSst(0, 0, 0), {}});
                       return StreamWith(book.build());
                   },
                   "строка книги обрывается"},
        DamageCase{"globals of another kind",
                   [] { return StreamWith(Record(0x0809, U16(0x0600) + U16(0x0010) + U32(0))); },
                   kDamaged}));

// The same refusals when the file is read from disk rather than memory.
TEST(XlsDamaged, RefusedFromDisk) {
    // The path-based reader is a separate route from the in-memory one, so the same refusals are
    // checked through real files.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"cut.xls", Cut("long-sst.xls", 60000), kDamaged},
        {"header.xls", Cut("values.xls", 300), kDamaged},
        {"locked.xls", WithFilePass(), kEncrypted},
        {"document.doc", BuildCfb({{"WordDocument", QByteArray(5000, 'w')}}), kNotSpreadsheet},
        {"package.xlsx", QByteArray("PK\x03\x04") + QByteArray(600, 0), "Excel 97–2003"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        QFile f(path);
        // A short write would make a different damage than the case means, so it stops the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.bytes) == c.bytes.size());
        f.close();
        try {
            // cell(1, 1) forces the sheet to be read, so damage met there also counts. Reaching
            // the next line means the file was accepted.
            sheet::OpenXlsWorkbook(path)->cell(1, 1);
            ADD_FAILURE() << c.name << " opened";
        } catch (const SheetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": expected \"" << c.message << "\", got \"" << e.what() << "\"";
        }
    }
}

// Every fixture with bytes changed at many places: each open either works or
// fails with SheetError, never worse.
TEST(XlsDamaged, MutatedFixturesNeverCrash) {
    // A fixed seed with the usual linear congruential constants gives the same mutations on every
    // run, so a failing round can be reproduced.
    quint32 seed = 12345;
    auto random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of this generator repeat with short periods, so shifting by 8 keeps the
        // better-mixed higher bits.
        return seed >> 8;
    };
    int refused = 0;
    int read = 0;
    for (const char* name : {"values.xls", "formulas.xls", "chart-active.xls"}) {
        const QByteArray original = Fixture(name);
        ASSERT_FALSE(original.isEmpty());
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes = original;
            // Each round writes 1 to 8 random values at random positions. Three fixtures times 400
            // rounds make 1200 opens.
            const int changes = 1 + int(random() % 8);
            for (int k = 0; k < changes; ++k) {
                bytes[qsizetype(random() % bytes.size())] = char(random());
            }
            (OpenAndReadAll(bytes).empty() ? read : refused)++;
        }
    }
    // Both counts must be positive, so some mutated files still read and some are refused.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
