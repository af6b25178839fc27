/*
 * Decodes the _xHHHH_ escapes of string values and reads or writes A1-style cell references,
 * checking them against the worksheet bounds. The functions keep no state and do not depend on one
 * another's results.
 */
#include "sheet/xlsx_text.h"

namespace sheet {

namespace {

// Value of one hexadecimal digit in either case, or -1 for any other character.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

QString DecodeXstring(std::string_view utf8) {
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // Most strings hold no escape, so the converted text is returned as is and no second string is
    // built.
    if (utf8.find("_x") == std::string_view::npos) return text;

    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // An escape spans seven code units, so i + 6 < n ensures the closing underscore exists. If
        // any of the four middle units is not hex, the underscore is copied as plain text and
        // scanning resumes at the next unit.
        if (text[i] == u'_' && i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_') {
            int code = 0;
            bool hex = true;
            for (int k = 2; k < 6 && hex; ++k) {
                const int digit = HexDigit(text[i + k]);
                hex = digit >= 0;
                code = code * 16 + digit;
            }
            if (hex) {
                out.append(QChar(char16_t(code)));
                // Skips the rest of the escape; the loop's ++i then steps past the closing
                // underscore.
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

bool ParseCellReference(std::string_view reference, int& row, int& column) {
    std::size_t i = 0;
    int col = 0;
    // At most four letters are read; a fifth letter makes the digit loop below fail. Letters form
    // a bijective base-26 number, so "AB" gives 1 * 26 + 2 = 28.
    for (; i < reference.size() && i < 4; ++i) {
        const char c = reference[i];
        if (c >= 'A' && c <= 'Z')
            col = col * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            col = col * 26 + (c - 'a' + 1);
        else
            break;
    }
    if (i == 0 || col > kXlsxMaxColumn) return false;
    int r = 0;
    std::size_t digits = 0;
    for (; i < reference.size(); ++i, ++digits) {
        const char c = reference[i];
        // An eighth digit is refused before r could overflow; the bound check below then applies.
        if (c < '0' || c > '9' || digits >= 7) return false;
        r = r * 10 + (c - '0');
    }
    if (digits > 0 && (r < 1 || r > kXlsxMaxRow)) return false;
    row = r;
    column = col;
    return true;
}

QString CellReference(int row, int column) {
    QString letters;
    // Each step takes the letter of (c - 1) % 26, so 26 gives "Z" with no carry. For 28: 27 % 26
    // gives "B", then c = 1 gives "A", giving "AB".
    for (int c = column; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

}  // namespace sheet
