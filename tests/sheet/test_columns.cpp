/*
 * Checks the column layout against a table of known captions, value kinds and field-list items,
 * then checks rules that hold across the whole layout. The parameterized suite runs one test per
 * table row, named after its column. Each test compares ColumnCaption and ColumnKind. It then
 * expects either no field-list item and IsAlwaysLoaded, or the given item, not always-loaded, with
 * FieldListItems at that index equal to the item text. The other tests probe columns outside the
 * layout, the one-to-one mapping of optional columns onto items 0-53, the extra education-kind
 * entry at index 54, and the passport column kinds.
 */
#include <gtest/gtest.h>

#include <set>

#include "sheet/columns.h"

using namespace sheet;

namespace {

// One expected column; kind is either a named kKind constant or a bare number, and either is
// compared as-is with ColumnKind.
struct ColumnCase {
    ColumnNo column;
    const char* caption;
    int kind;
    int item;  // -1: always loaded
    // Read only when item is non-negative; it need not equal the caption, e.g. column 35
    // "Табельный номер" maps to "Табельный Номер", and "Вид документа (1)" drops its suffix.
    const char* itemText;
};

// Columns whose caption, kind or item text is easy to get wrong.
const ColumnCase kColumnCases[] = {
    {1, "Фамилия", 50, -1, nullptr},
    {4, "Пол", kKindCoded, -1, nullptr},
    {5, "Дата рождения", kKindDate, 0, "Дата рождения"},
    {8, "ИНН", 12, 3, "ИНН"},
    {9, "№ свидетельства обязательного медицинского страхования", 20, 4,
     "№ свидетельства обязательного медицинского страхования"},
    {10, "Серия паспорта", 10, -1, nullptr},
    {11, "№ паспорта", 10, -1, nullptr},
    {12, "Кем выдан паспорт", 100, 5, "Кем выдан паспорт"},
    {14, "Почтовый индекс по паспорту", kKindInteger, 7, "Почтовый индекс по паспорту"},
    {20, "Вид образования", kKindCoded, 13, "Вид образования"},
    {22, "Вид документа (1)", kKindCoded, 15, "Вид документа"},
    {25, "Дата/год окончания( 1)", kKindDateOrYear, 18, "Дата/год окончания"},
    {32, "Дата/год окончания (2)", kKindDateOrYear, 25, "Дата/год окончания"},
    {34, "Специальность (2)", 100, 27, "Специальность"},
    {35, "Табельный номер", 10, 28, "Табельный Номер"},
    {38, "Наименование ОКПДТР", 100, 31, "Название ОКПДТР"},
    {39, "Полное наименование структурного подразделения", 255, 32,
     "Полное наименование структурного подразделения"},
    {51, "Категория годности", 1, 44, "Категория годности"},
    {52, "Состоит на учете", kKindInteger, 45, "Состоит на учете (ГПЗ, ГПП)"},
    {53, "Наличие моб. предписания", 100, 46, "Наличие моб. предписания"},
    {58, "№ приказа об увольнении", 50, 51, "Номер приказа об увольнении"},
    {60, "Вид воинского документа", kKindInteger, 53, "Вид воинского документа"},
};

class ColumnTable : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnTable, CaptionKindAndItem) {
    const ColumnCase& c = GetParam();
    EXPECT_EQ(ColumnCaption(c.column), QString::fromUtf8(c.caption));
    EXPECT_EQ(ColumnKind(c.column), c.kind);
    const std::optional<int> item = FieldListItem(c.column);
    // A negative item marks a column that must have no field-list entry and must be reported as
    // always loaded; the two answers are checked together so they cannot drift apart.
    if (c.item < 0) {
        EXPECT_FALSE(item.has_value());
        EXPECT_TRUE(IsAlwaysLoaded(c.column));
    } else {
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(*item, c.item);
        EXPECT_FALSE(IsAlwaysLoaded(c.column));
        // Item numbers double as positions in FieldListItems, so the item found for the column is
        // used directly as the list index.
        EXPECT_EQ(FieldListItems().at(*item), QString::fromUtf8(c.itemText));
    }
}

// Names each instance after its column number, so a failure names the column, e.g.
// ColumnTable.CaptionKindAndItem/38.
INSTANTIATE_TEST_SUITE_P(Columns, ColumnTable, ::testing::ValuesIn(kColumnCases),
                         [](const auto& info) { return std::to_string(info.param.column); });

}  // namespace

TEST(Columns, OutsideTheLayoutHaveNoCaption) {
    // 61 is one past the last column: 54 items plus 6 always-loaded columns make 60; outside the
    // layout a column is neither optional nor always loaded.
    for (int column : {0, -1, -100, 61}) {
        EXPECT_TRUE(ColumnCaption(column).isEmpty()) << column;
        EXPECT_FALSE(FieldListItem(column).has_value()) << column;
        EXPECT_FALSE(IsAlwaysLoaded(column)) << column;
    }
}

// Every optional column has its own item, items 0-53 are all used once, and
// exactly the six identity and passport columns are always loaded.
TEST(Columns, ItemsCoverTheOptionalColumnsOnce) {
    std::set<int> items;
    std::set<int> alwaysLoaded;
    for (int column = 1; column <= kColumnCount; ++column) {
        EXPECT_FALSE(ColumnCaption(column).isEmpty()) << column;
        if (const auto item = FieldListItem(column)) {
            // insert().second is false when the item is already in the set, i.e. two columns share
            // one item.
            EXPECT_TRUE(items.insert(*item).second) << "item " << *item << " used twice";
            // Items skip the always-loaded columns: columns 5-9 get items 0-4 (offset 5, after
            // columns 1-4), and from column 12 on the offset is 7 because 10 and 11 are skipped
            // too, e.g. column 38 gives 31 and column 60 gives 53.
            EXPECT_EQ(*item, column <= 9 ? column - 5 : column - 7) << column;
        } else {
            alwaysLoaded.insert(column);
        }
    }
    EXPECT_EQ(alwaysLoaded, (std::set<int>{1, 2, 3, 4, 10, 11}));
    // 54 distinct items from the formula above, the largest being 53, can only be 0 through 53.
    EXPECT_EQ(items.size(), 54u);
    EXPECT_EQ(*items.rbegin(), 53);
}

TEST(Columns, FieldListHasASecondEducationKindAtTheEnd) {
    const QStringList items = FieldListItems();
    ASSERT_EQ(items.size(), kFieldListCount);
    // Index 54 belongs to no column, since the column mapping ends at 53, yet the list carries a
    // second "Вид образования" there besides item 13 (column 20).
    EXPECT_EQ(items.at(54), QStringLiteral("Вид образования"));
    EXPECT_EQ(items.at(13), QStringLiteral("Вид образования"));
    EXPECT_EQ(items.count(QStringLiteral("Вид образования")), 2);
}

// The passport series and number prefix length used by the duplicate search.
TEST(Columns, PassportColumnsAreTenCharacters) {
    EXPECT_EQ(ColumnKind(column::PassportSeries), 10);
    EXPECT_EQ(ColumnKind(column::PassportNumber), 10);
}
