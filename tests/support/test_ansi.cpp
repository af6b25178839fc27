// Windows-1251 conversion, checked against the system's own table: glibc's
// iconv, or Windows' code page 1251.

#include <gtest/gtest.h>
#include <QtGlobal>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "support/ansi.h"

namespace {

struct AnsiCase {
    const char* name;
    QString text;
    QByteArray bytes;
};

class ToAnsiTest : public testing::TestWithParam<AnsiCase> {};

TEST_P(ToAnsiTest, Converts) {
    // Hex dumps with spaces make a failure show exactly which bytes differ.
    EXPECT_EQ(ToAnsi(GetParam().text).toHex(' '), GetParam().bytes.toHex(' '));
}

// Characters outside the code page each become one '?', and a surrogate pair counts as one
// character, so the emoji gives a single '?' between a and z.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToAnsiTest,
    testing::Values(AnsiCase{"Ascii", QStringLiteral("ADMIN pass:1'"), QByteArray("ADMIN pass:1'")},
                    AnsiCase{"Cyrillic", QStringLiteral("АБВЯабвя"),
                             QByteArray("\xC0\xC1\xC2\xDF\xE0\xE1\xE2\xFF")},
                    AnsiCase{"YoAndNumero", QStringLiteral("Ёё№"), QByteArray("\xA8\xB8\xB9")},
                    AnsiCase{"UkrainianAndSigns", QStringLiteral("ЇїЄєІіҐґ€«»—"),
                             QByteArray("\xAF\xBF\xAA\xBA\xB2\xB3\xA5\xB4\x88\xAB\xBB\x97")},
                    AnsiCase{"NotInCodePage", QStringLiteral("äΩ中"), QByteArray("???")},
                    AnsiCase{"SurrogatePairIsOneCharacter", QString::fromUtf8("a\xF0\x9F\x98\x80z"),
                             QByteArray("a?z")},
                    AnsiCase{"Empty", QString(), QByteArray()}),
    [](const testing::TestParamInfo<AnsiCase>& info) { return std::string(info.param.name); });

// Every byte value, undefined ones included, must survive FromAnsi then ToAnsi, so FromAnsi has to
// give each byte a character that ToAnsi maps back to it.
TEST(Ansi, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    EXPECT_EQ(ToAnsi(FromAnsi(all)).toHex(' '), all.toHex(' '));
}

// One byte through the system's table; false for a byte the code page
// leaves undefined.
bool SystemDecode(char byte, QString& text) {
#ifdef Q_OS_WIN
    wchar_t out[4] = {};
    // With MB_ERR_INVALID_CHARS an unconvertible byte makes the call return 0 rather than a
    // substitute character.
    const int n = MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, &byte, 1, out, 4);
    // Windows passes an undefined byte through as the C1 control of its number.
    if (n <= 0 || (out[0] >= 0x80 && out[0] < 0xA0)) return false;
    text = QString::fromWCharArray(out, n);
    return true;
#else
    // A system without a CP1251 converter reports every byte undefined, which the count check at
    // the end turns into a failure.
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == iconv_t(-1)) return false;
    char in[1] = {byte};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    // iconv returns size_t(-1) for a byte with no mapping; otherwise outp has moved past the UTF-8
    // it wrote.
    const bool defined = iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1);
    iconv_close(cd);
    if (defined) text = QString::fromUtf8(out, outp - out);
    return defined;
#endif
}

// Only the upper half is walked; each defined byte is checked in both directions, and the count
// guards against passing vacuously when every byte is skipped.
TEST(Ansi, AgreesWithTheSystemTableOnEveryDefinedByte) {
    int defined = 0;
    for (int b = 0x80; b < 0x100; ++b) {
        QString expected;
        if (!SystemDecode(char(b), expected)) continue;
        ++defined;
        EXPECT_EQ(FromAnsi(QByteArray(1, char(b))), expected) << "byte " << std::hex << b;
        EXPECT_EQ(ToAnsi(expected), QByteArray(1, char(b))) << "byte " << std::hex << b;
    }
    // Code page 1251 leaves one byte of the upper half undefined.
    EXPECT_EQ(defined, 127) << "the system has no usable table for code page 1251";
}

}  // namespace
