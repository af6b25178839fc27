// What the importer reads from .xls workbooks: the text of each cell, opened
// by content as the import opens it.

#include <gtest/gtest.h>

#include "sheet/workbook.h"
#include "support/error.h"

namespace {

// One expected read: the file under the xls data folder, the row and column passed unchanged to
// cellText, and the text it must return; a null text means the read must throw CellValueError
// instead of returning.
struct TextCase {
    const char* file;
    int row;
    int column;
    const char* text;  // nullptr: the cell holds an error value
};

// Gives each instance a readable label in test output, such as "values.xls R2C1", instead of a
// byte dump of the struct.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.file << " R" << c.row << "C" << c.column;
}

class XlsCellText : public ::testing::TestWithParam<TextCase> {};

TEST_P(XlsCellText, AsTheImporterSeesIt) {
    const TextCase& c = GetParam();
    // SI_TEST_DATA, when set, replaces the source tree's tests/data as the root, so "values.xls"
    // resolves to <root>/xls/values.xls.
    const QString path =
        qEnvironmentVariable("SI_TEST_DATA", SI_SOURCE_DIR "/tests/data") + "/xls/" + c.file;
    auto book = sheet::OpenWorkbook(path);
    // Error cells pass only by throwing CellValueError; any returned string fails and shows what
    // was read, and any other exception propagates for gtest to report.
    if (c.text == nullptr) {
        try {
            const QString text = book->cellText(c.row, c.column);
            FAIL() << "read \"" << text.toStdString() << "\" from an error cell";
        } catch (const CellValueError& e) {
            SUCCEED() << e.what();
        }
        return;
    }
    try {
        // An AppError from an ordinary cell becomes a failure carrying its message rather than an
        // unexplained exception.
        EXPECT_EQ(book->cellText(c.row, c.column).toStdString(), c.text);
    } catch (const AppError& e) {
        FAIL() << e.what();
    }
}

// The expected strings use a comma as the decimal separator and dd.MM.yyyy dates, so the cases fix
// the importer's formatting as well as the values; empty cells must read as "".
INSTANTIATE_TEST_SUITE_P(
    Values, XlsCellText,
    ::testing::Values(
        TextCase{"values.xls", 2, 1, "Иванов"}, TextCase{"values.xls", 2, 3, "42"},
        TextCase{"values.xls", 2, 4, "0,5"}, TextCase{"values.xls", 2, 5, "-7"},
        TextCase{"values.xls", 2, 6, "123456789012"},
        TextCase{"values.xls", 2, 7, "3,14159265358979"}, TextCase{"values.xls", 2, 8, "1234,56"},
        TextCase{"values.xls", 3, 1, "15.03.2024"},
        TextCase{"values.xls", 3, 2, "15.03.2024 13:45:30"},
        TextCase{"values.xls", 3, 3, "18:00:00"}, TextCase{"values.xls", 3, 4, "31.12.1999"},
        TextCase{"values.xls", 3, 5, "45366"}, TextCase{"values.xls", 4, 1, "True"},
        TextCase{"values.xls", 4, 2, "False"}, TextCase{"values.xls", 4, 3, nullptr},
        TextCase{"values.xls", 4, 4, nullptr}, TextCase{"values.xls", 4, 6, ""},
        TextCase{"values.xls", 5, 1, ""}, TextCase{"values.xls", 8, 1, "1E+15"},
        TextCase{"values.xls", 8, 2, "0,3"}, TextCase{"values.xls", 8, 3, "0,525625"},
        TextCase{"values.xls", 8, 60, "колонка 60"}, TextCase{"formulas.xls", 2, 1, "42"},
        TextCase{"formulas.xls", 2, 2, "Петров"}, TextCase{"formulas.xls", 2, 3, "True"},
        TextCase{"formulas.xls", 2, 5, nullptr}, TextCase{"formulas.xls", 2, 6, nullptr},
        TextCase{"formulas.xls", 2, 7, "02.01.2024"},
        TextCase{"formulas.xls", 2, 8, "02.01.2024 12:00:00"},
        TextCase{"formulas.xls", 2, 9, "0,333333333333333"},
        TextCase{"dates-1904.xls", 2, 1, "01.01.1904"},
        TextCase{"dates-1904.xls", 3, 1, "01.01.2021"}, TextCase{"chart-active.xls", 2, 1, "10"}));

}  // namespace
