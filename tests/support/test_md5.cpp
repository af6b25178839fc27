// The MD5 digest against RFC 1321 and against Qt's own MD5.

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>
#include <cstring>

#include "support/ansi.h"
#include "support/md5.h"

namespace {

// Qt's MD5 as the reference, turned to upper-case hex to match MD5String's form.
QByteArray LibraryDigest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper();
}

// Feeds the bytes in pieces that end at each cut, then the rest; with size 10 and cuts {3, 7} the
// updates take 3, 4 and 3 bytes, and with no cuts a single update takes everything.
QByteArray Streamed(const QByteArray& bytes, const QList<qsizetype>& cuts) {
    MD5Context context;
    MD5Init(context);
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        MD5Update(context, reinterpret_cast<const uint8_t*>(bytes.constData()) + from,
                  size_t(cut - from));
        from = cut;
    }
    MD5Update(context, reinterpret_cast<const uint8_t*>(bytes.constData()) + from,
              size_t(bytes.size() - from));
    uint8_t digest[16];
    MD5Final(context, digest);
    return QByteArray(reinterpret_cast<const char*>(digest), 16).toHex().toUpper();
}

struct RfcCase {
    const char* input;
    const char* digest;
};

// The seven RFC 1321 inputs with their digests in upper-case hex, as MD5String returns them.
const RfcCase kRfcSuite[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

class Md5Rfc : public testing::TestWithParam<RfcCase> {};

// Both entry points are checked, the QByteArray one and the pointer-and-length one.
TEST_P(Md5Rfc, GivesTheRfcDigestInUpperCase) {
    const QByteArray input(GetParam().input);
    EXPECT_EQ(MD5String(input), QByteArray(GetParam().digest));
    EXPECT_EQ(MD5Hex(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size())),
              QByteArray(GetParam().digest));
}

INSTANTIATE_TEST_SUITE_P(Rfc1321, Md5Rfc, testing::ValuesIn(kRfcSuite));

TEST(Md5, WorkBufferBoundariesGiveTheOneCallDigest) {
    // Sizes sit one below, at and one above 16384 and its double, plus 100000, with a fixed byte
    // pattern so any failure repeats.
    for (qsizetype size : {16383, 16384, 16385, 2 * 16384, 2 * 16384 + 1, 100000}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 31 + 7) & 0xFF);
        EXPECT_EQ(MD5String(bytes), Streamed(bytes, {})) << size;
        EXPECT_EQ(MD5String(bytes), LibraryDigest(bytes)) << size;
    }
}

TEST(Md5, AgreesWithTheLibraryOnRandomInputsAndSplits) {
    QRandomGenerator random(20240601);
    for (int round = 0; round < 300; ++round) {
        // The first 200 rounds cover every size from 0 to 199; the remaining 100 use random sizes
        // below 70000.
        const qsizetype size = round < 200 ? round : random.bounded(70000);
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& b : bytes) b = char(random.bounded(256));
        QList<qsizetype> cuts;
        // Cuts climb by 1 to 199 and stop before the end, so they rise strictly and no piece is
        // empty; size 0 gives no cuts.
        for (qsizetype at = 0; size > 0;) {
            at += random.bounded(qsizetype(1), qsizetype(200));
            if (at >= size) break;
            cuts.append(at);
        }
        const QByteArray expected = LibraryDigest(bytes);
        // ASSERT stops at the first mismatch instead of reporting up to 300 rounds.
        ASSERT_EQ(MD5String(bytes), expected) << "size " << size;
        ASSERT_EQ(Streamed(bytes, cuts), expected)
            << "size " << size << ", " << cuts.size() << " pieces";
    }
}

// After MD5Final every byte of the context must be zero, so no state from the data remains in it.
TEST(Md5, FinalClearsTheContext) {
    MD5Context context;
    MD5Init(context);
    MD5Update(context, reinterpret_cast<const uint8_t*>("abc"), 3);
    uint8_t digest[16];
    MD5Final(context, digest);
    MD5Context zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&context, &zero, sizeof zero), 0);
}

// Cyrillic must be hashed as its one-byte Windows-1251 encoding from ToAnsi, giving a digest that
// differs from the one for the UTF-8 bytes.
TEST(Md5, CyrillicIsDigestedAsTheRussianAnsiCodePage) {
    // ИВАНОВ + пароль, one Windows-1251 byte per letter.
    const QByteArray cp1251("\xC8\xC2\xC0\xCD\xCE\xC2\xEF\xE0\xF0\xEE\xEB\xFC");
    const QByteArray digest = MD5String(ToAnsi(QStringLiteral("ИВАНОВпароль")));
    EXPECT_EQ(digest, LibraryDigest(cp1251));
    EXPECT_NE(digest, LibraryDigest(QStringLiteral("ИВАНОВпароль").toUtf8()));
}

}  // namespace
