/*
 * Decides whether a number format shows a date or time, from either a built-in format id or a
 * format code.
 */
#include "sheet/xlsx_number_format.h"

namespace sheet {

namespace {

// True only for one letter h, m or s repeated in any case: [hh] and [SS] count, while [hm] and
// [Red] do not.
bool IsElapsedBracket(QStringView inside) {
    if (inside.isEmpty()) return false;
    const QChar first = inside.front().toLower();
    if (first != u'h' && first != u'm' && first != u's') return false;
    for (QChar c : inside) {
        if (c.toLower() != first) return false;
    }
    return true;
}

}  // namespace

bool IsBuiltinDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58) || (id >= 71 && id <= 81);
}

bool IsDateFormatCode(QStringView code) {
    if (code.compare(u"General", Qt::CaseInsensitive) == 0) return false;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code[i];
        switch (c.unicode()) {
            // "0.00;d" stops at the semicolon, so it is not a date.
            case u';':
                return false;  // only the first section counts
            case u'"': {
                const qsizetype close = code.indexOf(u'"', i + 1);
                if (close < 0) return false;
                i = close;
                break;
            }
            case u'\\':
            case u'_':
            case u'*':
                ++i;  // the next character is shown literally or used as padding
                break;
            // Any other bracket, such as a colour, is skipped whole; an unclosed quote or bracket
            // ends the scan with no date found.
            case u'[': {
                const qsizetype close = code.indexOf(u']', i + 1);
                if (close < 0) return false;
                if (IsElapsedBracket(code.sliced(i + 1, close - i - 1))) return true;
                i = close;
                break;
            }
            default: {
                const QChar lower = c.toLower();
                if (lower == u'd' || lower == u'm' || lower == u'y' || lower == u'h' ||
                    lower == u's')
                    return true;
                // An a counts only before m, p or /, as in AM/PM and A/P.
                if (lower == u'a' && i + 1 < n) {
                    const QChar next = code[i + 1].toLower();
                    if (next == u'm' || next == u'p' || next == u'/') return true;
                }
            }
        }
    }
    return false;
}

}  // namespace sheet
