// The .xls reader on hand-made workbooks: BIFF5, strings split across
// records, odd record orders and sheet tables that no writer here produces.

#include <gtest/gtest.h>

#include "sheet/xls_workbook.h"
#include "support/error.h"
#include "test_xls_builder.h"

namespace {

using namespace xlstest;

// Wraps the built stream as the only stream of a compound file. The name is Workbook for BIFF8 or
// Book for BIFF5, and version picks 512- or 4096-byte sectors.
std::unique_ptr<sheet::Workbook> OpenBook(const Book& book, const QString& stream = "Workbook",
                                          int version = 3) {
    return sheet::OpenXlsWorkbookData(BuildCfb({{stream, book.build()}}, version));
}

// A single worksheet with the default tables: one XF using format 0, and no SST.
Book OneSheet(const QByteArray& records) {
    Book book;
    book.sheets.push_back({0, 0x0010, records, {}});
    return book;
}

// Reads a cell and describes it; an exception becomes its message.
std::string Read(sheet::Workbook& book, int row, int column) {
    // A read error becomes text, so one test can compare it like a value and go on to further
    // cells.
    try {
        return Describe(book.cell(row, column));
    } catch (const AppError& e) {
        return std::string("error: ") + e.what();
    }
}

// BIFF5 text is 8-bit in the CODEPAGE record's code page, here 1251. XF 1 points at custom format
// 164, whose date letters make the NUMBER in row 3 a date.
TEST(XlsRecords, Biff5TextInTheWorkbookCodePage) {
    Book book;
    book.biff5 = true;
    book.codePage = 1251;
    book.formats = {{164, "ДД.ММ.ГГ dd.mm.yy"}};
    book.xfFormats = {0, 164};
    const QByteArray formula = Formula(3, 0, FormulaSpecial(0));
    const QByteArray string = Record(0x0207, Biff5String("Сумма прописью"));
    // 0x0204 is LABEL. 0x00D6 is RSTRING, whose text is followed by one formatting run that the
    // reader skips. The FORMULA in row 4 takes its text from the STRING record, 0x0207, right
    // after it.
    book.sheets.push_back(
        {0,
         0x0010,
         Record(0x0204, Cell(0, 0) + Biff5String("Фамилия")) +
             Record(0x00D6, Cell(1, 0) + Biff5String("Ёлкин") + U8(1) + U16(0) + U8(0)) +
             Number(2, 0, 45366, 1) + formula + string,
         {}});
    auto wb = OpenBook(book, "Book");
    EXPECT_EQ(Read(*wb, 1, 1), "T:Фамилия");
    EXPECT_EQ(Read(*wb, 2, 1), "T:Ёлкин");
    EXPECT_EQ(Read(*wb, 3, 1), "D:45366");
    EXPECT_EQ(Read(*wb, 4, 1), "T:Сумма прописью");
    EXPECT_EQ(wb->lastRow(), 4);
}

TEST(XlsRecords, Biff5WithoutCodePageIsWestern) {
    Book book;
    book.biff5 = true;
    // Without CODEPAGE the text is read as Western, so byte 0xE9 is é. The stream name BOOK, in
    // capitals, is still found.
    book.sheets.push_back({0, 0x0010, Record(0x0204, Cell(0, 0) + U16(4) + "caf\xe9"), {}});
    EXPECT_EQ(Read(*OpenBook(book, "BOOK"), 1, 1), "T:café");
}

// 8-bit text in the code pages a BIFF5 writer may name: the same characters
// whatever the system's locale or converters.
struct CodePageCase {
    const char* name;
    int codePage;  // 0: no CODEPAGE record
    // The raw bytes are written as a BIFF5 LABEL string behind a 16-bit byte count, and text is
    // the expected UTF-8.
    QByteArray bytes;
    const char* text;
};

void PrintTo(const CodePageCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsCodePage : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(XlsCodePage, DecodesBiff5Text) {
    const CodePageCase& c = GetParam();
    Book book;
    book.biff5 = true;
    if (c.codePage != 0) {
        book.codePage = c.codePage;
    }
    book.sheets.push_back(
        {0, 0x0010, Record(0x0204, Cell(0, 0) + U16(quint16(c.bytes.size())) + c.bytes), {}});
    EXPECT_EQ(Read(*OpenBook(book, "Book"), 1, 1), std::string("T:") + c.text) << c.name;
}

// The five undefined 1252 bytes come back as code points of the same value instead of being
// dropped. 32769 is another number for 1252, and 32768 is Mac Roman.
INSTANTIATE_TEST_SUITE_P(
    Cases, XlsCodePage,
    ::testing::Values(CodePageCase{"no record: Western", 0, "\x80\x8a\x9f caf\xe9", "€ŠŸ café"},
                      CodePageCase{"Western, undefined bytes kept", 1252, "\x81\x8d\x8f\x90\x9d",
                                   "\u0081\u008d\u008f\u0090\u009d"},
                      CodePageCase{"Western by its other number", 32769, "\x80\xe9", "€é"},
                      CodePageCase{"Russian", 1251, "\xcf\xf0\xe8\xe2\xe5\xf2 \xa8\xb8",
                                   "Привет Ёё"},
                      CodePageCase{"Central European", 1250,
                                   "\xa3\xf3"
                                   "d\x9f",
                                   "Łódź"},
                      CodePageCase{"DOS Russian", 866, "\x8f\xe0\xa8\xa2\xa5\xe2", "Привет"},
                      CodePageCase{"KOI8-R", 20866, "\xf0\xd2\xc9\xd7\xc5\xd4", "Привет"},
                      CodePageCase{"Mac Cyrillic", 10007, "\x8f\xf0\xe8\xe2\xe5\xf2", "Привет"},
                      CodePageCase{"Mac Roman", 32768, "Caf\x8e", "Café"}));

// An unknown code page fails the whole open, naming the number, instead of misreading text later.
TEST(XlsRecords, Biff5UnknownCodePageFailsTheOpen) {
    Book book;
    book.biff5 = true;
    book.codePage = 4242;
    book.sheets.push_back({0, 0x0010, {}, {}});
    try {
        OpenBook(book, "Book");
        FAIL() << "opened";
    } catch (const SheetError& e) {
        EXPECT_TRUE(e.message().contains("кодовая страница текста 4242")) << e.what();
    }
}

// Shared strings whose characters continue in CONTINUE records: each
// continuation restates the character width in its first byte.
struct SstCase {
    const char* name;
    // parts[0] is the SST body after its counts, and each later part is a CONTINUE body. When a
    // part continues a string, its first byte is the flag that sets that string's new width.
    std::vector<QByteArray> parts;
    std::vector<const char*> expected;
};

void PrintTo(const SstCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsSst : public ::testing::TestWithParam<SstCase> {};

TEST_P(XlsSst, JoinsSplitStrings) {
    const SstCase& c = GetParam();
    QByteArray cells;
    // String i is read back through a LABELSST cell in row i + 1, column 1.
    for (size_t i = 0; i < c.expected.size(); ++i) {
        cells += LabelSst(int(i), 0, quint32(i));
    }
    Book book = OneSheet(cells);
    book.sst = SstRecords(quint32(c.expected.size()), c.parts);
    auto wb = OpenBook(book);
    for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(Read(*wb, int(i) + 1, 1), std::string("T:") + c.expected[i])
            << c.name << ", string " << i;
    }
}

// Gives the 16-bit form of each character as U16 writes it, with no count or flag.
QByteArray Utf16(const QString& s) {
    QByteArray out;
    for (QChar c : s) {
        out += U16(c.unicode());
    }
    return out;
}

// Counts are in characters: "narrow then wide" announces 6, gives 3 narrow ones, then 3 wide ones
// after flag 1. A string that ends at the boundary lets the next part start a new string with no
// flag. Flag 0x08 adds a run count (2 runs, 8 bytes, split 6 and 2 here). Flag 0x04 adds a 32-bit
// size of phonetic bytes to skip.
INSTANTIATE_TEST_SUITE_P(
    Cases, XlsSst,
    ::testing::Values(
        SstCase{"narrow then wide", {U16(6) + U8(0) + "abc", U8(1) + Utf16("ЖЗИ")}, {"abcЖЗИ"}},
        SstCase{"wide then narrow", {U16(5) + U8(1) + Utf16("Жж"), U8(0) + "xyz"}, {"Жжxyz"}},
        SstCase{
            "three parts", {U16(5) + U8(0) + "a", U8(1) + Utf16("бв"), U8(0) + "gd"}, {"aбвgd"}},
        SstCase{"string ends at the boundary: no flag byte",
                {U16(2) + U8(0) + "ab", Biff8String("Щи")},
                {"ab", "Щи"}},
        SstCase{"rich runs straddle the boundary",
                {U16(3) + U8(0x08) + U16(2) + "abc" + U32(0) + U16(0), U16(0) + Biff8String("z")},
                {"abc", "z"}},
        SstCase{"phonetic data skipped",
                {U16(2) + U8(0x05) + U32(6) + Utf16("ёж") + "PHONET", Biff8String("next")},
                {"ёж", "next"}},
        SstCase{"empty string", {Biff8String("") + Biff8String("x")}, {"", "x"}}));

// The SST claims a million strings but stores one. Index 0 reads, and index 1 fails with the
// damage message only when its cell is read.
TEST(XlsRecords, SstCountLargerThanStored) {
    Book book = OneSheet(LabelSst(0, 0, 0) + LabelSst(1, 0, 1));
    book.sst = SstRecords(1000000, {Biff8String("один")});
    auto wb = OpenBook(book);
    EXPECT_EQ(Read(*wb, 1, 1), "T:один");
    EXPECT_TRUE(Read(*wb, 2, 1).find("повреждён") != std::string::npos) << Read(*wb, 2, 1);
}

TEST(XlsRecords, SstCountSmallerThanStored) {
    Book book = OneSheet(LabelSst(0, 0, 1));
    book.sst = SstRecords(1, {Biff8String("один") + Biff8String("два")});
    // A count smaller than the strings stored does not hide the extras, so index 1 still gives the
    // second string.
    EXPECT_EQ(Read(*OpenBook(book), 1, 1), "T:два");
}

TEST(XlsRecords, Biff8LabelAndFormulaStringRecords) {
    // The STRING record announces 102 characters and gives 100 narrow ones. The CONTINUE record
    // (0x003C) restates the width with flag 1 and supplies the last two.
    const QByteArray text = QByteArray("0123456789").repeated(10);
    QByteArray records = Record(0x0204, Cell(0, 0) + Biff8String("Метка")) +
                         Record(0x0204, Cell(0, 1) + Biff8String("label")) +
                         // A string result split over a CONTINUE, with the width restated.
                         Formula(1, 0, FormulaSpecial(0)) +
                         Record(0x0207, U16(quint16(text.size() + 2)) + U8(0) + text) +
                         Record(0x003C, U8(1) + Utf16("Юг")) +
                         // Shared-formula records may sit between a formula and its string.
                         Formula(2, 0, FormulaSpecial(0)) + Record(0x04BC, QByteArray(10, '\0')) +
                         Record(0x0207, Biff8String("общая")) +
                         // A string result whose STRING record is missing reads as empty text.
                         Formula(3, 0, FormulaSpecial(0)) + Number(3, 1, 5) +
                         Formula(4, 0, FormulaSpecial(1, 1)) +
                         Formula(4, 1, FormulaSpecial(2, 0x1D)) + Formula(4, 2, FormulaSpecial(3)) +
                         Formula(4, 3, FormulaNumber(-2.5));
    // Row 4's string-typed formula is followed by a NUMBER instead of a STRING, so it reads as
    // empty text. Row 5 covers boolean 1, error 0x1D (29), empty text and a plain number.
    Book book = OneSheet(records);
    book.recalcId = true;  // saved by a spreadsheet program: its results are real
    auto wb = OpenBook(book);
    EXPECT_EQ(Read(*wb, 1, 1), "T:Метка");
    EXPECT_EQ(Read(*wb, 1, 2), "T:label");
    EXPECT_EQ(Read(*wb, 2, 1), "T:" + text.toStdString() + "Юг");
    EXPECT_EQ(Read(*wb, 3, 1), "T:общая");
    EXPECT_EQ(Read(*wb, 4, 1), "T:");
    EXPECT_EQ(Read(*wb, 4, 2), "N:5");
    EXPECT_EQ(Read(*wb, 5, 1), "B:1");
    EXPECT_EQ(Read(*wb, 5, 2), "E:29");
    EXPECT_EQ(Read(*wb, 5, 3), "T:");
    EXPECT_EQ(Read(*wb, 5, 4), "N:-2.5");
    // Without RECALCID (xlwt) the empty-text result is the writer's
    // placeholder for a formula it never calculated.
    book.recalcId = false;
    // Without RECALCID only the empty-text result changes, to F?. The numeric result is still
    // taken as stored.
    wb = OpenBook(book);
    EXPECT_EQ(Read(*wb, 5, 3), "F?");
    EXPECT_EQ(Read(*wb, 5, 4), "N:-2.5");
}

struct RkCase {
    quint32 rk;
    const char* expected;
};

// Bit 0 of an RK means divide by 100. Bit 1 means the upper 30 bits are a signed integer;
// otherwise they are the top bits of a double whose low half is zero. So (1234 << 2) | 3 gives
// 12.34, and -20 shifts back to -5.
TEST(XlsRecords, RkNumbers) {
    const RkCase cases[] = {
        {(42u << 2) | 2, "N:42"},
        {(1234u << 2) | 3, "N:12.34"},
        {quint32(-5 * 4) | 2, "N:-5"},
        {quint32(-1234 * 4) | 3, "N:-12.34"},
        {0x3FF00000u, "N:1"},         // the high half of 1.0
        {0x3FF00000u | 1, "N:0.01"},  // 1.0 / 100
        {0x40934000u, "N:1232"},      // 1232.0
        {(52562500u << 2) | 3, "N:525625"},
        {(0x1FFFFFFFu << 2) | 2, "N:536870911"},
    };
    QByteArray records;
    for (size_t i = 0; i < std::size(cases); ++i) {
        records += Rk(int(i), 0, cases[i].rk);
    }
    // MULRK: three numbers in B..D of the first row, the middle one a date.
    records += Record(0x00BD, U16(0) + U16(1) + U16(0) + U32((7u << 2) | 2) + U16(1) +
                                  U32((45366u << 2) | 2) + U16(0) + U32(0x3FF00000u) + U16(3));
    Book book = OneSheet(records);
    book.xfFormats = {0, 14};
    auto wb = OpenBook(book);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Read(*wb, int(i) + 1, 1), cases[i].expected)
            << "RK 0x" << std::hex << cases[i].rk;
    }
    EXPECT_EQ(Read(*wb, 1, 2), "N:7");
    EXPECT_EQ(Read(*wb, 1, 3), "D:45366");
    EXPECT_EQ(Read(*wb, 1, 4), "N:1");
}

TEST(XlsRecords, NumbersAndFormats) {
    // XF 0 is General, XF 1 is id 14 redefined as 0.00, XF 2 is custom 200, XF 3 is built-in 22,
    // and XF 99 is past the four-entry table.
    Book book =
        OneSheet(Number(0, 0, std::numeric_limits<double>::quiet_NaN()) + Number(0, 1, 45366, 1) +
                 Number(0, 2, 45366, 2) + Number(0, 3, 45366, 3) + Number(0, 4, 45366, 99) +
                 BoolErr(0, 5, 0x99, true) + BoolErr(0, 6, 2, false));
    book.formats = {{14, "0.00"}, {200, "yyyy-mm-dd"}};
    book.xfFormats = {0, 14, 200, 22};
    // The 1904 flag is carried on date values, while the serial is kept as stored.
    book.date1904 = true;
    auto wb = OpenBook(book);
    EXPECT_EQ(Read(*wb, 1, 1), "E:36");     // not a number a sheet can hold
    EXPECT_EQ(Read(*wb, 1, 2), "N:45366");  // id 14 redefined as a number format
    EXPECT_EQ(Read(*wb, 1, 3), "D:45366");  // custom date format
    EXPECT_EQ(Read(*wb, 1, 4), "D:45366");  // built-in date-time id
    EXPECT_EQ(Read(*wb, 1, 5), "N:45366");  // XF index past the table
    EXPECT_EQ(Read(*wb, 1, 6), "E:153");    // unknown error codes are errors too
    EXPECT_EQ(Read(*wb, 1, 7), "B:1");
    EXPECT_TRUE(wb->cell(1, 3).date1904);
}

TEST(XlsRecords, RowsOutOfOrderAndEmbeddedCharts) {
    // An embedded chart substream (BOF type 0x0020, then EOF 0x000A) with its own NUMBER at A1.
    // Its 999 must not reach the worksheet.
    const QByteArray chart = Record(0x0809, U16(0x0600) + U16(0x0020) + QByteArray(12, '\0')) +
                             Number(0, 0, 999) + Record(0x000A, {});
    // Rows arrive as 3, 1, 2 and A1 is written twice. The last value wins, and lastRow is still 3.
    auto wb = OpenBook(OneSheet(Number(2, 0, 3) + Number(0, 0, 1) + chart + Number(1, 0, 2) +
                                Number(0, 1, 11) + Number(2, 1, 33) + Number(0, 0, 111)));
    EXPECT_EQ(Read(*wb, 3, 1), "N:3");
    EXPECT_EQ(Read(*wb, 1, 1), "N:111");  // a later record for the same cell wins
    EXPECT_EQ(Read(*wb, 1, 2), "N:11");
    EXPECT_EQ(Read(*wb, 2, 1), "N:2");
    EXPECT_EQ(Read(*wb, 3, 2), "N:33");
    EXPECT_EQ(wb->lastRow(), 3);
}

// Which sheet is read: the saved active tab when it is a worksheet, else the
// first worksheet in tab order.
struct ActiveCase {
    const char* name;
    // activeTab is the 0-based tab saved in WINDOW1. A sheet is taken as a worksheet only when
    // both its BOUNDSHEET type and its BOF type say so.
    std::optional<int> activeTab;
    std::vector<quint8> types;  // BOUNDSHEET type per sheet
    std::vector<quint16> bofs;  // BOF type per sheet
    bool wrongOffsets;          // BOUNDSHEET offsets point nowhere
    const char* expected;       // A1 of the sheet read: "T:Лист<n>"
};

void PrintTo(const ActiveCase& c, std::ostream* os) {
    *os << c.name;
}

class XlsActiveSheet : public ::testing::TestWithParam<ActiveCase> {};

TEST_P(XlsActiveSheet, Chooses) {
    const ActiveCase& c = GetParam();
    Book book;
    book.activeTab = c.activeTab;
    std::vector<QString> names;
    for (size_t i = 0; i < c.types.size(); ++i) {
        names.push_back(QStringLiteral("Лист%1").arg(i + 1));
        // Sheet i shows SST string i in A1, so the text read names the chosen sheet.
        Book::Sheet sheet{c.types[i], c.bofs[i], LabelSst(0, 0, quint32(i)), {}};
        if (c.wrongOffsets) {
            // Offsets past the stream's end make the reader find sheets by walking the substreams
            // in stream order.
            sheet.offsetOverride = 0x7FFFFFF0u;
        }
        book.sheets.push_back(sheet);
    }
    book.sst = SimpleSst(names);
    EXPECT_EQ(Read(*OpenBook(book), 1, 1), c.expected) << c.name;
}

// A missing or out-of-range tab, an active chart or macro sheet, and a BOF that says chart all
// fall back to the first true worksheet.
INSTANTIATE_TEST_SUITE_P(
    Cases, XlsActiveSheet,
    ::testing::Values(
        ActiveCase{"third tab active", 2, {0, 0, 0}, {16, 16, 16}, false, "T:Лист3"},
        ActiveCase{"no window record", {}, {0, 0}, {16, 16}, false, "T:Лист1"},
        ActiveCase{"tab out of range", 7, {0, 0}, {16, 16}, false, "T:Лист1"},
        ActiveCase{"active chart", 0, {2, 0, 0}, {0x20, 16, 16}, false, "T:Лист2"},
        ActiveCase{"active macro sheet", 1, {0, 1, 0}, {16, 0x40, 16}, false, "T:Лист1"},
        ActiveCase{
            "sheet record says worksheet, BOF says chart", 0, {0, 0}, {0x20, 16}, false, "T:Лист2"},
        ActiveCase{
            "wrong sheet offsets: sheets in stream order", 1, {0, 0}, {16, 16}, true, "T:Лист2"}));

TEST(XlsRecords, NoWorksheetFailsTheOpen) {
    Book book;
    // With only a chart sheet the open fails, and the message must match exactly.
    book.sheets.push_back({2, 0x0020, {}, {}});
    try {
        OpenBook(book);
        FAIL() << "opened";
    } catch (const SheetError& e) {
        EXPECT_EQ(e.message(), "В книге нет ни одного рабочего листа.");
    }
}

TEST(XlsRecords, ContainerVariants) {
    Book book = OneSheet(LabelSst(0, 0, 0) + Number(1, 0, 2.5));
    book.sst = SimpleSst({"маленькая книга"});
    const QByteArray stream = book.build();
    ASSERT_LT(stream.size(), 4096);  // lives in the mini stream
    // A big stream next to the small one, in both sector sizes.
    const QByteArray filler(70000, 'x');
    // Both sector sizes, with and without a 70000-byte stream placed first, so the small Workbook
    // is reached through the mini stream alongside regular sectors.
    for (int version : {3, 4}) {
        for (bool withFiller : {false, true}) {
            std::vector<Stream> streams{{"Workbook", stream}};
            if (withFiller) {
                streams.insert(streams.begin(), Stream{"\x05SummaryInformation", filler});
            }
            auto wb = sheet::OpenXlsWorkbookData(BuildCfb(streams, version));
            EXPECT_EQ(Read(*wb, 1, 1), "T:маленькая книга") << "version " << version;
            EXPECT_EQ(Read(*wb, 2, 1), "N:2.5") << "version " << version;
        }
    }
    // A stream padded past the mini-stream cutoff, as Excel writes it.
    QByteArray padded = stream + QByteArray(5000, '\0');
    EXPECT_EQ(Read(*sheet::OpenXlsWorkbookData(BuildCfb({{"workbook", padded}}, 4)), 1, 1),
              "T:маленькая книга");
}

TEST(XlsRecords, LargeFileWithFatListedInDifatSectors) {
    // 8 MB before the workbook: its sectors are mapped by FAT sectors that
    // only the DIFAT chain lists (the header holds the first 109).
    Book book = OneSheet(Number(0, 0, 77));
    // 8 MB in 512-byte sectors needs 128 FAT sectors at 128 entries each, more than the header's
    // 109. The Workbook is then only reachable through the DIFAT sectors that header field 0x48
    // counts.
    const QByteArray file = BuildCfb(
        {{"Filler", QByteArray(8 << 20, 'f')}, {"Workbook", book.build() + QByteArray(5000, 0)}});
    ASSERT_NE(CfbU32(file, 0x48), 0u) << "no DIFAT sector";
    EXPECT_EQ(Read(*sheet::OpenXlsWorkbookData(file), 1, 1), "N:77");
}

TEST(XlsRecords, WorkbookPreferredOverBook) {
    Book biff8 = OneSheet(Number(0, 0, 8));
    Book biff5 = OneSheet(Number(0, 0, 5));
    biff5.biff5 = true;
    // Book is listed first, yet A1 = 8 shows that the BIFF8 Workbook stream is the one read.
    auto wb = sheet::OpenXlsWorkbookData(
        BuildCfb({{"Book", biff5.build()}, {"Workbook", biff8.build()}}));
    EXPECT_EQ(Read(*wb, 1, 1), "N:8");
}

}  // namespace
