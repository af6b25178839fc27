// Which worksheet an .xlsx workbook reads, how its package is found, and
// reading rows forward, backward and past the end.

#include <xlsxwriter.h>

#include "common/xlsx_builder.h"
#include "openxml_test_support.h"
#include "sheet/columns.h"

using test::XlsxBuilder;
using test::ZipMember;
using xlsxtest::Member;
using xlsxtest::SetMember;
using xlsxtest::TextOrError;

namespace {

// The strict-namespaces layout case finds these exact byte strings in every member and swaps them,
// so they must match the spelling used in the generated parts.
const QByteArray kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Package-level relationships namespace, used for workbook.xml.rels here; the strict case leaves
// it as it is because it only replaces kMainNs and kRelNs.
const QByteArray kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// Builds a one-cell worksheet whose A1 holds `text` as an inline string, so a test can tell which
// sheet was read from A1 alone; `text` is inserted unescaped, so it must not contain XML markup.
QByteArray SheetWithA1(const QByteArray& text) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMainNs +
           "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + text +
           "</t></is></c></row></sheetData></worksheet>";
}

// A package with several sheets: "w" a worksheet whose A1 is its name, "c" a
// chart sheet; `views` goes inside <bookViews>, `states` per sheet.
QList<ZipMember> SheetsPackage(const QList<QByteArray>& kinds, const QByteArray& views,
                               const QList<QByteArray>& states = {}) {
    // Starts from the minimal package, then supplies the workbook, its relationships and one part
    // per sheet with SetMember.
    QList<ZipMember> members = test::MinimalXlsx({});
    QByteArray rels = "<Relationships xmlns=\"" + kPackageRelNs + "\">";
    QByteArray sheets;
    // Sheet i gets n = i + 1 for its name, sheetId and rId; for kinds {"c", "w"}, rId1 points to
    // chartsheets/sheet1.xml and rId2 to worksheets/sheet2.xml, whose A1 reads "лист2". States
    // apply only to the first states.size() sheets, and the rest get no state attribute.
    for (int i = 0; i < kinds.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const QByteArray name = "лист" + n;
        const bool chart = kinds[i] == "c";
        const QByteArray target =
            chart ? "chartsheets/sheet" + n + ".xml" : "worksheets/sheet" + n + ".xml";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRelNs +
                (chart ? "/chartsheet" : "/worksheet") + "\" Target=\"" + target + "\"/>";
        sheets += "<sheet name=\"" + name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"" +
                  (i < states.size() ? " state=\"" + states[i] + "\"" : QByteArray()) + "/>";
        // Chart sheets are empty elements, so only a worksheet can yield the expected A1 text.
        SetMember(members, "xl/" + QString::fromLatin1(target),
                  chart ? "<chartsheet xmlns=\"" + kMainNs + "\"/>" : SheetWithA1(name));
    }
    SetMember(members, "xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    SetMember(members, "xl/workbook.xml",
              "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><bookViews>" + views +
                  "</bookViews><sheets>" + sheets + "</sheets></workbook>");
    return members;
}

// One active-sheet scenario: `what` names it in test output; `kinds`, `views` and `states` feed
// SheetsPackage; `a1` is the A1 text of the sheet the reader must open.
struct ActiveCase {
    const char* what;
    QList<QByteArray> kinds;
    QByteArray views;
    QList<QByteArray> states;
    const char* a1;
};

// activeTab is zero-based here: "2" over three worksheets gives the third, лист3. When it points
// at a chart sheet, is out of range, is negative or is not a number, the expected sheet is the
// first worksheet, which is лист2 when a chart sheet comes first.
const ActiveCase kActiveCases[] = {
    {"saved active tab", {"w", "w", "w"}, "<workbookView activeTab=\"2\"/>", {}, "лист3"},
    {"no active tab: the first", {"w", "w"}, "<workbookView/>", {}, "лист1"},
    {"no views: the first", {"w", "w"}, "", {}, "лист1"},
    {"first view counts",
     {"w", "w"},
     "<workbookView activeTab=\"1\"/><workbookView activeTab=\"0\"/>",
     {},
     "лист2"},
    {"active chart sheet: the first worksheet",
     {"c", "w", "w"},
     "<workbookView activeTab=\"0\"/>",
     {},
     "лист2"},
    {"out of range: the first worksheet",
     {"w", "w"},
     "<workbookView activeTab=\"7\"/>",
     {},
     "лист1"},
    {"negative: the first worksheet", {"c", "w"}, "<workbookView activeTab=\"-1\"/>", {}, "лист2"},
    {"not a number: the first", {"w", "w"}, "<workbookView activeTab=\"x\"/>", {}, "лист1"},
    {"hidden active worksheet is still read",
     {"w", "w"},
     "<workbookView activeTab=\"1\"/>",
     {"visible", "hidden"},
     "лист2"},
};

// Lets googletest print a case by its `what` text instead of a byte dump of the struct.
void PrintTo(const ActiveCase& c, std::ostream* os) {
    *os << c.what;
}

class XlsxActiveSheet : public xlsxtest::TempDirTest,
                        public ::testing::WithParamInterface<ActiveCase> {};

// Each case writes its own package to a temporary file, opens it and checks only A1 of the chosen
// sheet.
TEST_P(XlsxActiveSheet, ReadsTheActiveWorksheet) {
    const ActiveCase& c = GetParam();
    const QString file = path("sheets.xlsx");
    test::WriteZipPackage(file, SheetsPackage(c.kinds, c.views, c.states));
    const auto book = sheet::OpenWorkbook(file);
    EXPECT_EQ(TextOrError(*book, 1, 1), c.a1);
}

// Creates one test per entry of kActiveCases.
INSTANTIATE_TEST_SUITE_P(Xlsx, XlsxActiveSheet, ::testing::ValuesIn(kActiveCases));

class XlsxWorkbook : public xlsxtest::TempDirTest {};

// libxlsxwriter saves the second of three sheets as active.
TEST_F(XlsxWorkbook, ActiveSheetSavedByTheWriter) {
    const QString file = path("active.xlsx");
    {
        // The builder lives in an inner block, so its destructor runs before the file is opened
        // for reading.
        XlsxBuilder book(file);
        book.addSheet("Второй");
        book.addSheet("Третий");
        // Sheet 0 is the builder's first sheet, and 1 and 2 are the two added ones; each writes
        // its own index into the same cell, so that cell shows which sheet was read.
        for (int sheet = 0; sheet < 3; ++sheet)
            book.text(2, 1, QString("лист %1").arg(sheet), sheet);
        // Index 1 is the second sheet, so the expected text is "лист 1".
        book.setActiveSheet(1);
    }
    const auto book = sheet::OpenWorkbook(file);
    EXPECT_EQ(book->cellText(2, 1), QStringLiteral("лист 1"));
}

// Streaming writers with zip64 records (libxlsxwriter's large-file mode)
// leave the local headers at odds with the directory; the data is sound.
TEST_F(XlsxWorkbook, Zip64PackageInConstantMemoryMode) {
    const QString file = path("zip64.xlsx");
    // libxlsxwriter options in field order: constant-memory mode on, default temporary directory,
    // zip64 records on.
    lxw_workbook_options options = {LXW_TRUE, nullptr, LXW_TRUE};
    lxw_workbook* workbook = workbook_new_opt(file.toUtf8().constData(), &options);
    ASSERT_NE(workbook, nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // libxlsxwriter counts rows and columns from 0 and cellText counts from 1. The value 50 is
    // written at row 50, column 0 and read at (51, 1). The string at (100, 1) is read at (101, 2),
    // which also makes 101 the last row.
    for (int row = 0; row < 100; ++row) worksheet_write_number(sheet, row, 0, row, nullptr);
    worksheet_write_string(sheet, 100, 1, "последняя", nullptr);
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

    const auto book = sheet::OpenWorkbook(file);
    EXPECT_EQ(book->cellText(51, 1), QStringLiteral("50"));
    EXPECT_EQ(book->cellText(101, 2), QStringLiteral("последняя"));
    EXPECT_EQ(book->lastRow(), 101);
}

// Package layouts other writers use: they must read the same.
struct LayoutCase {
    // Name and package change for one layout scenario; `change` edits the members of the minimal
    // package in place before the package is written.
    const char* what;
    void (*change)(QList<ZipMember>& members);
};

// Takes `data` by value, so the caller's array stays unchanged and the edited copy is returned.
QByteArray Replaced(QByteArray data, const QByteArray& from, const QByteArray& to) {
    return data.replace(from, to);
}

// Renames every member whose name matches exactly; when none matches, the list stays as it was.
void Rename(QList<ZipMember>& members, const QString& from, const QString& to) {
    for (ZipMember& member : members) {
        if (member.first == from) member.first = to;
    }
}

const LayoutCase kLayoutCases[] = {
    {"as written", [](QList<ZipMember>&) {}},
    {"strict namespaces",
     [](QList<ZipMember>& m) {
         // Swaps both namespaces in every member; in members that do not contain them, Replaced
         // changes nothing.
         for (ZipMember& member : m) {
             member.second =
                 Replaced(member.second, kMainNs, "http://purl.oclc.org/ooxml/spreadsheetml/main");
             member.second = Replaced(member.second, kRelNs,
                                      "http://purl.oclc.org/ooxml/officeDocument/relationships");
         }
     }},
    {"prefixed elements",
     [](QList<ZipMember>& m) {
         // Gives every element the x: prefix: "<row" becomes "<x:row", and "</row>" first becomes
         // "<x:/row>" and is then corrected to "</x:row>". The declaration "<x:?xml" goes back to
         // "<?xml", and the default namespace declaration becomes the x: one.
         QByteArray sheet = Member(m, "xl/worksheets/sheet1.xml");
         sheet.replace("<", "<x:").replace("<x:/", "</x:").replace("<x:?", "<?");
         sheet.replace("xmlns=", "xmlns:x=");
         SetMember(m, "xl/worksheets/sheet1.xml", sheet);
         // The workbook relationships get the same treatment under a different prefix, ns0, so the
         // reader cannot rely on one prefix name.
         QByteArray rels = Member(m, "xl/_rels/workbook.xml.rels");
         rels.replace("<", "<ns0:").replace("<ns0:/", "</ns0:").replace("<ns0:?", "<?");
         rels.replace("xmlns=", "xmlns:ns0=");
         SetMember(m, "xl/_rels/workbook.xml.rels", rels);
     }},
    {"absolute target",
     [](QList<ZipMember>& m) {
         // Targets rooted at the package, /xl/worksheets/..., instead of relative to xl/.
         SetMember(m, "xl/_rels/workbook.xml.rels",
                   Replaced(Member(m, "xl/_rels/workbook.xml.rels"), "Target=\"worksheets/",
                            "Target=\"/xl/worksheets/"));
     }},
    {"backslash target",
     [](QList<ZipMember>& m) {
         // Only sheet1's target gets a backslash as its separator.
         SetMember(m, "xl/_rels/workbook.xml.rels",
                   Replaced(Member(m, "xl/_rels/workbook.xml.rels"),
                            "Target=\"worksheets/sheet1.xml", "Target=\"worksheets\\sheet1.xml"));
     }},
    {"part names in other case",
     [](QList<ZipMember>& m) {
         // Member names now differ from the names the relationship targets resolve to only in
         // letter case.
         Rename(m, "xl/worksheets/sheet1.xml", "XL/Worksheets/Sheet1.XML");
         Rename(m, "xl/sharedStrings.xml", "xl/SharedStrings.xml");
     }},
    {"workbook elsewhere",
     [](QList<ZipMember>& m) {
         // Moves the workbook and its parts under book/ and points the root relationships at
         // book/main.xml. The new targets take detours, sheets/./one.xml and ../book/strings.xml,
         // and both resolve back to the renamed members inside book/.
         Rename(m, "xl/workbook.xml", "book/main.xml");
         Rename(m, "xl/_rels/workbook.xml.rels", "book/_rels/main.xml.rels");
         Rename(m, "xl/worksheets/sheet1.xml", "book/sheets/one.xml");
         Rename(m, "xl/sharedStrings.xml", "book/strings.xml");
         SetMember(m, "_rels/.rels",
                   Replaced(Member(m, "_rels/.rels"), "xl/workbook.xml", "book/main.xml"));
         QByteArray rels = Member(m, "book/_rels/main.xml.rels");
         rels.replace("worksheets/sheet1.xml", "sheets/./one.xml");
         rels.replace("sharedStrings.xml", "../book/strings.xml");
         SetMember(m, "book/_rels/main.xml.rels", rels);
     }},
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.what;
}

class XlsxLayout : public xlsxtest::TempDirTest,
                   public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(XlsxLayout, ReadsTheSameCells) {
    // A2 holds shared-string index 0, which the string table maps to "общая"; B2 holds the number
    // 42; row 2 is the last row.
    QList<ZipMember> members = test::MinimalXlsx(
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\"><v>42</v></c></row>",
        "<si><t>общая</t></si>");
    GetParam().change(members);
    const QString file = path("layout.xlsx");
    test::WriteZipPackage(file, members);
    // A SheetError becomes a non-fatal failure carrying its message, so the case name and the
    // reader's reason appear together.
    try {
        const auto book = sheet::OpenWorkbook(file);
        EXPECT_EQ(TextOrError(*book, 2, 1), "общая");
        EXPECT_EQ(TextOrError(*book, 2, 2), "42");
        EXPECT_EQ(book->lastRow(), 2);
    } catch (const SheetError& e) {
        ADD_FAILURE() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Xlsx, XlsxLayout, ::testing::ValuesIn(kLayoutCases));

// Rows are read forward like the import run does, then again out of order.
TEST_F(XlsxWorkbook, RowsForwardBackwardAndPastTheEnd) {
    const QString file = path("rows.xlsx");
    QList<test::SheetRow> rows;
    // 300 data rows after the header give lastRow 301. The checks below expect Surname in column
    // 1, PassportNumber in column 11, MilitaryDocument in column 60, and the first data row at 2,
    // since row 2, column 11 holds 100000.
    for (int i = 0; i < 300; ++i) {
        rows.append({{sheet::column::Surname, QString("Фамилия%1").arg(i)},
                     {sheet::column::PassportNumber, 100000 + i},
                     {sheet::column::MilitaryDocument, QString("конец%1").arg(i)}});
    }
    test::WriteImportSheet(file, rows);
    const auto book = sheet::OpenWorkbook(file);
    EXPECT_EQ(book->lastRow(), 301);
    EXPECT_EQ(book->cellText(1, 1), QStringLiteral("Фамилия"));  // the header is there
    for (int i = 0; i < 300; ++i) {
        const int row = sheet::kFirstDataRow + i;
        // Each cell of the current row may be read several times, in any order.
        ASSERT_EQ(book->cellText(row, 60), QString("конец%1").arg(i));
        ASSERT_EQ(book->cellText(row, 1), QString("Фамилия%1").arg(i));
        ASSERT_EQ(book->cellText(row, 11), QString::number(100000 + i));
        ASSERT_EQ(book->cellText(row, 1), QString("Фамилия%1").arg(i));
        // Column 5 has no value in any row and reads as an empty string.
        ASSERT_EQ(book->cellText(row, 5), QString());
    }
    // Row 302 is one past the last row and reads as empty. The reads after it go back to rows
    // already passed: row 100 is data index 98, hence "Фамилия98".
    EXPECT_EQ(book->cellText(302, 1), QString());
    EXPECT_EQ(book->cellText(100, 1), QStringLiteral("Фамилия98"));  // back again
    EXPECT_EQ(book->cellText(101, 1), QStringLiteral("Фамилия99"));
    EXPECT_EQ(book->cellText(2, 11), QStringLiteral("100000"));
    EXPECT_EQ(book->lastRow(), 301);
}

// Rows 1, 2, 5, 6 and 10 are absent. Row 4 holds only a styled blank, row 8 has no cells, and row
// 9 has a styled blank plus a formula with no cached value. Only A3 and BH7 carry values, BH being
// column 2 × 26 + 8 = 60.
TEST_F(XlsxWorkbook, GapsBlanksAndBounds) {
    const QString file = path("gaps.xlsx");
    test::WriteZipPackage(
        file, test::MinimalXlsx("<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
                                "<row r=\"4\"><c r=\"A4\" s=\"1\"/></row>"
                                "<row r=\"7\"><c r=\"BH7\"><v>7</v></c></row>"
                                "<row r=\"8\" spans=\"1:3\"/>"
                                "<row r=\"9\"><c r=\"A9\" s=\"1\"/><c r=\"B9\"><f>1</f></c></row>",
                                {}, "<cellXfs><xf/><xf numFmtId=\"14\"/></cellXfs>"));
    const auto book = sheet::OpenWorkbook(file);
    // Trailing rows of styled blanks hold no value; a formula without a
    // result is kept (read as empty) so that it can be reported.
    EXPECT_EQ(book->lastRow(), 9);
    // expected[row - 1] is column A's text for rows 1 to 10; only row 3 holds a value.
    const char* const expected[] = {"", "", "3", "", "", "", "", "", "", ""};
    for (int row = 1; row <= 10; ++row) EXPECT_EQ(TextOrError(*book, row, 1), expected[row - 1]);
    EXPECT_EQ(TextOrError(*book, 7, 60), "7");
    EXPECT_EQ(TextOrError(*book, 3, 1), "3");  // backward after the end
    EXPECT_EQ(TextOrError(*book, 5, 1), "");
    EXPECT_EQ(TextOrError(*book, 7, 60), "7");
    // Rows and columns below 1, column 16385 (one past 16384) and a row far past the end must all
    // read as empty text.
    for (auto [row, column] :
         {std::pair{0, 1}, {-1, 1}, {3, 0}, {3, -5}, {3, 16385}, {2000000, 1}}) {
        EXPECT_EQ(TextOrError(*book, row, column), "") << row << ", " << column;
    }
}

// A builder that writes no cell gives lastRow 0, and reading row 2 of it returns an empty string.
TEST_F(XlsxWorkbook, EmptySheet) {
    const QString file = path("empty.xlsx");
    { XlsxBuilder book(file); }
    const auto book = sheet::OpenWorkbook(file);
    EXPECT_EQ(book->lastRow(), 0);
    EXPECT_EQ(book->cellText(2, 1), QString());
}

}  // namespace
