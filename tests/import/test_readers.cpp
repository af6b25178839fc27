// The cell readers: conversions, replacements and the remarks they add, both
// as functions and through a real import.

#include <QDate>

#include "import/cell_readers.h"
#include "import/remarks.h"
#include "import/writers.h"
#include "import_fixture.h"

namespace test {
namespace {

namespace remark = import::remark;

// Leading blanks and one sign are accepted, and leading zeros are dropped ("012345" gives 12345).
// Any other character rejects the whole text, including a trailing blank, a decimal mark, an
// exponent or a non-ASCII digit. So does a value outside int: 2147483648 gives the default -1. The
// minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit an int before
// the minus is applied.
TEST(ToIntDef, ConvertsWholeDecimalNumbersOnly) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"0", 0},
        {"123456", 123456},
        {"  42", 42},
        {"+7", 7},
        {"-15", -15},
        {"012345", 12345},
        {"", -1},
        {" ", -1},
        {"-", -1},
        {"42 ", -1},
        {"4 2", -1},
        {"2.5", -1},
        {"2,5", -1},
        {"1e3", -1},
        {"abc", -1},
        {"+-1", -1},
        {"2147483647", 2147483647},
        {"2147483648", -1},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -1},
        {"٣", -1},
    };
    for (const auto& c : cases) {
        // Each failing case prints its text.
        EXPECT_EQ(import::ToIntDef(QString::fromUtf8(c.text), -1), c.expected) << c.text;
    }
}

// The emoji is one code point held as two UTF-16 units, which the ASSERT confirms. CutText keeps
// at most n units but stops before a pair that unit n would split. So "аб" plus the emoji cut to 3
// gives "аб" (2 units), cut to 4 keeps all 4, and the emoji alone cut to 1 gives an empty string.
TEST(CutText, NeverSplitsASurrogatePair) {
    const QString smile = QStringLiteral("😀");
    ASSERT_EQ(smile.size(), 2);
    EXPECT_EQ(CutText(QStringLiteral("абвгд"), 3), QStringLiteral("абв"));
    EXPECT_EQ(CutText(QStringLiteral("аб"), 3), QStringLiteral("аб"));
    EXPECT_EQ(CutText(QStringLiteral("аб") + smile, 3), QStringLiteral("аб"));
    EXPECT_EQ(CutText(QStringLiteral("аб") + smile, 4), QStringLiteral("аб") + smile);
    EXPECT_EQ(CutText(QStringLiteral("а") + smile + "б", 3), QStringLiteral("а") + smile);
    EXPECT_EQ(CutText(smile, 1), QString());
}

// A bare year is accepted only in 1900..2050. A date must be dd.mm.yyyy with two-digit day and
// month and a real calendar day: 29.02.1900 fails because 1900 is not a leap year. The year range
// does not apply to dates (01.02.9999 passes), but year 0000 fails. Other separators, single
// digits and trailing blanks are rejected.
TEST(IsDateOrYear, AcceptsYearsAndValidDottedDates) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"1900", true},        {"2050", true},        {"1899", false},        {"2051", false},
        {"99", false},         {"19 9", false},       {"abcd", false},        {"29.02.2000", true},
        {"29.02.1900", false}, {"31.02.2001", false}, {"31.12.2005", true},   {"00.01.2005", false},
        {"01.13.2005", false}, {"1.2.2001", false},   {"01/02/2001", false},  {"01.02.0000", false},
        {"01.02.9999", true},  {"", false},           {"01.02.2001 ", false}, {"01-02-2001", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(import::IsDateOrYear(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

// The series characters must appear in the stored text in order, with other characters allowed
// between them. The stored text must begin with the first and end with the last: "41509" matches
// 4509, but "14509" and "45091" do not. Each series character needs its own match ("77" against
// "7" fails). Case is ignored, including Ё/ё. The characters %, _ and backslash match only
// themselves, and an empty series matches only empty text.
TEST(SeriesMatches, EachCharacterInOrderCaseIgnoredNoWildcards) {
    struct Case {
        const char* series;
        const char* stored;
        bool matches;
    };
    const Case cases[] = {
        {"4509", "4509", true},  {"4509", "45 09", true},  {"4509", "41509", true},
        {"4509", "4590", false}, {"4509", "45091", false}, {"4509", "14509", false},
        {"77", "7", false},      {"77", "77", true},       {"7", "7", true},
        {"7", "77", false},      {"", "", true},           {"", "4509", false},
        {"ав", "АВ", true},      {"АВ", "ав", true},       {"Ёж", "ёЖ", true},
        {"ab", "AB", true},      {"%", "4509", false},     {"_", "7", false},
        {"4_09", "4509", false}, {"4_09", "4_09", true},   {"%%", "4509", false},
        {"\\", "\\", true},      {"4\\9", "4\\9", true},   {"I😀", "i 😀", true},
        {"😀😀", "😀", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(import::SeriesMatches(QString::fromUtf8(c.series), QString::fromUtf8(c.stored)),
                  c.matches)
            << c.series << " against " << c.stored;
    }
}

// One case is one spreadsheet row: Card(n) with the cells changed, the
// stored value of the card n and the row's remarks.
struct ReaderCase {
    const char* name;
    SheetRow cells;
    const char* query;  // %1 is the card's PERS_ID
    // The text value() returns, with "NULL" for an SQL NULL.
    QString stored;
    // Expected in this order among the row's remarks.
    QList<std::pair<const char*, int>> remarks;  // message, column
};

// %1 is the card's PERS_ID and %2 the column.
const char* const kPerson = "SELECT %2 FROM PERSON WHERE PERS_ID = %1";

QString Query(const char* column) {
    // The two-argument arg replaces %1 and %2 in one pass, so the inserted "%1" is not substituted
    // again and stays for the key: "FAM" gives "SELECT FAM FROM PERSON WHERE PERS_ID = %1".
    return QString::fromUtf8(kPerson).arg("%1", column);
}

const std::pair<const char*, int> NotInSet(int column) {
    return {remark::NotInSet, column};
}
const std::pair<const char*, int> Cut(int column) {
    return {remark::Truncated, column};
}

QList<ReaderCase> Cases() {
    const QString smile = QStringLiteral("😀");
    // When sex is not М or Ж (case ignored), including a value with a leading blank, the remark is
    // added and sex falls back to the patronymic's last letter. A final а gives 0 and ч gives 1.
    // Empty citizenship and empty family status give 1 with a remark, but empty education gives 1
    // silently. Out-of-range coded numbers such as rank 38 or staff 6 store NULL without a remark.
    // Card number -1 is NULL while -5 is stored.
    return {
        // Sex, with the default from the patronymic.
        {"sex Ж", {{4, "Ж"}}, "MALE", "0", {}},
        {"sex small м", {{4, "м"}}, "MALE", "1", {}},
        {"sex with a blank before", {{4, " М"}, {3, "Петровна"}}, "MALE", "0", {NotInSet(4)}},
        {"sex empty, patronymic in а", {{4, ""}, {3, "Ивановна"}}, "MALE", "0", {NotInSet(4)}},
        {"sex empty, patronymic in А", {{4, ""}, {3, "ИВАНОВНА"}}, "MALE", "0", {NotInSet(4)}},
        {"sex empty, patronymic in ч", {{4, ""}, {3, "Иванович"}}, "MALE", "1", {NotInSet(4)}},
        {"sex unknown word", {{4, "муж"}, {3, "Иванович"}}, "MALE", "1", {NotInSet(4)}},
        // Limited text.
        {"surname of 50", {{1, QString(50, u'ж')}}, "FAM", QString(50, u'ж'), {}},
        {"surname of 51", {{1, QString(51, u'ж')}}, "FAM", QString(50, u'ж'), {Cut(1)}},
        {"surname cut before a surrogate pair",
         {{1, QString(49, u'ж') + smile + "x"}},
         "FAM",
         QString(49, u'ж'),
         {Cut(1)}},
        {"series keeps its blanks", {{10, "45 09"}}, "PSP_SER", "45 09", {}},
        {"series of 12", {{10, "123456789012"}}, "PSP_SER", "1234567890", {Cut(10)}},
        {"taxpayer number as a number", {{8, 123456789012.0}}, "INN", "123456789012", {}},
        {"taxpayer number as text", {{8, "012345678901"}}, "INN", "012345678901", {}},
        {"fitness category of 2", {{51, "АБ"}}, "WCAT", "А", {Cut(51)}},
        {"empty text is NULL", {{6, ""}}, "BIRTHPLACE", "NULL", {}},
        // Dates.
        {"birthday date cell", {{5, QDate(1980, 5, 17)}}, "BIRTHDAY", "1980-05-17", {}},
        {"birthday 29.02.2000", {{5, "29.02.2000"}}, "BIRTHDAY", "2000-02-29", {}},
        {"birthday 31.02.2001", {{5, "31.02.2001"}}, "BIRTHDAY", "NULL", {NotInSet(5)}},
        {"birthday 1.2.2001", {{5, "1.2.2001"}}, "BIRTHDAY", "NULL", {NotInSet(5)}},
        {"birthday year only", {{5, "2001"}}, "BIRTHDAY", "NULL", {NotInSet(5)}},
        {"birthday month first", {{5, "02/01/2001"}}, "BIRTHDAY", "NULL", {NotInSet(5)}},
        {"birthday empty", {{5, ""}}, "BIRTHDAY", "NULL", {}},
        // Word lists.
        {"citizenship гр2", {{7, "гр2"}}, "NAT_ID", "2", {}},
        {"citizenship БГ", {{7, "БГ"}}, "NAT_ID", "4", {}},
        {"citizenship empty", {{7, ""}}, "NAT_ID", "1", {NotInSet(7)}},
        {"citizenship unknown", {{7, "РФ"}}, "NAT_ID", "1", {NotInSet(7)}},
        {"education empty", {{20, ""}}, "ED_ID", "1", {}},
        {"education вопк", {{20, "вопк"}}, "ED_ID", "10", {}},
        {"education ВОМ", {{20, "ВОМ"}}, "ED_ID", "14", {}},
        {"education written out", {{20, "высшее"}}, "ED_ID", "0", {NotInSet(20)}},
        // Coded numbers.
        {"rank empty", {{46, ""}}, "WRNG_ID", "NULL", {}},
        {"rank 37", {{46, 37}}, "WRNG_ID", "37", {}},
        {"rank 38", {{46, 38}}, "WRNG_ID", "NULL", {}},
        {"rank with blanks before", {{46, "  5"}}, "WRNG_ID", "5", {}},
        {"rank fraction", {{46, 2.5}}, "WRNG_ID", "NULL", {}},
        {"staff 6 is not allowed", {{47, 6}}, "WSOST_ID", "NULL", {}},
        {"staff 11", {{47, 11}}, "WSOST_ID", "11", {}},
        {"reserve 2", {{49, 2}}, "CAT_ZAP", "2", {}},
        {"reserve 3", {{49, 3}}, "CAT_ZAP", "NULL", {}},
        {"family status empty", {{50, ""}}, "FST_ID", "1", {NotInSet(50)}},
        {"family status 3", {{50, 3}}, "FST_ID", "3", {}},
        {"family status 8", {{50, 8}}, "FST_ID", "1", {NotInSet(50)}},
        {"family status fraction", {{50, 2.5}}, "FST_ID", "1", {NotInSet(50)}},
        {"registered empty", {{52, ""}}, "IS_WAR", "0", {}},
        {"registered 1", {{52, 1}}, "IS_WAR", "1", {}},
        {"registered 0", {{52, 0}}, "IS_WAR", "0", {}},
        {"registered 5", {{52, 5}}, "IS_WAR", "1", {NotInSet(52)}},
        {"registered text", {{52, "да"}}, "IS_WAR", "0", {}},
        {"card number 12345", {{56, 12345}}, "NUMB_T2", "12345", {}},
        {"card number with letters", {{56, "12a"}}, "NUMB_T2", "NULL", {}},
        {"card number -1", {{56, -1}}, "NUMB_T2", "NULL", {}},
        {"card number -5", {{56, -5}}, "NUMB_T2", "-5", {}},
        {"document 3", {{60, 3}}, "Document", "3", {}},
        {"document 4", {{60, 4}}, "Document", "NULL", {}},
        // Commissariats 1, 3 and 7 exist.
        {"commissariat 7", {{54, 7}}, "OVK_ID", "7", {}},
        {"commissariat 5", {{54, 5}}, "OVK_ID", "1", {NotInSet(54)}},
        {"commissariat empty", {{54, ""}}, "OVK_ID", "1", {NotInSet(54)}},
    };
}

QList<ReaderCase> AddressCases() {
    const char* postCode = "SELECT POST_CODE FROM ADDR WHERE PERS_ID = %1 AND ADDR_TYPE = 0";
    const char* endDate = "SELECT END_DATE FROM EDUC WHERE PERS_ID = %1";
    const SheetRow withInstitution = {{21, "Институт"}};
    // Column 21 is present in every end-date case so that an EDUC row is written for END_DATE to
    // be read from.
    auto edu = [&](const QVariant& v) { return With(withInstitution, {{25, v}}); };
    return {
        {"post code 99999", {{14, 99999}}, postCode, "NULL", {NotInSet(14)}},
        {"post code 1000000", {{14, 1000000}}, postCode, "NULL", {NotInSet(14)}},
        {"post code 100000", {{14, 100000}}, postCode, "100000", {}},
        {"post code 999999", {{14, 999999}}, postCode, "999999", {}},
        {"post code 012345", {{14, "012345"}}, postCode, "NULL", {NotInSet(14)}},
        {"post code letters", {{14, "abc"}}, postCode, "NULL", {NotInSet(14)}},
        {"post code empty", {{14, ""}}, postCode, "NULL", {}},
        {"end date 2005", edu("2005"), endDate, "2005", {}},
        {"end date number 2005", edu(2005), endDate, "2005", {}},
        {"end date 31.12.2005", edu("31.12.2005"), endDate, "31.12.2005", {}},
        {"end date 1899", edu("1899"), endDate, "", {NotInSet(25)}},
        {"end date 2051", edu("2051"), endDate, "", {NotInSet(25)}},
        {"end date 31.02.2005", edu("31.02.2005"), endDate, "", {NotInSet(25)}},
        {"end date 1.1.2005", edu("1.1.2005"), endDate, "", {NotInSet(25)}},
        {"end date 12/31/2005", edu("12/31/2005"), endDate, "", {NotInSet(25)}},
        {"end date 99", edu("99"), endDate, "", {NotInSet(25)}},
        {"end date empty", withInstitution, endDate, "", {}},
    };
}

class ReaderTest : public ImportTest {};
SI_ALL_ENGINES(ReaderTest);

// All cases in one sheet, one row each.
TEST_P(ReaderTest, StoredValuesAndRemarks) {
    // The commissariat cases need 7 present and 5 absent; 3 is added as well.
    db().exec("INSERT INTO KOVK (OVK_ID) VALUES (7)");
    db().exec("INSERT INTO KOVK (OVK_ID) VALUES (3)");
    QList<ReaderCase> cases = Cases();
    cases += AddressCases();
    QList<SheetRow> rows;
    // Card(i + 1) makes PERS_ID i + 1; the first data row is sheet row 2, so case i sits on row i
    // + 2.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        rows.append(With(Card(static_cast<int>(i + 1)), cases[i].cells));
    }
    ASSERT_EQ(run(rows), QString());
    // Every row must add its card, or the per-case checks would read the wrong card.
    ASSERT_EQ(state_.counters.cardsAdded, cases.size());

    for (qsizetype i = 0; i < cases.size(); ++i) {
        const ReaderCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const int key = static_cast<int>(i + 1);
        const int sheetRow = key + 1;
        const QString sql = QString::fromUtf8(c.query).contains(u' ')
                                ? QString::fromUtf8(c.query).arg(key)
                                : Query(c.query).arg(key);
        EXPECT_EQ(value(sql), c.stored);
        QStringList expected;
        for (const auto& [message, column] : c.remarks) {
            expected.append(RemarkLine(sheetRow, message, column));
        }
        QStringList actual;
        // Remark lines begin with the sheet row and a blank, so only this case's lines are kept.
        // For case 1 that is lines starting "2 ", which "22 " does not match.
        for (const QString& line : state_.remarks.lines()) {
            if (line.startsWith(QString::number(sheetRow) + u' ')) actual.append(line);
        }
        EXPECT_EQ(actual, expected);
    }
}

TEST_P(ReaderTest, UnloadedColumnIsNotReadAndGivesNoRemark) {
    // Each skipped column gets a value that would give a remark or a default if loaded. Unloaded,
    // they give no remark and store NULL instead of defaults such as NAT_ID 1 or FST_ID 1.
    host_.skipColumns({5, 7, 14, 46, 50, 54});
    ASSERT_EQ(
        run({With(Card(1), {{5, "31.02.2001"}, {7, "РФ"}, {14, 99}, {46, 3}, {50, ""}, {54, 99}})}),
        QString());
    EXPECT_TRUE(state_.remarks.lines().isEmpty())
        << state_.remarks.lines().join('\n').toStdString();
    EXPECT_EQ(value("SELECT BIRTHDAY FROM PERSON"), "NULL");
    EXPECT_EQ(value("SELECT NAT_ID FROM PERSON"), "NULL");
    EXPECT_EQ(value("SELECT WRNG_ID FROM PERSON"), "NULL");
    EXPECT_EQ(value("SELECT FST_ID FROM PERSON"), "NULL");
    EXPECT_EQ(value("SELECT OVK_ID FROM PERSON"), "NULL");
    EXPECT_EQ(value("SELECT POST_CODE FROM ADDR WHERE ADDR_TYPE = 0"), "NULL");
}

// With KOVK empty, the unknown commissariat 12 stores 0 instead of 1, still with the NotInSet
// remark.
TEST_P(ReaderTest, EmptyKovkGivesZeroWithARemark) {
    db().exec("DELETE FROM KOVK");
    ASSERT_EQ(run({With(Card(1), {{54, 12}})}), QString());
    EXPECT_EQ(value("SELECT OVK_ID FROM PERSON"), "0");
    EXPECT_EQ(state_.remarks.lines(), QStringList{RemarkLine(2, remark::NotInSet, 54)});
}

}  // namespace
}  // namespace test
