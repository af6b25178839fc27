#pragma once

#include <QString>

namespace sheet {

// A number format that writes a whole number with leading zeros to a fixed
// width, maybe with literal text around or between the digits: "000000",
// "0000000000", "\"№ \"000000", "000-000-000 00". Such a cell shows 012345
// where the stored number is 12345.
struct ZeroPaddedFormat {
    int width = 0;    // digit places; 0: the format is not one of these
    QString pattern;  // the literal text, with U+0000 for each digit place
    bool isPadded() const { return width > 0; }
};

// The padding of a format code's first section, when that section holds
// nothing but "0" places and literal text (quoted, escaped with "\", or
// plain spaces, dashes, slashes and "№"); a single "0" pads nothing and does
// not count.
ZeroPaddedFormat ParseZeroPaddedFormat(const QString& code);

// The number as such a format shows it, or empty text when the format would
// round or sign it (a fraction, a negative number, 15 digits or more): then
// the general form is the safer reading.
QString ZeroPaddedText(const ZeroPaddedFormat& format, double number);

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
