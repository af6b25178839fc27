#pragma once

// The code words of the coded input columns, in list order: a word's
// position decides the stored code. Compared without regard to letter case.

#include <array>

namespace import::codes {

// Sex (MALE = position): "Ж" 0, "М" 1.
inline constexpr std::array<const char*, 2> kSex = {"Ж", "М"};
// Citizenship (NAT_ID = position + 1).
inline constexpr std::array<const char*, 4> kCitizenship = {"ГР", "ГР2", "ИГ", "БГ"};
// Education level (ED_ID = position + 1); the empty word makes an empty cell 1.
inline constexpr std::array<const char*, 14> kEducationLevel = {
    "", "ДО", "НО", "ООО", "СОО", "НПО", "СПО", "НВО", "ВО", "ВОПК", "ВОБ", "ВОСМ", "ВОС", "ВОМ"};
// Kind of work (WTP_ID = position + 1).
inline constexpr std::array<const char*, 2> kWorkKind = {"ОСН", "СОВМ"};
// Character of work (WCH_ID = position + 1).
inline constexpr std::array<const char*, 2> kWorkCharacter = {"ПОСТ", "ВРЕМ"};

}  // namespace import::codes
