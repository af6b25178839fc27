// Windows-1251 conversion, checked against glibc's iconv table.

#include <gtest/gtest.h>
#include <iconv.h>

#include "support/ansi.h"

namespace {

struct AnsiCase {
    const char* name;
    QString text;
    QByteArray bytes;
};

class ToAnsiTest : public testing::TestWithParam<AnsiCase> {};

TEST_P(ToAnsiTest, Converts) {
    EXPECT_EQ(ToAnsi(GetParam().text).toHex(' '), GetParam().bytes.toHex(' '));
}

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

TEST(Ansi, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    EXPECT_EQ(ToAnsi(FromAnsi(all)).toHex(' '), all.toHex(' '));
}

TEST(Ansi, AgreesWithIconvOnEveryDefinedByte) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    ASSERT_NE(cd, iconv_t(-1));
    for (int b = 0x80; b < 0x100; ++b) {
        char in[1] = {char(b)};
        char out[8] = {};
        char* inp = in;
        char* outp = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1)) continue;  // undefined byte
        const QString expected = QString::fromUtf8(out, outp - out);
        EXPECT_EQ(FromAnsi(QByteArray(1, char(b))), expected) << "byte " << std::hex << b;
        EXPECT_EQ(ToAnsi(expected), QByteArray(1, char(b))) << "byte " << std::hex << b;
    }
    iconv_close(cd);
}

}  // namespace
