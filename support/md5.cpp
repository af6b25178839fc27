/*
 * Computes MD5 digests. A context holds the four-word state, a 64-bit count of bits hashed so far
 * and a 64-byte buffer for a partial block. MD5Init must come first, then any number of MD5Update
 * or MD5Buffer calls, then MD5Final, which pads the message, writes the digest and wipes the
 * context. MD5Hex and MD5String run that sequence over one buffer and return the digest as 32
 * uppercase hex digits.
 */
#include "support/md5.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kWorkBufferSize = 16384;

// T[i] = floor(2^32 * |sin(i + 1)|), the additive constants of the 64 steps.
const uint32_t* SineTable() {
    static const auto table = [] {
        std::array<uint32_t, 64> t{};
        for (int i = 0; i < 64; ++i) {
            t[i] = static_cast<uint32_t>(
                std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
        }
        return t;
    }();
    return table.data();
}

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t RotateLeft(uint32_t x, int n) {
    // Every shift taken from kShift lies between 4 and 23, so neither shift count reaches 32.
    return (x << n) | (x >> (32 - n));
}

void Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // The block is read as sixteen little-endian 32-bit words, whatever the host's byte order.
        x[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) |
               (uint32_t(block[i * 4 + 2]) << 16) | (uint32_t(block[i * 4 + 3]) << 24);
    }
    const uint32_t* t = SineTable();
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        // Each round of 16 steps has its own mixing function and its own order of message words.
        // For example, step 17 in the second round takes word (5 * 17 + 1) % 16 = 6.
        const int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                k = i;
                break;
            case 1:
                f = (b & d) | (c & ~d);
                k = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                k = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                k = (7 * i) % 16;
                break;
        }
        const uint32_t rotated = RotateLeft(a + f + x[k] + t[i], kShift[round][i % 4]);
        // The four registers rotate on each step, and the new value enters b.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // The block's result is added to the state rather than replacing it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    // The decoded words are cleared so they do not remain on the stack.
    std::memset(x, 0, sizeof x);
}

void Encode(uint8_t* out, const uint32_t* in, size_t words) {
    for (size_t i = 0; i < words; ++i) {
        out[i * 4] = uint8_t(in[i]);
        out[i * 4 + 1] = uint8_t(in[i] >> 8);
        out[i * 4 + 2] = uint8_t(in[i] >> 16);
        out[i * 4 + 3] = uint8_t(in[i] >> 24);
    }
}

}  // namespace

// The standard MD5 initial state; the memset zeroes the bit count and the buffer.
void MD5Init(MD5Context& context) {
    std::memset(&context, 0, sizeof context);
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
}

void MD5Update(MD5Context& context, const uint8_t* bytes, size_t length) {
    // The number of bytes already waiting in the buffer: the bit count divided by 8, modulo 64.
    size_t index = (context.count[0] >> 3) & 0x3F;
    // The bit count, modulo 2^64, in two words.
    const uint64_t bits =
        (uint64_t(context.count[1]) << 32 | context.count[0]) + uint64_t(length) * 8;
    context.count[0] = uint32_t(bits);
    context.count[1] = uint32_t(bits >> 32);

    const size_t partLength = 64 - index;
    size_t i = 0;
    // For example, with 10 bytes buffered and 100 given, the first 54 complete the buffered block.
    // No further whole block fits, since 54 + 63 is not below 100, so the last 46 are buffered,
    // which matches 110 modulo 64.
    if (length >= partLength) {
        std::memcpy(&context.buffer[index], bytes, partLength);
        Transform(context.state, context.buffer);
        for (i = partLength; i + 63 < length; i += 64) Transform(context.state, &bytes[i]);
        index = 0;
    }
    if (length > i) std::memcpy(&context.buffer[index], &bytes[i], length - i);
}

void MD5Final(MD5Context& context, uint8_t digest[16]) {
    static const uint8_t kPadding[64] = {0x80};
    uint8_t bits[8];
    // The length is encoded before padding, because the padding updates change the count.
    Encode(bits, context.count, 2);
    const size_t index = (context.count[0] >> 3) & 0x3F;
    // Padding brings the buffered length to 56, so the 8 length bytes end a block. For example, 50
    // buffered bytes take 6, and 60 take 60 to reach 120 = 64 + 56.
    const size_t padLength = index < 56 ? 56 - index : 120 - index;
    MD5Update(context, kPadding, padLength);
    MD5Update(context, bits, 8);
    Encode(digest, context.state, 4);
    // The context is wiped, so it needs MD5Init again before any reuse.
    std::memset(&context, 0, sizeof context);
}

void MD5Buffer(MD5Context& context, const uint8_t* bytes, size_t length) {
    const auto work = std::make_unique<uint8_t[]>(kWorkBufferSize);
    while (length > 0) {
        // Hashing in work-buffer pieces gives the same digest as one MD5Update, because MD5Update
        // carries partial blocks across calls. Empty input performs no update.
        const size_t piece = length < kWorkBufferSize ? length : kWorkBufferSize;
        std::memcpy(work.get(), bytes, piece);
        MD5Update(context, work.get(), piece);
        bytes += piece;
        length -= piece;
    }
}

QByteArray MD5Hex(const uint8_t* bytes, size_t length) {
    MD5Context context;
    MD5Init(context);
    MD5Buffer(context, bytes, length);
    uint8_t digest[16];
    MD5Final(context, digest);
    static const char kDigits[] = "0123456789ABCDEF";
    // Each byte gives two uppercase digits, high nibble first.
    QByteArray out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[i * 2] = kDigits[digest[i] >> 4];
        out[i * 2 + 1] = kDigits[digest[i] & 0x0F];
    }
    return out;
}

QByteArray MD5String(const QByteArray& eightBit) {
    // The bytes are hashed exactly as held, with no change of encoding.
    return MD5Hex(reinterpret_cast<const uint8_t*>(eightBit.constData()), size_t(eightBit.size()));
}
