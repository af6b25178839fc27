/*
 * Checks how a single cell value becomes the text the importer reads. Numbers take a general form
 * with 15 significant digits and a comma separator. Date serials become a short date with an
 * optional time, in the 1900 or the 1904 system. Booleans read as True or False, text comes back
 * as stored, and error values throw CellValueError. Table-driven cases feed GeneralNumberText and
 * CellValueText, and the PrintTo overloads let gtest name each case by its expected text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sheet/cell_value.h"
#include "support/error.h"

using sheet::CellValue;
using sheet::CellValueText;
using sheet::GeneralNumberText;

namespace {

struct NumberCase {
    double number;
    const char* text;
};

// The general form of the OLE conversion with Russian settings: 15
// significant digits, "," as separator, plain notation for small negative
// exponents while the digits fit in 15 decimal places.
const NumberCase kNumberCases[] = {
    {0, "0"},
    {-0.0, "0"},
    {123456, "123456"},
    {-42, "-42"},
    {123456789012.0, "123456789012"},  // a taxpayer number: all 12 digits
    {999999999999999.0, "999999999999999"},
    {1e14, "100000000000000"},
    {1e15, "1E+15"},
    {999999999999999.5, "1E+15"},
    {1.2e15, "1,2E+15"},
    {1234567890123456.0, "1,23456789012346E+15"},  // a 16-digit number loses its last digit
    {1.234e16, "1,234E+16"},
    {123456789012345678.0, "1,23456789012346E+17"},
    {0.5, "0,5"},
    {-0.5, "-0,5"},
    {0.1 + 0.2, "0,3"},
    {100.0 / 3, "33,3333333333333"},
    {2.0 / 3, "0,666666666666667"},
    {3.14159265358979323846, "3,14159265358979"},
    {12.345678901234567, "12,3456789012346"},
    {44927.5, "44927,5"},
    {0.56789, "0,56789"},
    {5.6789e-2, "0,056789"},
    {5.6789e-5, "0,000056789"},
    {5.6789e-11, "0,000000000056789"},
    {-5.6789e-11, "-0,000000000056789"},
    {5.6789e-12, "5,6789E-12"},
    {5.6789e-16, "5,6789E-16"},
    {1e-5, "0,00001"},
    {1.5e-5, "0,000015"},
    {1.23456789012345e-5, "1,23456789012345E-05"},
    {1e-14, "0,00000000000001"},
    {1e-15, "1E-15"},
    {1e100, "1E+100"},
    {5e-324, "4,94065645841247E-324"},
};

// Lets gtest print a failing case as its expected text rather than as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.text;
}

class NumberText : public ::testing::TestWithParam<NumberCase> {};

// Each number is checked twice, through GeneralNumberText and through CellValueText on a plain
// Number cell, and the two must agree. With 15 significant digits, 100/3 gives 33,3333333333333
// and 1234567890123456 rounds to 1,23456789012346E+15. 5.6789e-11 stays plain because its digits
// end at the 15th decimal place, while 5.6789e-12 would need a 16th and switches to E-12.
TEST_P(NumberText, GeneralForm) {
    EXPECT_EQ(GeneralNumberText(GetParam().number).toStdString(), GetParam().text)
        << "number " << GetParam().number;
    CellValue value;
    value.kind = CellValue::Kind::Number;
    value.number = GetParam().number;
    EXPECT_EQ(CellValueText(value).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(CellValue, NumberText, ::testing::ValuesIn(kNumberCases));

struct DateCase {
    double serial;
    bool date1904;
    const char* text;
};

// A serial shows as dd.MM.yyyy, followed by H:mm:ss only when the time, rounded to the second, is
// not midnight. A serial under one day in the 1900 system shows its time alone, with midnight as
// 0:00:00. Rounding can roll into the next day: 45658.9999999 becomes 02.01.2025. Serial 60 shows
// as 28.02.1900 and 61 as 01.03.1900. Serials past 31.12.9999 or below zero fall back to the
// general number text.
const DateCase kDateCases[] = {
    {29358, false, "17.05.1980"},
    {45658, false, "01.01.2025"},
    {45658.5, false, "01.01.2025 12:00:00"},
    {45658 + (9 * 3600 + 5 * 60 + 7) / 86400.0, false, "01.01.2025 9:05:07"},
    {45658.99998, false, "01.01.2025 23:59:58"},
    {45658.9999999, false, "02.01.2025"},        // rounds up to midnight
    {45658 + 0.4 / 86400, false, "01.01.2025"},  // less than half a second
    {61, false, "01.03.1900"},
    {60, false, "28.02.1900"},  // the 29 February 1900 that never was
    {60.25, false, "28.02.1900 6:00:00"},
    {59, false, "28.02.1900"},
    {1, false, "01.01.1900"},
    {1.75, false, "01.01.1900 18:00:00"},
    {0, false, "0:00:00"},
    {0.5, false, "12:00:00"},
    {0.99998, false, "23:59:58"},
    {0.9999999, false, "01.01.1900"},
    {2958465, false, "31.12.9999"},
    {2958465.5, false, "31.12.9999 12:00:00"},
    {2958466, false, "2958466"},  // past the calendar: the number
    {-1, false, "-1"},
    {-0.5, false, "-0,5"},
    // 1904 system: serial 0 is 01.01.1904.
    {0, true, "01.01.1904"},
    {1, true, "02.01.1904"},
    {42735, true, "01.01.2021"},
    {42735.25, true, "01.01.2021 6:00:00"},
    {0.25, true, "01.01.1904 6:00:00"},
    {2957003, true, "31.12.9999"},
    {2957004, true, "2957004"},
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.serial << " -> " << c.text;
}

class DateText : public ::testing::TestWithParam<DateCase> {};

// isDate switches CellValueText from the number form to the date form, and date1904 picks which
// system the serial counts from.
TEST_P(DateText, ShortDateThenTime) {
    CellValue value;
    value.kind = CellValue::Kind::Number;
    value.isDate = true;
    value.number = GetParam().serial;
    value.date1904 = GetParam().date1904;
    EXPECT_EQ(CellValueText(value).toStdString(), GetParam().text)
        << "serial " << GetParam().serial << (GetParam().date1904 ? " (1904)" : "");
}

INSTANTIATE_TEST_SUITE_P(CellValue, DateText, ::testing::ValuesIn(kDateCases));

}  // namespace

// A default CellValue reads as an empty string, and a boolean reads as True or False.
TEST(CellValueText, EmptyTextAndBoolean) {
    CellValue value;
    EXPECT_EQ(CellValueText(value), QString());

    value.kind = CellValue::Kind::Text;
    value.text = QStringLiteral("  Иванов\tИван  ");
    EXPECT_EQ(CellValueText(value), value.text);  // unchanged, spaces kept

    value = CellValue();
    value.kind = CellValue::Kind::Boolean;
    value.boolean = true;
    EXPECT_EQ(CellValueText(value), QStringLiteral("True"));
    value.boolean = false;
    EXPECT_EQ(CellValueText(value), QStringLiteral("False"));
}

struct ErrorCase {
    quint8 code;
    const char* text;
    const char* name;
};

// Each code comes with the error name the message must contain. The last case also has code 0 but
// carries text, and its message names that text instead of the name code 0 gives in the first
// case.
const ErrorCase kErrorCases[] = {
    {0x00, "", "#NULL!"}, {0x07, "", "#DIV/0!"}, {0x0F, "", "#VALUE!"}, {0x17, "", "#REF!"},
    {0x1D, "", "#NAME?"}, {0x24, "", "#NUM!"},   {0x2A, "", "#N/A"},    {0, "#SPILL!", "#SPILL!"},
};

// Reading any error value must throw CellValueError with a message that names the error and
// contains "ошибки". Returning text instead is recorded as a failure.
TEST(CellValueText, ErrorValuesHaveNoText) {
    for (const ErrorCase& c : kErrorCases) {
        CellValue value;
        value.kind = CellValue::Kind::Error;
        value.errorCode = c.code;
        value.text = QString::fromUtf8(c.text);
        try {
            const QString text = CellValueText(value);
            ADD_FAILURE() << c.name << " gave text " << text.toStdString();
        } catch (const CellValueError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.name))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("ошибки"))) << e.what();
        }
    }
}
