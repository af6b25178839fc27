#include "support/western_ansi.h"

#include <array>

namespace {

// Bytes 0x80 to 0x9F; 0xA0 to 0xFF are Latin-1. The five bytes the code page
// leaves undefined pass through as the C1 control of their number, as
// Windows and ICU pass them.
constexpr std::array<char16_t, 32> kControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

}  // namespace

QString FromWesternAnsi(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out.append(u >= 0x80 && u < 0xA0 ? QChar(kControlRange[u - 0x80]) : QChar(char16_t(u)));
    }
    return out;
}
