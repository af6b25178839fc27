/*
 * Checks sheet::IsDateFormat, which decides from a format id and its code whether a number shown
 * with that format is a date. When the code is empty the built-in id table decides. When a code is
 * given, the code decides, even for a built-in id. Each FormatCase runs as its own parameterised
 * test, named by its id and code.
 */
#include <gtest/gtest.h>

#include "sheet/number_format.h"

namespace {

// The code is held as UTF-8 and converted with QString::fromUtf8 before the call.
struct FormatCase {
    int id;
    const char* code;  // UTF-8; empty: the built-in table decides
    bool isDate;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << "id " << c.id << " \"" << c.code << "\"";
}

class DateFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DateFormatTest, Detects) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(sheet::IsDateFormat(c.id, QString::fromUtf8(c.code)), c.isDate)
        << "id " << c.id << ", code \"" << c.code << "\"";
}

// With no code, ids such as 14, 17, 22 and 45 are dates, and 0 to 13 and 48 are not. 164, the
// first custom id, has no table entry and so is not a date.
INSTANTIATE_TEST_SUITE_P(
    BuiltIn, DateFormatTest,
    ::testing::Values(FormatCase{0, "", false}, FormatCase{1, "", false}, FormatCase{4, "", false},
                      FormatCase{5, "", false}, FormatCase{11, "", false},
                      FormatCase{13, "", false}, FormatCase{14, "", true}, FormatCase{17, "", true},
                      FormatCase{22, "", true}, FormatCase{23, "", false}, FormatCase{27, "", true},
                      FormatCase{36, "", true}, FormatCase{37, "", false},
                      FormatCase{44, "", false}, FormatCase{45, "", true}, FormatCase{47, "", true},
                      FormatCase{48, "", false}, FormatCase{49, "", false},
                      FormatCase{50, "", true}, FormatCase{58, "", true}, FormatCase{59, "", false},
                      FormatCase{70, "", false}, FormatCase{71, "", true}, FormatCase{81, "", true},
                      FormatCase{82, "", false}, FormatCase{164, "", false}));

// Codes are read for date and time letters. Brackets such as [$-419] or [Red] are passed over,
// while [h] and [ss] still count as elapsed time. Letters that are quoted, escaped with a
// backslash, after * or _, or only in a later section are not date letters.
INSTANTIATE_TEST_SUITE_P(
    Codes, DateFormatTest,
    ::testing::Values(FormatCase{164, "dd.mm.yyyy", true}, FormatCase{164, "DD.MM.YYYY", true},
                      FormatCase{164, "[$-419]d mmmm yyyy", true},
                      FormatCase{164, "[$-F800]dddd, mmmm dd, yyyy", true},
                      FormatCase{164, "mm:ss.0", true}, FormatCase{164, "h:mm AM/PM", true},
                      FormatCase{164, "[h]:mm:ss", true}, FormatCase{164, "[ss]", true},
                      FormatCase{164, "dd/mm/yyyy;@", true}, FormatCase{164, "yyyy", true},
                      FormatCase{164, "d", true}, FormatCase{164, "[Red]dd.mm.yyyy", true},
                      // Not dates: quoted text, escapes, fills, colours, currency tags.
                      FormatCase{164, "0.00 \"days\"", false},
                      FormatCase{164, "#,##0 \"руб.\"", false},
                      FormatCase{164, "#,##0 руб.", false}, FormatCase{164, "[Red]0.00", false},
                      FormatCase{164, "0.00E+00", false}, FormatCase{164, "# ?/?", false},
                      FormatCase{164, "\\d0", false}, FormatCase{164, "#,##0*y", false},
                      FormatCase{164, "#,##0_m", false}, FormatCase{164, "\\Y000000", false},
                      FormatCase{164, "#,##0\\ [$₽-419]", false},
                      FormatCase{164, "General", false}, FormatCase{164, "@", false},
                      FormatCase{164, "0;[Red]dd.mm", false},
                      // A code given for a built-in id decides over the table.
                      FormatCase{14, "0.00", false}, FormatCase{1, "dd.mm.yy", true}));

}  // namespace
