/*
 * Converts between Qt strings and Windows-1251 bytes using one 128-entry table for the upper half
 * of the byte range; the lower half is treated as ASCII in both directions. FromAnsi indexes the
 * table directly, and ToAnsi looks characters up in a reverse map built once from the same table,
 * so the two directions agree.
 */
#include "support/ansi.h"

#include <array>
#include <unordered_map>

namespace {

// Windows-1251, bytes 0x80 to 0xFF. 0x98 has no character of its own; the
// system passes it through as U+0098, and so do we, so every byte
// round-trips.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402,
    0x0403,
    0x201A,
    0x0453,
    0x201E,
    0x2026,
    0x2020,
    0x2021,  // 80
    0x20AC,
    0x2030,
    0x0409,
    0x2039,
    0x040A,
    0x040C,
    0x040B,
    0x040F,  // 88
    0x0452,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,  // 90
    0x0098,
    0x2122,
    0x0459,
    0x203A,
    0x045A,
    0x045C,
    0x045B,
    0x045F,  // 98
    0x00A0,
    0x040E,
    0x045E,
    0x0408,
    0x00A4,
    0x0490,
    0x00A6,
    0x00A7,  // A0
    0x0401,
    0x00A9,
    0x0404,
    0x00AB,
    0x00AC,
    0x00AD,
    0x00AE,
    0x0407,  // A8
    0x00B0,
    0x00B1,
    0x0406,
    0x0456,
    0x0491,
    0x00B5,
    0x00B6,
    0x00B7,  // B0
    0x0451,
    0x2116,
    0x0454,
    0x00BB,
    0x0458,
    0x0405,
    0x0455,
    0x0457,  // B8
    // C0..FF: А..я in order
    0x0410,
    0x0411,
    0x0412,
    0x0413,
    0x0414,
    0x0415,
    0x0416,
    0x0417,
    0x0418,
    0x0419,
    0x041A,
    0x041B,
    0x041C,
    0x041D,
    0x041E,
    0x041F,
    0x0420,
    0x0421,
    0x0422,
    0x0423,
    0x0424,
    0x0425,
    0x0426,
    0x0427,
    0x0428,
    0x0429,
    0x042A,
    0x042B,
    0x042C,
    0x042D,
    0x042E,
    0x042F,
    0x0430,
    0x0431,
    0x0432,
    0x0433,
    0x0434,
    0x0435,
    0x0436,
    0x0437,
    0x0438,
    0x0439,
    0x043A,
    0x043B,
    0x043C,
    0x043D,
    0x043E,
    0x043F,
    0x0440,
    0x0441,
    0x0442,
    0x0443,
    0x0444,
    0x0445,
    0x0446,
    0x0447,
    0x0448,
    0x0449,
    0x044A,
    0x044B,
    0x044C,
    0x044D,
    0x044E,
    0x044F,
};

// Built on the first call and initialised once as a function-local static. Each table entry is
// paired with byte 0x80 plus its index; emplace keeps the first byte if a code point occurs twice.
const std::unordered_map<char16_t, char>& ToAnsiMap() {
    static const std::unordered_map<char16_t, char> map = [] {
        std::unordered_map<char16_t, char> m;
        for (size_t i = 0; i < kHighHalf.size(); ++i) m.emplace(kHighHalf[i], char(0x80 + i));
        return m;
    }();
    return map;
}

// The Windows default character for what the code page cannot hold.
constexpr char kDefaultChar = '?';

}  // namespace

QByteArray ToAnsi(const QString& text) {
    QByteArray out;
    // Each UTF-16 unit yields at most one byte, and a surrogate pair yields a single byte, so the
    // text's length is an upper bound.
    out.reserve(text.size());
    const auto& map = ToAnsiMap();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A code unit below 0x80 is ASCII and serves as its own byte.
        if (c < 0x80) {
            out.append(char(c));
            continue;
        }
        // A surrogate pair is one character: one default character.
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            out.append(kDefaultChar);
            continue;
        }
        // Any other unit missing from the table, a lone surrogate among them, becomes the default
        // character.
        const auto it = map.find(c);
        out.append(it == map.end() ? kDefaultChar : it->second);
    }
    return out;
}

QString FromAnsi(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // Every byte value has a character, so no default is needed in this direction. For
        // example, 0xC1 indexes kHighHalf[0x41], the second letter of the C0..FF run.
        out.append(u < 0x80 ? QChar(char16_t(u)) : QChar(kHighHalf[u - 0x80]));
    }
    return out;
}
