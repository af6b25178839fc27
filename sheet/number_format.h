#pragma once

#include <QString>

namespace sheet {

// Whether a cell's number format shows its number as a date or a time, so
// that the value reads as a date rather than as the day serial.
//
// `code` is the format code the workbook defines for `id` (a custom format,
// or a built-in id the file redefines); when it is empty the built-in table
// decides. Date codes are recognised by their tokens (d, m, y, h, s, AM/PM,
// A/P, elapsed [h]/[m]/[s]) outside quoted text, escapes and [...] blocks, in
// the first section only; "General" and "@" are never dates.
bool IsDateFormat(int id, const QString& code);

// The built-in format ids that are dates or times (14-22, 27-36, 45-47,
// 50-58, 71-81); exposed for tests.
bool IsBuiltInDateFormat(int id);

// The code-based rule alone; exposed for tests.
bool IsDateFormatCode(const QString& code);

}  // namespace sheet
