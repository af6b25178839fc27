// Cell values of .xlsx workbooks written by libxlsxwriter, and hand-made
// packages for what that library cannot write.

#include <QDate>
#include <QDateTime>

#include "common/xlsx_builder.h"
#include "openxml_test_support.h"
#include "sheet/xlsx_reader.h"

using test::XlsxBuilder;
using xlsxtest::TextOrError;

namespace {

// Writes one value at the given cell through the builder; text is what TextOrError must return for
// that cell.
struct WrittenCase {
    const char* what;
    void (*write)(XlsxBuilder& book, int row, int column);
    const char* text;
};

// Numbers read back in general form with a comma separator whatever their format ("0.00" gives
// 3,14159), and with 15 significant digits, so 16 digits switch to exponent form. Date cells give
// dd.MM.yyyy whatever their format (a "yyyy" format still gives 17.05.1980), and serial 45658 is
// 01.01.2025.
const WrittenCase kWrittenCases[] = {
    {"text", [](XlsxBuilder& b, int r, int c) { b.text(r, c, "Иванов"); }, "Иванов"},
    {"text keeps spaces", [](XlsxBuilder& b, int r, int c) { b.text(r, c, "  д. 5 , кв. 7 "); },
     "  д. 5 , кв. 7 "},
    {"whole number", [](XlsxBuilder& b, int r, int c) { b.number(r, c, 123456); }, "123456"},
    {"12-digit taxpayer number",
     [](XlsxBuilder& b, int r, int c) { b.number(r, c, 123456789012.0); }, "123456789012"},
    {"15 digits", [](XlsxBuilder& b, int r, int c) { b.number(r, c, 123456789012345.0); },
     "123456789012345"},
    {"16 digits", [](XlsxBuilder& b, int r, int c) { b.number(r, c, 1234567890123456.0); },
     "1,23456789012346E+15"},
    {"fraction", [](XlsxBuilder& b, int r, int c) { b.number(r, c, 0.5); }, "0,5"},
    {"negative fraction", [](XlsxBuilder& b, int r, int c) { b.number(r, c, -2.25); }, "-2,25"},
    {"leading zeros format",
     [](XlsxBuilder& b, int r, int c) { b.number(r, c, 123, "0000000000"); }, "123"},
    {"two decimals format", [](XlsxBuilder& b, int r, int c) { b.number(r, c, 3.14159, "0.00"); },
     "3,14159"},
    {"currency format",
     [](XlsxBuilder& b, int r, int c) { b.number(r, c, 1234.5, "#,##0.00 \"₽\""); }, "1234,5"},
    {"coloured number format",
     [](XlsxBuilder& b, int r, int c) { b.number(r, c, 45658, "[Red]0.00"); }, "45658"},
    {"date dd.mm.yyyy", [](XlsxBuilder& b, int r, int c) { b.date(r, c, QDate(1980, 5, 17)); },
     "17.05.1980"},
    {"date shown as a year",
     [](XlsxBuilder& b, int r, int c) { b.date(r, c, QDate(1980, 5, 17), "yyyy"); }, "17.05.1980"},
    {"date with locale tag",
     [](XlsxBuilder& b, int r, int c) { b.date(r, c, QDate(1980, 5, 17), "[$-419]d mmmm yyyy"); },
     "17.05.1980"},
    {"built-in short date", [](XlsxBuilder& b, int r, int c) { b.numberBuiltin(r, c, 45658, 14); },
     "01.01.2025"},
    {"built-in date and time",
     [](XlsxBuilder& b, int r, int c) { b.numberBuiltin(r, c, 45658.5, 22); },
     "01.01.2025 12:00:00"},
    {"date and time",
     [](XlsxBuilder& b, int r, int c) {
         // Times carry seconds, and the hour has no leading zero: 9:05:07.
         b.dateTime(r, c, QDateTime(QDate(2025, 1, 1), QTime(9, 5, 7)));
     },
     "01.01.2025 9:05:07"},
    {"date at midnight",
     [](XlsxBuilder& b, int r, int c) {
         // A date-time at midnight reads as a bare date.
         b.dateTime(r, c, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
     },
     "01.01.2025"},
    {"time only", [](XlsxBuilder& b, int r, int c) { b.number(r, c, 0.75, "h:mm"); }, "18:00:00"},
    {"built-in time", [](XlsxBuilder& b, int r, int c) { b.numberBuiltin(r, c, 0.5, 21); },
     "12:00:00"},
    {"elapsed time", [](XlsxBuilder& b, int r, int c) { b.number(r, c, 1.5, "[h]:mm:ss"); },
     "01.01.1900 12:00:00"},
    {"1 January 1900", [](XlsxBuilder& b, int r, int c) { b.date(r, c, QDate(1900, 1, 1)); },
     "01.01.1900"},
    {"28 February 1900", [](XlsxBuilder& b, int r, int c) { b.date(r, c, QDate(1900, 2, 28)); },
     "28.02.1900"},
    {"1 March 1900", [](XlsxBuilder& b, int r, int c) { b.date(r, c, QDate(1900, 3, 1)); },
     "01.03.1900"},
    {"serial 60", [](XlsxBuilder& b, int r, int c) { b.numberBuiltin(r, c, 60, 14); },
     "28.02.1900"},
    {"formula with number result", [](XlsxBuilder& b, int r, int c) { b.formula(r, c, "=1+1", 2); },
     "2"},
    {"formula with text result",
     [](XlsxBuilder& b, int r, int c) { b.formulaText(r, c, "=\"аб\"&\"в\"", "абв"); }, "абв"},
    {"true", [](XlsxBuilder& b, int r, int c) { b.boolean(r, c, true); }, "True"},
    {"false", [](XlsxBuilder& b, int r, int c) { b.boolean(r, c, false); }, "False"},
    {"rich text",
     [](XlsxBuilder& b, int r, int c) {
         // Three formatted runs read back joined as one string.
         b.richText(r, c, {"Ива", "нов", "а"});
     },
     "Иванова"},
    {"same text twice (one shared string)",
     [](XlsxBuilder& b, int r, int c) { b.text(r, c, "Иванов"); }, "Иванов"},
    {"nothing written", [](XlsxBuilder&, int, int) {}, ""},
};

class XlsxWritten : public xlsxtest::TempDirTest {};

// Every case in its own column of one row, the way the importer reads them.
TEST_F(XlsxWritten, CellTextOfEachKind) {
    // The builder's scope closes before the file is opened, so the workbook is read only after the
    // builder is gone.
    const QString file = path("values.xlsx");
    {
        XlsxBuilder book(file);
        int column = 1;
        // Row 2 only, one column per case in table order, so case i lands in column i.
        for (const WrittenCase& c : kWrittenCases) c.write(book, 2, column++);
    }
    const auto book = sheet::OpenWorkbook(file);
    int column = 1;
    for (const WrittenCase& c : kWrittenCases) {
        EXPECT_EQ(TextOrError(*book, 2, column), c.text) << c.what << " in column " << column;
        ++column;
    }
    // Row 2 is the only row written, so lastRow is 2.
    EXPECT_EQ(book->lastRow(), 2);
}

TEST_F(XlsxWritten, ErrorCellFailsNamingTheCell) {
    const QString file = path("errors.xlsx");
    // Seven error names, written to columns 2-8 between "до" in column 1 and "после" in column 9.
    const char* const names[] = {"#N/A",   "#DIV/0!", "#VALUE!", "#REF!",
                                 "#NAME?", "#NUM!",   "#NULL!"};
    {
        XlsxBuilder book(file);
        book.text(2, 1, "до");
        int column = 2;
        for (const char* name : names) book.error(2, column++, name);
        book.text(2, column, "после");
    }
    const auto book = sheet::OpenWorkbook(file);
    EXPECT_EQ(book->cellText(2, 1), QStringLiteral("до"));
    int column = 2;
    for (const char* name : names) {
        // cell() reports the Error kind without throwing; only cellText turns the error into a
        // CellValueError.
        EXPECT_EQ(book->cell(2, column).kind, sheet::CellValue::Kind::Error) << name;
        try {
            const QString text = book->cellText(2, column);
            ADD_FAILURE() << name << " read as text " << text.toStdString();
        } catch (const CellValueError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(name))) << e.what();
            // Builds the cell name from the column, e.g. column 2 gives "B2"; a single letter is
            // enough for columns up to 9.
            EXPECT_TRUE(e.message().contains(QString(QChar(u'A' + column - 1)) + "2")) << e.what();
        }
        ++column;
    }
    // The row stays readable after an error.
    EXPECT_EQ(book->cellText(2, column), QStringLiteral("после"));
}

// One hand-built package: the sheet's XML and optional shared-strings, styles and workbookPr
// texts, with the text expected in A1 and B1.
struct HandMadeCase {
    const char* what;
    QByteArray sheetData;
    QByteArray sharedStrings;  // null: no shared-string part
    QByteArray styles;         // null: no styles part
    // Attribute text for workbookPr; "date1904=\"1\"" and "date1904=\"true\"" both select the 1904
    // system.
    QByteArray workbookPr;
    const char* a1;
    // Defaults to empty, so most cases leave B1 blank.
    const char* b1 = "";
};

// Style 1 uses built-in number format 14, a short date, so cells with s="1" read as dates.
const QByteArray kDateStyles =
    "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";

// In the 1904 system serial 42735 reads as 01.01.2021: adding the 1461 days between 2021 and 2025
// gives 44197, the serial for 01.01.2021 in the 1900 system. "_x000D_" gives a carriage return and
// "_x005F_" an underscore, while "_xZZ_" stays as text; a custom code that reuses id 14 and a
// style index missing from cellXfs both leave the value a number.
const HandMadeCase kHandMadeCases[] = {
    {"inline string",
     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Петров</t></is></c></row>",
     {},
     {},
     {},
     "Петров"},
    {"inline rich text",
     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>Пет</t></r><r><rPr><b/></rPr>"
     "<t xml:space=\"preserve\">ров </t></r></is></c></row>",
     {},
     {},
     {},
     "Петров "},
    {"inline string ignores a stray value",
     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><v>7</v><is><t>x</t></is></c></row>",
     {},
     {},
     {},
     "x"},
    {"inline CDATA",
     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[<тег> & ]]>ещё</t></is></c></row>",
     {},
     {},
     {},
     "<тег> & ещё"},
    {"phonetic runs left out",
     "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
     "<si><r><t>課</t></r><r><t>きく</t></r><rPh sb=\"0\" eb=\"1\"><t>カ</t></rPh>"
     "<phoneticPr fontId=\"1\"/></si>",
     {},
     {},
     "課きく"},
    {"escaped characters",
     "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
     "<si><t>a_x000D_b_x005F_x000D_ _xZZ_</t></si>",
     {},
     {},
     "a\rb_x000D_ _xZZ_"},
    {"empty shared string and the next",
     "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>",
     "<si/><si><t>второй</t></si>",
     {},
     {},
     "",
     "второй"},
    {"1904 system",
     "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>42735</v></c></row>",
     {},
     kDateStyles,
     "date1904=\"1\"",
     "01.01.2021"},
    {"1904 system spelt true",
     "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0.25</v></c>"
     "<c r=\"B1\" s=\"1\"><v>1</v></c></row>",
     {},
     kDateStyles,
     "date1904=\"true\"",
     "01.01.1904 6:00:00",
     "02.01.1904"},
    {"formula without a cached result",
     "<row r=\"1\"><c r=\"A1\"><f>1+1</f></c></row>",
     {},
     {},
     {},
     ""},
    {"text formula with an empty result",
     "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"\"</f><v></v></c></row>",
     {},
     {},
     {},
     ""},
    {"boolean formula",
     "<row r=\"1\"><c r=\"A1\" t=\"b\"><f>TRUE()</f><v>1</v></c></row>",
     {},
     {},
     {},
     "True"},
    {"date formula",
     "<row r=\"1\"><c r=\"A1\" s=\"1\"><f>TODAY()</f><v>45658</v></c></row>",
     {},
     kDateStyles,
     {},
     "01.01.2025"},
    {"shared formula",
     "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" si=\"0\"/><v>7</v></c></row>",
     {},
     {},
     {},
     "7"},
    {"ISO date cell",
     "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2021-01-01T06:00:00</v></c>"
     "<c r=\"B1\" t=\"d\"><v>1900-01-01</v></c></row>",
     {},
     {},
     {},
     "01.01.2021 6:00:00",
     "01.01.1900"},
    {"ISO date cell in 1904 system",
     "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2021-01-01</v></c></row>",
     {},
     {},
     "date1904=\"1\"",
     "01.01.2021"},
    {"cells without references",
     "<row><c><v>1</v></c><c t=\"inlineStr\"><is><t>два</t></is></c></row>",
     {},
     {},
     {},
     "1",
     "два"},
    {"cell after a reference",
     "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c><v>2</v></c></row>",
     {},
     {},
     {},
     "1",
     "2"},
    {"cells out of order",
     "<row r=\"1\"><c r=\"B1\"><v>2</v></c><c r=\"A1\"><v>1</v></c></row>",
     {},
     {},
     {},
     "1",
     "2"},
    {"lower-case reference", "<row r=\"1\"><c r=\"b1\"><v>2</v></c></row>", {}, {}, {}, "", "2"},
    {"styled blank cell",
     "<row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\"><v/></c></row>",
     {},
     kDateStyles,
     {},
     "",
     ""},
    {"negative zero", "<row r=\"1\"><c r=\"A1\"><v>-0</v></c></row>", {}, {}, {}, "0"},
    {"number in exponent form",
     "<row r=\"1\"><c r=\"A1\"><v>1.2345678901234499E-2</v></c>"
     "<c r=\"B1\"><v> 1E+15 </v></c></row>",
     {},
     {},
     {},
     "0,0123456789012345",
     "1E+15"},
    {"custom code redefining a built-in id",
     "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45658</v></c></row>",
     {},
     "<numFmts><numFmt numFmtId=\"14\" formatCode=\"0.00\"/></numFmts>"
     "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>",
     {},
     "45658"},
    {"style missing from the table",
     "<row r=\"1\"><c r=\"A1\" s=\"99\"><v>45658</v></c></row>",
     {},
     kDateStyles,
     {},
     "45658"},
    {"cell styles are not cell formats",
     "<row r=\"1\"><c r=\"A1\" s=\"0\"><v>45658</v></c></row>",
     {},
     "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs><xf numFmtId=\"0\"/></cellXfs>",
     {},
     "45658"},
    {"error name unknown to older versions",
     "<row r=\"1\"><c r=\"A1\" t=\"e\"><v>#SPILL!</v></c><c r=\"B1\"><v>1</v></c></row>",
     {},
     {},
     {},
     "<error: Ячейка A1 содержит значение ошибки #SPILL!.>",
     "1"},
    {"error without a value (how 1C writes an empty cell)",
     "<row r=\"1\"><c r=\"A1\" t=\"e\"/></row>",
     {},
     {},
     {},
     ""},
};

// Prints the case's name for each parameter, not its XML.
void PrintTo(const HandMadeCase& c, std::ostream* os) {
    *os << c.what;
}

class XlsxHandMade : public xlsxtest::TempDirTest,
                     public ::testing::WithParamInterface<HandMadeCase> {};

TEST_P(XlsxHandMade, CellText) {
    const HandMadeCase& c = GetParam();
    const QString file = path("hand.xlsx");
    // Each case passes its own sheet, shared strings, styles and workbook attributes; empty ones
    // fall back to the minimal package.
    test::WriteZipPackage(file,
                          test::MinimalXlsx(c.sheetData, c.sharedStrings, c.styles, c.workbookPr));
    // Any SheetError becomes a failure that names the case, so the remaining assertions of the
    // suite still run.
    try {
        const auto book = sheet::OpenWorkbook(file);
        // TextOrError turns a cell error into text like "<error: ...>", as the #SPILL! case
        // expects, so A1 and B1 are compared even when one holds an error.
        EXPECT_EQ(TextOrError(*book, 1, 1), c.a1) << c.what;
        EXPECT_EQ(TextOrError(*book, 1, 2), c.b1) << c.what;
    } catch (const SheetError& e) {
        ADD_FAILURE() << c.what << ": " << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Xlsx, XlsxHandMade, ::testing::ValuesIn(kHandMadeCases));

}  // namespace
