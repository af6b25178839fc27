#pragma once

#include <QStringView>

namespace sheet {

// Whether a built-in number format id shows a date or time (14-22 and 45-47
// everywhere, 27-36 and 50-58 in East Asian versions, 71-81 in Thai ones).
bool IsBuiltinDateFormat(int id);

// Whether a format code shows a date or time: its first section holds a
// d, m, y, h or s (or AM/PM, A/P) outside quoted text, escapes and brackets;
// the elapsed-time brackets [h], [mm], [ss] count as time.
bool IsDateFormatCode(QStringView code);

}  // namespace sheet
