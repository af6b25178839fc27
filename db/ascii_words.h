#pragma once

// Statement keywords compared without regard to letter case, for the scans
// the statement layer makes of every statement text it runs (Qt's
// case-insensitive comparison handles all of Unicode and costs more).

#include <QStringView>

namespace db {

// True when text is the keyword, letter case ignored; `upper` is the keyword
// in capital ASCII letters.
inline bool IsKeyword(QStringView text, const char* upper) {
    qsizetype i = 0;
    for (; upper[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z') c = char16_t(c - (u'a' - u'A'));
        if (c != char16_t(upper[i])) return false;
    }
    return i == text.size();
}

}  // namespace db
