// Cells as the importer reads them for an input column: formulas without a
// result, error cells without a value, zero-padded numbers and characters no
// host stores, in workbooks written the way real programs write them.

#include <gtest/gtest.h>

#include "common/zip_package.h"
#include "openxml_test_support.h"
#include "sheet/column_cell.h"
#include "sheet/number_format.h"

namespace {

using sheet::ColumnCell;
namespace col = sheet::column;

const QString kWritten = QStringLiteral(SI_SOURCE_DIR "/tests/data/written/");

struct Expected {
    int row;
    int column;
    const char* text;
    bool uncalculated;
};

struct WrittenCase {
    const char* file;
    std::vector<Expected> cells;
};

// The files come from scripts/make-written-fixtures.py. Row 2 holds a text
// (.xls: number) formula in the passport place and a date formula in the
// passport date; LibreOffice's copies were recalculated on loading.
const WrittenCase kWrittenCases[] = {
    {"formulas-xlsxwriter.xlsx",
     {{2, col::PassportPlace, "", true},
      {2, col::PassportDate, "", true},
      {2, col::PassportNumber, "100001", false}}},
    {"formulas-openpyxl.xlsx",
     {{2, col::PassportPlace, "", true},
      {2, col::PassportDate, "", true},
      {2, col::PassportNumber, "100001", false}}},
    {"formulas-xlwt.xls",
     {{2, col::PassportPlace, "", true},
      {2, col::PassportDate, "", true},
      {2, col::PassportNumber, "100001", false}}},
    {"formulas-libreoffice.xlsx",
     {{2, col::PassportPlace, "ОВД района", false}, {2, col::PassportDate, "17.05.2010", false}}},
    {"formulas-libreoffice.xls",
     {{2, col::PassportPlace, "123", false}, {2, col::PassportDate, "17.05.2010", false}}},
    // Passport number 12345 under "000000", taxpayer number under twelve
    // places, insurance number under "000-000-000 00"; row 3: a number longer
    // than its places and a fraction read in the general form.
    {"zero-padded-xlsxwriter.xlsx",
     {{2, col::PassportNumber, "012345", false},
      {2, col::Inn, "000771234567", false},
      {2, col::InsuranceNumber, "012-345-678 01", false},
      {3, col::PassportNumber, "1234567", false},
      {3, col::Inn, "5,5", false}}},
    {"zero-padded-libreoffice.xlsx",
     {{2, col::PassportNumber, "012345", false},
      {2, col::Inn, "000771234567", false},
      {2, col::InsuranceNumber, "012-345-678 01", false},
      {3, col::PassportNumber, "1234567", false}}},
    {"zero-padded-xlwt.xls",
     {{2, col::PassportNumber, "012345", false},
      {2, col::Inn, "000771234567", false},
      {2, col::InsuranceNumber, "012-345-678 01", false},
      {3, col::PassportNumber, "1234567", false},
      {3, col::Inn, "5,5", false}}},
    {"zero-padded-libreoffice.xls",
     {{2, col::PassportNumber, "012345", false},
      {2, col::Inn, "000771234567", false},
      {2, col::InsuranceNumber, "012-345-678 01", false}}},
};

class WrittenWorkbook : public testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenWorkbook, ReadsWhatTheOperatorSees) {
    const WrittenCase& c = GetParam();
    auto book = sheet::OpenWorkbook(kWritten + QString::fromUtf8(c.file));
    for (const Expected& e : c.cells) {
        const ColumnCell cell = sheet::ReadColumnCell(*book, e.row, e.column);
        EXPECT_EQ(cell.text.toStdString(), e.text)
            << c.file << " row " << e.row << " column " << e.column;
        EXPECT_EQ(cell.uncalculated, e.uncalculated)
            << c.file << " row " << e.row << " column " << e.column;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, WrittenWorkbook, testing::ValuesIn(kWrittenCases),
                         [](const testing::TestParamInfo<WrittenCase>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A zero-padded number in a column read as a code or a date keeps its
// general form: only the text columns read the shown digits.
TEST(ZeroPaddedColumns, OnlyTextColumnsReadTheShownDigits) {
    auto book = sheet::OpenWorkbook(kWritten + "zero-padded-xlsxwriter.xlsx");
    sheet::CellValue value = book->cell(2, col::PassportNumber);
    EXPECT_EQ(sheet::CellValueText(value).toStdString(), "12345");
    EXPECT_EQ(sheet::CellShownText(value).toStdString(), "012345");
}

struct PackageCase {
    const char* name;
    QByteArray sheetData;
    QByteArray workbookXml;  // replaces the calcPr-less workbook part when set
    const char* text;
    bool uncalculated;
    bool removed;
    bool error;
};

// Hand-built packages: 1C's empty cells written as error cells without a
// value, formulas with and without results, escaped control characters.
const PackageCase kPackageCases[] = {
    {"error cell without value (1C)",
     R"(<row r="2"><c r="A2" t="e"/></row>)",
     {},
     "",
     false,
     false,
     false},
    {"error cell with empty value",
     R"(<row r="2"><c r="A2" t="e"><v></v></c></row>)",
     {},
     "",
     false,
     false,
     false},
    {"error cell with a value",
     R"(<row r="2"><c r="A2" t="e"><v>#N/A</v></c></row>)",
     {},
     "",
     false,
     false,
     true},
    {"number formula without result",
     R"(<row r="2"><c r="A2"><f>1+1</f></c></row>)",
     {},
     "",
     true,
     false,
     false},
    {"number formula with empty result",
     R"(<row r="2"><c r="A2"><f>1+1</f><v></v></c></row>)",
     {},
     "",
     true,
     false,
     false},
    {"number formula with a result",
     R"(<row r="2"><c r="A2"><f>1+1</f><v>2</v></c></row>)",
     {},
     "2",
     false,
     false,
     false},
    {"text formula with an empty result",
     R"(<row r="2"><c r="A2" t="str"><f>""</f><v></v></c></row>)",
     {},
     "",
     false,
     false,
     false},
    {"any formula when the workbook asks for a full calculation",
     R"(<row r="2"><c r="A2" t="str"><f>"a"</f><v>a</v></c></row>)",
     "<calcPr fullCalcOnLoad=\"1\"/>", "", true, false, false},
    {"error formula when the workbook asks for a full calculation",
     R"(<row r="2"><c r="A2" t="e"><f>NA()</f><v>#N/A</v></c></row>)",
     "<calcPr fullCalcOnLoad=\"1\"/>", "", true, false, false},
    {"NUL escaped in an inline string",
     R"(<row r="2"><c r="A2" t="inlineStr"><is><t>ОВД_x0000_ района</t></is></c></row>)",
     {},
     "ОВД района",
     false,
     true,
     false},
    {"bell and escape, tab and line breaks kept",
     R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a_x0007_b_x001B_&#9;c_x000D_&#10;d</t></is></c></row>)",
     {},
     "ab\tc\r\nd",
     false,
     true,
     false},
    {"lone surrogate",
     R"(<row r="2"><c r="A2" t="inlineStr"><is><t>x_xD800_y</t></is></c></row>)",
     {},
     "xy",
     false,
     true,
     false},
};

class HandBuiltPackage : public xlsxtest::TempDirTest,
                         public testing::WithParamInterface<PackageCase> {};

TEST_P(HandBuiltPackage, ReadsTheCell) {
    const PackageCase& c = GetParam();
    QList<test::ZipMember> members = test::MinimalXlsx(c.sheetData);
    if (!c.workbookXml.isEmpty()) {
        QByteArray workbook = xlsxtest::Member(members, "xl/workbook.xml");
        ASSERT_TRUE(workbook.contains("</workbook>"));
        workbook.replace("</workbook>", c.workbookXml + "</workbook>");
        xlsxtest::SetMember(members, "xl/workbook.xml", workbook);
    }
    const QString file = path("book.xlsx");
    test::WriteZipPackage(file, members);
    auto book = sheet::OpenWorkbook(file);
    if (c.error) {
        EXPECT_THROW(sheet::ReadColumnCell(*book, 2, 1), CellValueError) << c.name;
        return;
    }
    const ColumnCell cell = sheet::ReadColumnCell(*book, 2, 1);
    EXPECT_EQ(cell.text.toStdString(), std::string(c.text)) << c.name;
    EXPECT_EQ(cell.uncalculated, c.uncalculated) << c.name;
    EXPECT_EQ(cell.charactersRemoved, c.removed) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cells, HandBuiltPackage, testing::ValuesIn(kPackageCases),
                         [](const testing::TestParamInfo<PackageCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

struct PaddingCase {
    const char* code;
    double number;
    const char* shown;  // empty: the general form stays
};

const PaddingCase kPaddingCases[] = {
    {"000000", 12345, "012345"},
    {"0000000000", 77, "0000000077"},
    {"000000;-000000", 12345, "012345"},
    {"\"№ \"000000", 42, "№ 000042"},
    {"000\\-000\\-000\\ 00", 1234567801, "012-345-678 01"},
    {"000000", 1234567, "1234567"},  // longer than the places: all digits
    {"000000", 12.5, ""},            // a fraction would be rounded
    {"000000", -5, ""},              // a sign
    {"0", 5, ""},                    // one place pads nothing
    {"0.00", 5, ""},                 // decimals
    {"#,##0", 1234, ""},             // grouping
    {"[Red]000000", 5, ""},          // a colour
    {"00000\"", 5, ""},              // an unclosed quote
    {"General", 5, ""},
};

TEST(ZeroPaddedFormat, ShowsLeadingZerosOfPlainPaddings) {
    for (const PaddingCase& c : kPaddingCases) {
        const sheet::ZeroPaddedFormat format =
            sheet::ParseZeroPaddedFormat(QString::fromUtf8(c.code));
        EXPECT_EQ(sheet::ZeroPaddedText(format, c.number).toStdString(), c.shown)
            << c.code << " " << c.number;
    }
}

}  // namespace
