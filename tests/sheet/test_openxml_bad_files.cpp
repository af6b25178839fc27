// Files the reader refuses, with a message that says why; damaged parts of
// a package found while reading. None may crash, hang or eat memory.

#include <QDir>
#include <QFile>

#include "common/xlsx_builder.h"
#include "openxml_test_support.h"
#include "sheet/xlsx_reader.h"

using test::ZipMember;
using xlsxtest::Member;
using xlsxtest::OpenError;
using xlsxtest::SetMember;
using xlsxtest::TextOrError;

namespace {

// Nine levels of entities, each referring to the level below ten times, so &lol9; would expand to
// 10^9 copies of "lol"; the cases below put this DOCTYPE where the XML declaration was and expect
// a message naming DOCTYPE.
const QByteArray kBillionLaughs =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
    "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
    "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
    "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
    "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
    "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
    "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
    "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
    "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>";

// Writes a real 50-row workbook at path and returns its bytes; the builder's inner scope ends
// before the file is opened, so the bytes read are what the builder left on disk.
QByteArray RealXlsx(const QString& path) {
    {
        test::XlsxBuilder book(path);
        for (int row = 1; row <= 50; ++row) book.text(row, 1, QString("строка %1").arg(row));
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// ASSERT_TRUE on failure returns from this helper only; the calling test goes on and meets the
// missing or empty file.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// How a refused file is made; writes it at `path`.
struct RefusedCase {
    const char* what;
    // A captureless lambda, so each table entry converts to a plain function pointer.
    void (*make)(const QString& path);
    const char* message;  // a part of the Russian message
};

// Each make leaves at the path something the reader must reject; "missing file" writes nothing, so
// nothing exists at the path.
const RefusedCase kRefusedCases[] = {
    {"missing file", [](const QString&) {}, "не найден"},
    {"folder", [](const QString& p) { QDir().mkpath(p); }, "не является файлом"},
    {"empty file", [](const QString& p) { WriteBytes(p, ""); }, "пуст"},
    {"text table", [](const QString& p) { WriteBytes(p, "Фамилия;Имя\nИванов;Иван\n"); },
     "не является книгой Excel (.xlsx или .xls)"},
    {"HTML table saved as .xls",
     [](const QString& p) { WriteBytes(p, "<html><table><tr><td>1</td></tr></table></html>"); },
     "не является книгой Excel (.xlsx или .xls)"},
    {"lock file of an open workbook",
     [](const QString& p) { WriteBytes(p, QByteArray("\x17Microsoft Excel", 16)); },
     "не является книгой Excel (.xlsx или .xls)"},
    {"truncated package",
     [](const QString& p) {
         // Keeps only the first half of a real package, so the zip's central directory, stored at
         // the end of the archive, is lost.
         const QByteArray bytes = RealXlsx(p);
         WriteBytes(p, bytes.left(bytes.size() / 2));
     },
     "повреждён"},
    {"zip header then garbage",
     [](const QString& p) { WriteBytes(p, QByteArray("PK\x03\x04", 4) + QByteArray(3000, 'x')); },
     "повреждён"},
    {"zip without a workbook",
     [](const QString& p) {
         // A valid zip archive whose only member is a text file.
         test::WriteZipPackage(p, {{"readme.txt", "просто архив"}});
     },
     "не является книгой Excel: в пакете нет рабочей книги"},
    {"text document package",
     [](const QString& p) {
         QList<ZipMember> m = test::MinimalXlsx({});
         // The workbook part exists but holds a word-processing root element, which draws the same
         // message as a package with no workbook.
         SetMember(m, "xl/workbook.xml",
                   "<document xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                   "main\"/>");
         test::WriteZipPackage(p, m);
     },
     "не является книгой Excel: в пакете нет рабочей книги"},
    {"binary workbook (.xlsb)",
     [](const QString& p) {
         QList<ZipMember> m = test::MinimalXlsx({});
         // Points the package relationship at xl/workbook.bin instead of xl/workbook.xml; the 64
         // zero bytes only make the target exist, and the message is expected to mention .xlsb.
         SetMember(m, "_rels/.rels",
                   Member(m, "_rels/.rels").replace("xl/workbook.xml", "xl/workbook.bin"));
         SetMember(m, "xl/workbook.bin", QByteArray(64, '\0'));
         test::WriteZipPackage(p, m);
     },
     ".xlsb"},
    {"no worksheet",
     [](const QString& p) {
         QList<ZipMember> m = test::MinimalXlsx({});
         // Retypes the sheet relationship from worksheet to chartsheet, so the workbook lists a
         // sheet but no worksheet.
         SetMember(
             m, "xl/_rels/workbook.xml.rels",
             Member(m, "xl/_rels/workbook.xml.rels").replace("/worksheet\"", "/chartsheet\""));
         test::WriteZipPackage(p, m);
     },
     "нет ни одного рабочего листа"},
    {"worksheet part missing",
     [](const QString& p) {
         QList<ZipMember> m = test::MinimalXlsx({});
         // The relationship to sheet1.xml stays while the part itself is dropped, and the message
         // names the missing part.
         m.removeIf([](const ZipMember& z) { return z.first == "xl/worksheets/sheet1.xml"; });
         test::WriteZipPackage(p, m);
     },
     "нет части «xl/worksheets/sheet1.xml»"},
    {"entity expansion in the workbook",
     [](const QString& p) {
         QList<ZipMember> m = test::MinimalXlsx({});
         QByteArray workbook = Member(m, "xl/workbook.xml");
         workbook.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", kBillionLaughs);
         // The sheet name refers to &lol9;, so reading the name would need the full expansion.
         workbook.replace("name=\"Лист1\"", "name=\"&lol9;\"");
         SetMember(m, "xl/workbook.xml", workbook);
         test::WriteZipPackage(p, m);
     },
     "DOCTYPE"},
    {"entity expansion in the sheet",
     [](const QString& p) {
         QList<ZipMember> m = test::MinimalXlsx(
             "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lol9;</t></is></c></row>");
         // The same DOCTYPE placed in the worksheet, which holds an inline string made of &lol9;.
         SetMember(m, "xl/worksheets/sheet1.xml",
                   Member(m, "xl/worksheets/sheet1.xml")
                       .replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", kBillionLaughs));
         test::WriteZipPackage(p, m);
     },
     "DOCTYPE"},
    {"external entity in the shared strings",
     [](const QString& p) {
         QList<ZipMember> m = test::MinimalXlsx({}, "<si><t>&xxe;</t></si>");
         // The splice depends on the shared-strings part having its declaration directly followed
         // by <sst; if that text is not found, nothing is inserted and no DOCTYPE message can
         // appear.
         SetMember(
             m, "xl/sharedStrings.xml",
             Member(m, "xl/sharedStrings.xml")
                 .replace("?><sst",
                          "?><!DOCTYPE sst [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]><sst"));
         test::WriteZipPackage(p, m);
     },
     "DOCTYPE"},
    {"sheet that is not XML",
     [](const QString& p) {
         QList<ZipMember> m = test::MinimalXlsx({});
         // The row element is never closed, so the part is not well-formed XML.
         SetMember(m, "xl/worksheets/sheet1.xml", "<worksheet><sheetData><row></worksheet>");
         test::WriteZipPackage(p, m);
     },
     "не читается как XML"},
    {"styles that are not XML",
     [](const QString& p) { test::WriteZipPackage(p, test::MinimalXlsx({}, {}, "<numFmts>")); },
     "styles.xml"},
    {"cell beyond the last column",
     [](const QString& p) {
         // XFE is one column past XFD, column 16384, the last column of a sheet.
         test::WriteZipPackage(p,
                               test::MinimalXlsx("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"));
     },
     "неверный адрес ячейки «XFE1»"},
    {"row beyond the last",
     [](const QString& p) {
         // One past row 1048576, the last row of a sheet; row numbers start at 1, so the next
         // case's row 0 is refused as well.
         test::WriteZipPackage(p, test::MinimalXlsx("<row r=\"1048577\"><c><v>1</v></c></row>"));
     },
     "номер строки 1048577 вне листа"},
    {"row number zero",
     [](const QString& p) { test::WriteZipPackage(p, test::MinimalXlsx("<row r=\"0\"/>")); },
     "номер строки 0 вне листа"},
};

// Lets gtest print the case's name for a parameter instead of its raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.what;
}

class XlsxRefused : public xlsxtest::TempDirTest,
                    public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(XlsxRefused, OpenFailsSayingWhy) {
    const QString file = path("refused.xlsx");
    GetParam().make(file);
    // Only a part of the message is checked, so fuller wording around it does not break the test.
    const std::string message = OpenError(file);
    EXPECT_NE(message.find(GetParam().message), std::string::npos)
        << "message: " << message << "\nexpected a part: " << GetParam().message;
}

// No name generator, so the instances are numbered in table order.
INSTANTIATE_TEST_SUITE_P(Xlsx, XlsxRefused, ::testing::ValuesIn(kRefusedCases));

// Faults deeper in the sheet surface when the run reaches them, as a
// SheetError that names them; rows before them read normally.
struct DamagedRowCase {
    const char* what;
    // Placed after row 2, which holds a good shared string; in the first case this is row 1,
    // written after row 2.
    QByteArray badRow;  // row 3
    const char* message;
};

// "12,5" fails because a comma is not a decimal point, "inf" is refused as a number, index 5
// points past the one-entry shared-string table, and -1 is not read as an index at all.
const DamagedRowCase kDamagedRowCases[] = {
    {"rows out of order", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
     "строка 1 записана после строки 2"},
    {"number that is no number", "<row r=\"3\"><c r=\"A3\"><v>12,5</v></c></row>",
     "число не читается в ячейке A3"},
    {"number that is infinite", "<row r=\"3\"><c r=\"A3\"><v>inf</v></c></row>",
     "число не читается в ячейке A3"},
    {"shared string out of range", "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>5</v></c></row>",
     "ссылается на строку 5"},
    {"shared string index not a number", "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>-1</v></c></row>",
     "номер строки таблицы не читается в ячейке A3"},
    {"unknown cell type", "<row r=\"3\"><c r=\"A3\" t=\"q\"><v>1</v></c></row>",
     "неизвестный тип «q» ячейки A3"},
    {"bad boolean", "<row r=\"3\"><c r=\"A3\" t=\"b\"><v>yes</v></c></row>",
     "логическое значение не читается"},
    {"bad ISO date", "<row r=\"3\"><c r=\"A3\" t=\"d\"><v>вчера</v></c></row>", "дата не читается"},
    {"truncated XML", "<row r=\"3\"><c r=\"A3\"><v>1</v></c></row></sheetData></work",
     "не читается как XML"},
};

void PrintTo(const DamagedRowCase& c, std::ostream* os) {
    *os << c.what;
}

class XlsxDamagedRow : public xlsxtest::TempDirTest,
                       public ::testing::WithParamInterface<DamagedRowCase> {};

TEST_P(XlsxDamagedRow, FailsWhenReached) {
    const DamagedRowCase& c = GetParam();
    // Row 2 refers to shared string 0, "хорошая", which must read before the fault is met.
    QList<ZipMember> members =
        test::MinimalXlsx("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>" + c.badRow,
                          "<si><t>хорошая</t></si>");
    // For the truncated case, the part is cut right after the first "</work" (6 characters), which
    // drops the closing tags the package builder appends, so the XML ends mid-tag.
    if (c.badRow.contains("</work")) {
        QByteArray sheet = Member(members, "xl/worksheets/sheet1.xml");
        sheet.truncate(sheet.indexOf("</work") + 6);
        SetMember(members, "xl/worksheets/sheet1.xml", sheet);
    }
    const QString file = path("damaged.xlsx");
    test::WriteZipPackage(file, members);
    // Opening succeeds because row faults only surface when reading reaches them.
    const auto book = sheet::OpenWorkbook(file);
    EXPECT_EQ(TextOrError(*book, 2, 1), "хорошая");
    // The fault may surface while reading row 3 or row 4, so both results are joined before the
    // message is searched.
    const std::string third = TextOrError(*book, 3, 1) + TextOrError(*book, 4, 1);
    EXPECT_NE(third.find(c.message), std::string::npos) << third;
    try {
        // lastRow has to read to the end of the sheet, so it must run into the fault and throw.
        book->lastRow();
        ADD_FAILURE() << "lastRow() read past the fault";
    } catch (const SheetError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // The same fault again on a second pass; the good row still reads.
    EXPECT_EQ(TextOrError(*book, 2, 1), "хорошая");
}

INSTANTIATE_TEST_SUITE_P(Xlsx, XlsxDamagedRow, ::testing::ValuesIn(kDamagedRowCases));

class XlsxLimits : public xlsxtest::TempDirTest {};

// A small package whose sheet inflates far beyond the limit is stopped once
// the limit is passed, whatever its zip headers claim.
TEST_F(XlsxLimits, PartInflatingPastTheLimit) {
    // Spaces inside an XML comment after sheetData make the part about 8 MiB, while the spaces
    // compress well enough that the file stays under 100 KiB, which the assertion below makes sure
    // of.
    QList<ZipMember> members = test::MinimalXlsx("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    QByteArray sheet = Member(members, "xl/worksheets/sheet1.xml");
    sheet.replace("</sheetData>", "</sheetData><!--" + QByteArray(8 << 20, ' ') + "-->");
    SetMember(members, "xl/worksheets/sheet1.xml", sheet);
    const QString file = path("bomb.xlsx");
    test::WriteZipPackage(file, members);
    ASSERT_LT(QFile(file).size(), 100 << 10);

    sheet::XlsxLimits limits;
    // 1 MiB, far below the part's inflated size.
    limits.maxPartBytes = 1 << 20;
    const auto book = sheet::OpenXlsxWorkbook(file, limits);
    // Row 1 comes before the padding, so it inflates within the limit and reads.
    EXPECT_EQ(book->cellText(1, 1), QStringLiteral("1"));  // the rows before the limit
    try {
        book->lastRow();
        ADD_FAILURE() << "the whole part was inflated";
    } catch (const SheetError& e) {
        EXPECT_NE(std::string(e.what()).find("больше чем в 1 МБ"), std::string::npos) << e.what();
    }
    // With the default limit the same file reads to its end.
    EXPECT_EQ(sheet::OpenWorkbook(file)->lastRow(), 1);
}

TEST_F(XlsxLimits, CellTextTooLong) {
    const QString file = path("long.xlsx");
    // A single inline string of 2 MiB (2 << 20) letters, which is expected to exceed the limit on
    // cell text length.
    test::WriteZipPackage(file,
                          test::MinimalXlsx("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                            QByteArray(2 << 20, 'a') + "</t></is></c></row>"));
    const std::string message = OpenError(file);
    EXPECT_NE(message.find("длиннее допустимого"), std::string::npos) << message;
}

TEST_F(XlsxLimits, TooManyPackageEntries) {
    QList<ZipMember> members = test::MinimalXlsx({});
    // 10001 junk members added to the minimal parts push the entry count over the package limit.
    for (int i = 0; i < 10001; ++i) members.append({QString("junk/%1.txt").arg(i), ""});
    const QString file = path("entries.xlsx");
    test::WriteZipPackage(file, members);
    const std::string message = OpenError(file);
    EXPECT_NE(message.find("слишком много частей"), std::string::npos) << message;
}

}  // namespace
