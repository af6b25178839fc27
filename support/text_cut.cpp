/*
 * Returns at most maxLength UTF-16 units, moving the cut back one unit rather than splitting a
 * surrogate pair.
 */
#include "support/text_cut.h"

QString CutText(const QString& text, int maxLength) {
    if (maxLength < 0 || text.size() <= maxLength) return text;
    qsizetype cut = maxLength;
    // Example: maxLength 3 on "ab" followed by one pair, four units in all: units 2 and 3 are the
    // pair, so cut becomes 2 and "ab" is returned.
    if (cut > 0 && text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate()) --cut;
    return text.left(cut);
}
