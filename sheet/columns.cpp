/*
 * Holds the fixed layout of the 60 input columns (caption and kind code) and the 55 texts of the
 * field page, and maps column numbers to field-list items. Columns 1-4, 10 and 11 have no item and
 * count as always loaded; columns 5-9 and 12-60 map in order onto items 0-53. Lookups are plain
 * array indexing by column number minus one.
 */
#include "sheet/columns.h"

#include <array>

namespace sheet {

namespace {

// The input layout, indexed by column number - 1. A positive kind is the
// longest text the column may hold; captions are what remarks show, quirks
// included.
const std::array<ColumnLayout, kColumnCount> kColumns = {{
    {1, "Фамилия", 50},
    {2, "Имя", 50},
    {3, "Отчество", 50},
    {4, "Пол", kKindCoded},
    {5, "Дата рождения", kKindDate},
    {6, "Место рождения", 100},
    {7, "Гражданство", kKindCoded},
    {8, "ИНН", 12},
    {9, "№ свидетельства обязательного медицинского страхования", 20},
    {10, "Серия паспорта", 10},
    {11, "№ паспорта", 10},
    {12, "Кем выдан паспорт", 100},
    {13, "Дата выдачи паспорта", kKindDate},
    {14, "Почтовый индекс по паспорту", kKindInteger},
    {15, "Адрес по паспорту", 100},
    {16, "Почтовый индекс фактический", kKindInteger},
    {17, "Адрес фактический", 100},
    {18, "Телефон домашний", 50},
    {19, "Телефон рабочий", 50},
    {20, "Вид образования", kKindCoded},
    {21, "Первое учебное заведение", 100},
    {22, "Вид документа (1)", kKindCoded},
    {23, "Серия диплома (1)", 50},
    {24, "№ диплома (1)", 50},
    {25, "Дата/год окончания( 1)", kKindDateOrYear},
    {26, "Квалификация (1)", 100},
    {27, "Специальность (1)", 100},
    {28, "Второе учебное заведение", 100},
    {29, "Вид документа (2)", kKindCoded},
    {30, "Серия диплома (2)", 50},
    {31, "№ диплома (2)", 50},
    {32, "Дата/год окончания (2)", kKindDateOrYear},
    {33, "Квалификация (2)", 100},
    {34, "Специальность (2)", 100},
    {35, "Табельный номер", 10},
    {36, "Должность", 50},
    {37, "Код ОКПДТР", 10},
    {38, "Наименование ОКПДТР", 100},
    {39, "Полное наименование структурного подразделения", 255},
    {40, "Краткое наименование структурного подразделения", 50},
    {41, "Вид работы", kKindCoded},
    {42, "Характер работы", kKindCoded},
    {43, "Дата последнего назначения", kKindDate},
    {44, "Основание последнего назначения", 255},
    {45, "Дата основания последнего назначения", kKindDate},
    {46, "Воинское звание", kKindInteger},
    {47, "Состав, профиль", kKindInteger},
    {48, "ВУС", 10},
    {49, "Категория запаса", kKindInteger},
    {50, "Семейное положение", kKindInteger},
    {51, "Категория годности", 1},
    {52, "Состоит на учете", kKindInteger},
    {53, "Наличие моб. предписания", 100},
    {54, "Военный комиссариат", kKindInteger},
    {55, "Дата постановки на воинский учет", kKindDate},
    {56, "Номер личной карточки", kKindInteger},
    {57, "Дата увольнения", kKindDate},
    {58, "№ приказа об увольнении", 50},
    {59, "Дата приказа об увольнении", kKindDate},
    {60, "Вид воинского документа", kKindInteger},
}};

// The texts of the field page, in order. They differ from the captions in
// places on purpose; the last item is a second "Вид образования" that stands
// for no column.
const std::array<const char*, kFieldListCount> kFieldListItems = {{
    "Дата рождения",
    "Место рождения",
    "Гражданство",
    "ИНН",
    "№ свидетельства обязательного медицинского страхования",
    "Кем выдан паспорт",
    "Дата выдачи паспорта",
    "Почтовый индекс по паспорту",
    "Адрес по паспорту",
    "Почтовый индекс фактический",
    "Адрес фактический",
    "Телефон домашний",
    "Телефон рабочий",
    "Вид образования",
    "Первое учебное заведение",
    "Вид документа",
    "Серия диплома",
    "№ диплома",
    "Дата/год окончания",
    "Квалификация",
    "Специальность",
    "Второе учебное заведение",
    "Вид документа",
    "Серия диплома",
    "№ диплома",
    "Дата/год окончания",
    "Квалификация",
    "Специальность",
    "Табельный Номер",
    "Должность",
    "Код ОКПДТР",
    "Название ОКПДТР",
    "Полное наименование структурного подразделения",
    "Краткое наименование структурного подразделения",
    "Вид работы",
    "Характер работы",
    "Дата последнего назначения",
    "Основание последнего назначения",
    "Дата основания последнего назначения",
    "Воинское звание",
    "Состав, профиль",
    "ВУС",
    "Категория запаса",
    "Семейное положение",
    "Категория годности",
    "Состоит на учете (ГПЗ, ГПП)",
    "Наличие моб. предписания",
    "Военный комиссариат",
    "Дата постановки на воинский учет",
    "Номер личной карточки",
    "Дата увольнения",
    "Номер приказа об увольнении",
    "Дата приказа об увольнении",
    "Вид воинского документа",
    "Вид образования",
}};

// Columns 5-9 are items 0-4, columns 12-60 items 5-53.
constexpr ColumnNo kFirstItemColumn = column::Birthday;
constexpr ColumnNo kLastLowItemColumn = column::InsuranceNumber;
constexpr ColumnNo kFirstHighItemColumn = column::PassportPlace;
// The low range takes 9 - 5 + 1 = 5 items, so column 12 maps to item 5.
constexpr int kFirstHighItem = kLastLowItemColumn - kFirstItemColumn + 1;

// Every table lookup goes through this bound before indexing kColumns with column - 1.
bool InRange(ColumnNo column) {
    return column >= 1 && column <= kColumnCount;
}

}  // namespace

QString ColumnCaption(ColumnNo column) {
    // Only the caption is read; the layout's own number field is not consulted.
    if (!InRange(column)) return QString();
    return QString::fromUtf8(kColumns[column - 1].caption);
}

int ColumnKind(ColumnNo column) {
    // Out of range counts as coded, so such a column is never treated as a text column with a
    // length.
    if (!InRange(column)) return kKindCoded;
    return kColumns[column - 1].kind;
}

std::optional<int> FieldListItem(ColumnNo column) {
    // Column 7 gives item 2 ("Гражданство"); column 13 gives 13 - 12 + 5 = 6 ("Дата выдачи
    // паспорта"); column 60 gives 53. Columns 10 and 11 fall between the ranges and get none.
    if (column >= kFirstItemColumn && column <= kLastLowItemColumn)
        return column - kFirstItemColumn;
    if (column >= kFirstHighItemColumn && column <= kColumnCount)
        return column - kFirstHighItemColumn + kFirstHighItem;
    return std::nullopt;
}

bool IsAlwaysLoaded(ColumnNo column) {
    // True only for columns 1-4, 10 and 11; numbers outside 1-60 are false even though they have
    // no item.
    return InRange(column) && !FieldListItem(column);
}

QStringList FieldListItems() {
    QStringList items;
    items.reserve(kFieldListCount);
    // The texts are converted from UTF-8 on every call, and the list index equals the item number.
    for (const char* text : kFieldListItems) items.append(QString::fromUtf8(text));
    return items;
}

}  // namespace sheet
