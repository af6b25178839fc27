#pragma once

// The fixed catalogue of remark messages. "%s" stands for the caption of the
// column a remark is about; messages that name no column have none.

namespace import::remark {

inline constexpr const char* EndOfData =
    "Работа завершена - пустое значение в \"%s\", однако другие столбцы содержат непустые "
    "значения";
inline constexpr const char* MandatoryMissing =
    "Строка не записана - отсутствует обязательное значение \"%s\"";
inline constexpr const char* DuplicateSkipped =
    "Строка не записана - дублирование паспортных данных";
inline constexpr const char* DuplicateOverwritten =
    "Данные перезаписаны - дублирование паспортных данных";
inline constexpr const char* Truncated =
    "Количество символов в \"%s\" больше допустимого, значение усечено";
inline constexpr const char* NotInSet =
    "Значение в \"%s\" не входит в множество допустимых значений и изменено на допустимое";
inline constexpr const char* EmptyKeyOfGroup =
    "Пустое значение в \"%s\", однако соответствующие столбцы содержат непустые значения";
inline constexpr const char* FormulaNotCalculated =
    "Значение формулы в \"%s\" неизвестно, ячейка прочитана как пустая - откройте и "
    "сохраните файл в программе электронных таблиц";
inline constexpr const char* CharactersRemoved =
    "Значение в \"%s\" содержит недопустимые управляющие символы, они удалены";

// Added to a duplicate's remark when the passport was met earlier in the same
// file; %1 is that row.
inline constexpr const char* SamePassportAsRow = "тот же паспорт, что в строке %1";

// The overwrite question; %1 is the spreadsheet row.
inline constexpr const char* OverwriteQuestion =
    "Находящиеся в строке %1 паспортные данные уже присутствуют в базе данных. Данные по "
    "сотруднику из этой строки могут быть только или записаны поверх существующих или "
    "пропущены. Перезаписать данные?";

}  // namespace import::remark
