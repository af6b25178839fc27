#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// MD5 message digest (RFC 1321) with a streaming interface.
struct MD5Context {
    uint32_t state[4];
    uint32_t count[2];  // bit count, low word first
    uint8_t buffer[64];
};

void MD5Init(MD5Context& context);
void MD5Update(MD5Context& context, const uint8_t* bytes, size_t length);
// Pads, gives the 16-byte digest and clears the context.
void MD5Final(MD5Context& context, uint8_t digest[16]);
// Feeds the buffer in pieces of at most 16384 bytes through a work buffer.
void MD5Buffer(MD5Context& context, const uint8_t* bytes, size_t length);
// 32 upper-case hexadecimal digits.
QByteArray MD5Hex(const uint8_t* bytes, size_t length);
QByteArray MD5String(const QByteArray& eightBit);
