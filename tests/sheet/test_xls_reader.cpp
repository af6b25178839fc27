// The .xls reader on workbooks written by real libraries (xlwt and
// Spreadsheet::WriteExcel; see scripts/make-xls-fixtures.*).

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "sheet/xls_reader.h"
#include "support/error.h"
#include "test_xls_builder.h"

namespace {

// Takes fixtures from SI_TEST_DATA when it is set, and otherwise from the source tree's
// tests/data.
QString DataPath(const QString& name) {
    const QString root = qEnvironmentVariable("SI_TEST_DATA", SI_SOURCE_DIR "/tests/data");
    return root + "/xls/" + name;
}

// An open failure is recorded as a test failure and returns nullptr, so the caller's ASSERT_TRUE
// stops only that test.
std::unique_ptr<sheet::Workbook> Open(const char* name) {
    try {
        return sheet::OpenXlsWorkbook(DataPath(name));
    } catch (const AppError& e) {
        ADD_FAILURE() << name << ": " << e.what();
        return nullptr;
    }
}

// Rows and columns are 1-based. Row or column 0, or a cell past the sheet, reads as empty.
struct CellCase {
    const char* file;
    int row;
    int column;
    const char* expected;  // as xlstest::Describe writes it
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.file << " R" << c.row << "C" << c.column << " = \"" << c.expected << "\"";
}

class XlsFixtureCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(XlsFixtureCell, ReadsStoredValue) {
    const CellCase& c = GetParam();
    // Each case opens its file again, so cases do not depend on one another's order.
    auto book = Open(c.file);
    ASSERT_TRUE(book);
    EXPECT_EQ(xlstest::Describe(book->cell(c.row, c.column)), c.expected)
        << c.file << " row " << c.row << " column " << c.column;
}

// values.xls: the active sheet is the second of three ("Данные").
INSTANTIATE_TEST_SUITE_P(
    Values, XlsFixtureCell,
    ::testing::Values(
        CellCase{"values.xls", 1, 1, "T:Заголовок 1"}, CellCase{"values.xls", 2, 1, "T:Иванов"},
        CellCase{"values.xls", 2, 2, "T:Smith"}, CellCase{"values.xls", 2, 3, "N:42"},
        CellCase{"values.xls", 2, 4, "N:0.5"}, CellCase{"values.xls", 2, 5, "N:-7"},
        CellCase{"values.xls", 2, 6, "N:123456789012"},
        CellCase{"values.xls", 2, 7, "N:3.14159265358979"},
        CellCase{"values.xls", 2, 8, "N:1234.56"},  // currency-like custom format
        CellCase{"values.xls", 3, 1, "D:45366"},    // custom DD.MM.YYYY
        CellCase{"values.xls", 3, 2, "D:45366.57326388889"},
        CellCase{"values.xls", 3, 3, "D:0.75"},   // built-in h:mm
        CellCase{"values.xls", 3, 4, "D:36525"},  // built-in id 14
        CellCase{"values.xls", 3, 5, "N:45366"},  // a serial in General stays a number
        CellCase{"values.xls", 3, 6, "D:1.5"},    // [h]:mm:ss
        CellCase{"values.xls", 4, 1, "B:1"}, CellCase{"values.xls", 4, 2, "B:0"},
        CellCase{"values.xls", 4, 3, "E:7"}, CellCase{"values.xls", 4, 4, "E:42"},
        CellCase{"values.xls", 4, 5, "E:23"},
        CellCase{"values.xls", 4, 6, "F?"},  // xlwt's formula, stored without a result
        CellCase{"values.xls", 5, 1, ""}, CellCase{"values.xls", 5, 3, ""},
        CellCase{"values.xls", 5, 4, "T:после пустых"},
        CellCase{"values.xls", 6, 1, "T:Жирный и обычный"},  // rich text runs skipped
        CellCase{"values.xls", 6, 2, "T:Иванов"}, CellCase{"values.xls", 7, 1, ""},
        CellCase{"values.xls", 8, 1, "N:1e+15"},
        CellCase{"values.xls", 8, 2, "N:0.30000000000000004"},
        CellCase{"values.xls", 8, 3, "N:0.525625"}, CellCase{"values.xls", 8, 4, "N:-536870912"},
        CellCase{"values.xls", 8, 60, "T:колонка 60"},
        CellCase{"values.xls", 8, 201, "T:колонка 201"}, CellCase{"values.xls", 10, 1, ""},
        // Outside the sheet.
        CellCase{"values.xls", 0, 1, ""}, CellCase{"values.xls", 2, 0, ""},
        CellCase{"values.xls", 70000, 1, ""}, CellCase{"values.xls", 2, 300, ""}));

// formulas.xls: cached results of every type, second sheet active.
INSTANTIATE_TEST_SUITE_P(Formulas, XlsFixtureCell,
                         ::testing::Values(CellCase{"formulas.xls", 1, 1, "T:Формула"},
                                           CellCase{"formulas.xls", 2, 1, "N:42"},
                                           CellCase{"formulas.xls", 2, 2, "T:Петров"},
                                           CellCase{"formulas.xls", 2, 3, "B:1"},
                                           CellCase{"formulas.xls", 2, 4, "B:0"},
                                           CellCase{"formulas.xls", 2, 5, "E:7"},
                                           CellCase{"formulas.xls", 2, 6, "E:42"},
                                           CellCase{"formulas.xls", 2, 7, "D:45293"},
                                           CellCase{"formulas.xls", 2, 8, "D:45293.5"},
                                           CellCase{"formulas.xls", 2, 9, "N:0.333333333333333"},
                                           CellCase{"formulas.xls", 2, 10, "T:plain"},
                                           CellCase{"formulas.xls", 3, 1, "N:1"}));

// chart-active.xls: the saved active tab is a chart sheet.
INSTANTIATE_TEST_SUITE_P(ChartActive, XlsFixtureCell,
                         ::testing::Values(CellCase{"chart-active.xls", 1, 1, "T:Число"},
                                           CellCase{"chart-active.xls", 2, 1, "N:10"},
                                           CellCase{"chart-active.xls", 3, 1, "N:20"}));

// In the 1904 system serial 0 is itself a valid date, so row 2 holds 0 and is still a date. The
// flag travels with each value, and values.xls reports it false.
TEST(XlsFixture, DatesIn1904System) {
    auto book = Open("dates-1904.xls");
    ASSERT_TRUE(book);
    for (int row : {2, 3}) {
        const sheet::CellValue v = book->cell(row, 1);
        EXPECT_TRUE(v.isDate) << "row " << row;
        EXPECT_TRUE(v.date1904) << "row " << row;
    }
    EXPECT_EQ(book->cell(2, 1).number, 0);
    EXPECT_EQ(book->cell(3, 1).number, 42735);
    EXPECT_FALSE(Open("values.xls")->cell(3, 1).date1904);
}

// lastRow counts rows with values. The expected rows show that blank cells carrying only
// formatting do not raise it.
TEST(XlsFixture, LastRowIgnoresFormattedBlanks) {
    struct {
        const char* file;
        int lastRow;
    } cases[] = {{"values.xls", 8},
                 {"formulas.xls", 3},
                 {"chart-active.xls", 3},
                 {"dates-1904.xls", 3},
                 {"long-sst.xls", 300}};
    for (const auto& c : cases) {
        auto book = Open(c.file);
        ASSERT_TRUE(book);
        EXPECT_EQ(book->lastRow(), c.lastRow) << c.file;
    }
}

// Moving back, repeating a cell and jumping far right must all give the same values, so cell
// lookups cannot rely on one forward pass.
TEST(XlsFixture, RowsReadAgainInAnyOrder) {
    auto book = Open("values.xls");
    ASSERT_TRUE(book);
    EXPECT_EQ(xlstest::Describe(book->cell(8, 3)), "N:0.525625");
    EXPECT_EQ(xlstest::Describe(book->cell(2, 1)), "T:Иванов");
    EXPECT_EQ(xlstest::Describe(book->cell(2, 1)), "T:Иванов");
    EXPECT_EQ(xlstest::Describe(book->cell(8, 60)), "T:колонка 60");
    EXPECT_EQ(xlstest::Describe(book->cell(2, 3)), "N:42");
}

// The strings of long-sst.xls, built as the generator builds them.
QString LongText(int i) {
    const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const QString cyrillic = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    const QString base = i % 3 == 0 ? latin : i % 3 == 1 ? cyrillic : latin + cyrillic;
    const int length = 20 + (i * 37) % 200;
    return QString::number(i) + ":" + base.repeated(length / base.size() + 1).left(length);
}

TEST(XlsFixture, SharedStringsAcrossContinueRecords) {
    auto book = Open("long-sst.xls");
    ASSERT_TRUE(book);
    for (int i = 0; i < 300; ++i) {
        const sheet::CellValue v = book->cell(i + 1, 1);
        ASSERT_EQ(v.text, LongText(i)) << "row " << i + 1;
        ASSERT_EQ(v.kind, sheet::CellValue::Kind::Text) << "row " << i + 1;
        // Column 2 holds the row's index, which checks that cells after each long string stay in
        // step.
        ASSERT_EQ(book->cell(i + 1, 2).number, i) << "row " << i + 1;
    }
    // 27 characters times 700 gives 18900 characters, all 16-bit because of Ж. That is far more
    // than one BIFF8 record's 8224 bytes, so the reader must join it across CONTINUE records.
    const QString huge = (QStringLiteral("Ж") + "abcdefghijklmnopqrstuvwxyz").repeated(700);
    const QString got = book->cell(1, 3).text;
    EXPECT_EQ(got.size(), huge.size());
    // On failure only the index of the first differing character is printed, not two long strings.
    EXPECT_TRUE(got == huge) << "first difference at "
                             << std::mismatch(got.begin(), got.end(), huge.begin()).first -
                                    got.begin();
}

TEST(XlsFixture, OpensThroughAnyExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A copy with a Cyrillic name and a .dat extension opens like the original.
    const QString copy = dir.filePath("книга.dat");
    ASSERT_TRUE(QFile::copy(DataPath("values.xls"), copy));
    EXPECT_EQ(xlstest::Describe(sheet::OpenXlsWorkbook(copy)->cell(2, 1)), "T:Иванов");
}

// The error for a missing file must be a SheetError whose message names the file.
TEST(XlsFixture, MissingFileNamesIt) {
    try {
        sheet::OpenXlsWorkbook(DataPath("нет-такого.xls"));
        FAIL() << "opened a missing file";
    } catch (const SheetError& e) {
        EXPECT_TRUE(e.message().contains("нет-такого.xls")) << e.what();
    }
}

}  // namespace
