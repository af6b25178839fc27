/*
 * Low-level BIFF reading: little-endian field decoding, RK number unpacking, a cursor that splits
 * the stream into id/length/body records, code-page text decoding, and a reader for data spanning
 * a record and its CONTINUE records. RecordCursor yields record bodies as views. ContinuedReader
 * takes such bodies as parts and reads counts and strings across their boundaries, throwing
 * SheetError when data runs out. CodePage decodes 8-bit text for both.
 */
#include "sheet/xls_records.h"

#include <QtEndian>
#include <cstring>

#include "sheet/xls_errors.h"
#include "support/ansi.h"
#include "support/western_ansi.h"
#include "support/windows_code_page.h"

namespace sheet::xls {

quint16 U16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 U32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

// Reinterprets the 64-bit little-endian pattern as a double through memcpy.
double F64(const char* p) {
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// For example, rk = (123 << 2) | 3 holds the integer 123 with the divide-by-100 bit set, which
// gives 1.23.
double RkValue(quint32 rk) {
    double value;
    // With bit 1 set, the upper 30 bits are a signed integer, shifted arithmetically; with it
    // clear, they are the top 30 bits of a double whose other bits are zero.
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    // Divide rather than multiply by 0.01, which would leave 0.525625 as
    // 0.52562499999999996.
    return (rk & 0x01) ? value / 100 : value;
}

bool RecordCursor::next(Record& record) {
    const QByteArrayView head = stream_->bytes(pos_, 4);
    // Fewer than four header bytes left means the stream has ended, which returns false rather
    // than an error; a header whose body runs past the end throws instead.
    if (head.size() < 4) {
        return false;
    }
    const quint16 id = U16(head.data());
    const quint16 length = U16(head.data() + 2);
    const QByteArrayView whole = stream_->bytes(pos_, 4 + length);
    if (whole.size() < 4 + length) {
        ThrowXlsDamaged(QStringLiteral("запись книги обрывается на конце потока"));
    }
    record.id = id;
    record.body = whole.sliced(4);
    record.offset = pos_;
    // Moves past header and body so the next call reads the following record; a body is at most
    // 65535 bytes.
    pos_ += 4 + length;
    return true;
}

namespace {

QByteArray CodecName(int codePage) {
    switch (codePage) {
        case 367:
            return "US-ASCII";
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 949:
            return "windows-949";
        case 950:
            return "Big5";
        case 10000:
        case 32768:
            return "macintosh";
        case 10007:
            return "x-mac-cyrillic";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        default:
            break;
    }
    // Code pages 1250–1258 map to "windows-N"; any number not listed falls back to "IBM" plus the
    // number, which the decoder may not recognise.
    if (codePage >= 1250 && codePage <= 1258) {
        return "windows-" + QByteArray::number(codePage);
    }
    if (codePage == 874) {
        return "windows-874";
    }
    return "IBM" + QByteArray::number(codePage);
}

#ifdef Q_OS_WIN
// The workbook's code page as Windows numbers it.
int WindowsNumber(int codePage) {
    switch (codePage) {
        case 367:
            return 20127;  // US-ASCII
        case 32768:
            return 10000;  // Mac Roman
        default:
            return codePage;
    }
}
#endif

}  // namespace

// kWesternToo is folded into kWestern here, so decode() only ever sees one Western value.
CodePage::CodePage(int codePage) : codePage_(codePage == kWesternToo ? kWestern : codePage) {
    if (codePage_ == kUtf16 || codePage_ == kRussian || codePage_ == kWestern) {
        return;  // BIFF8 text is Latin-1 or UTF-16; Windows-1251 and 1252 have own tables
    }
    // When Qt has no codec for the name, Windows builds try the system's own code page before the
    // page is rejected.
    decoder_ = QStringDecoder(CodecName(codePage_).constData());
    if (decoder_.isValid()) {
        return;
    }
#ifdef Q_OS_WIN
    if (WindowsHasCodePage(WindowsNumber(codePage_))) {
        return;
    }
#endif
    ThrowXlsUnsupported(QStringLiteral("кодовая страница текста %1").arg(codePage_));
}

QString CodePage::decode(QByteArrayView bytes) const {
    if (codePage_ == kUtf16) {
        // Under kUtf16 this decodes the 8-bit compressed form, one byte per code point.
        return QString::fromLatin1(bytes);
    }
    // The program's own tables: the same text on every system.
    if (codePage_ == kRussian) {
        return FromAnsi(QByteArray::fromRawData(bytes.data(), bytes.size()));
    }
    if (codePage_ == kWestern) {
        return FromWesternAnsi(bytes);
    }
#ifdef Q_OS_WIN
    if (!decoder_.isValid()) {
        return FromWindowsCodePage(WindowsNumber(codePage_), bytes);
    }
#endif
    // The decoder keeps state between calls; resetting it stops a cut multibyte sequence from one
    // string leaking into the next.
    decoder_.resetState();
    return decoder_.decode(bytes);
}

void ContinuedReader::nextPart() {
    ++part_;
    pos_ = 0;
}

bool ContinuedReader::atEnd() {
    // Skips exhausted parts, empty ones included, so the position lands on a readable byte or past
    // the last part.
    while (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
        nextPart();
    }
    return part_ >= parts_.size();
}

qsizetype ContinuedReader::remaining() const {
    qsizetype n = 0;
    for (size_t i = part_; i < parts_.size(); ++i) {
        n += parts_[i].size() - (i == part_ ? pos_ : 0);
    }
    return n;
}

quint8 ContinuedReader::u8() {
    if (atEnd()) {
        ThrowXlsDamaged(QStringLiteral("строка книги обрывается"));
    }
    return quint8(parts_[part_][pos_++]);
}

quint16 ContinuedReader::u16() {
    const quint16 lo = u8();
    return quint16(lo | (u8() << 8));
}

quint32 ContinuedReader::u32() {
    const quint32 lo = u16();
    return lo | (quint32(u16()) << 16);
}

void ContinuedReader::skip(quint64 count) {
    while (count > 0) {
        if (atEnd()) {
            ThrowXlsDamaged(QStringLiteral("строка книги обрывается"));
        }
        // Each step goes at most to the end of the current part; the next atEnd() then moves on to
        // the following part.
        const quint64 step = std::min<quint64>(count, parts_[part_].size() - pos_);
        pos_ += qsizetype(step);
        count -= step;
    }
}

QString ContinuedReader::characters(qsizetype count, bool highByte) {
    QString out;
    bool first = true;
    while (count > 0) {
        if (part_ < parts_.size() && pos_ >= parts_[part_].size()) {
            // The characters go on in the next CONTINUE, which restates the width.
            nextPart();
            if (part_ >= parts_.size() || parts_[part_].isEmpty()) {
                break;
            }
            // At a part boundary inside a string, the next part starts with a flag byte whose bit
            // 0 restates the width; the characters resume after it.
            highByte = (parts_[part_][0] & 0x01) != 0;
            pos_ = 1;
            continue;
        }
        if (part_ >= parts_.size()) {
            break;
        }
        const char* p = parts_[part_].data() + pos_;
        const qsizetype left = parts_[part_].size() - pos_;
        // In 16-bit mode a single byte left at a part end gives take 0; the loop then stops and
        // the count check below throws.
        const qsizetype take = std::min(count, highByte ? left / 2 : left);
        if (take == 0) {
            break;  // half a 16-bit character before the boundary
        }
        QString chunk;
        if (highByte) {
            chunk.resize(take);
            qFromLittleEndian<quint16>(p, take, chunk.data());
        } else {
            chunk = QString::fromLatin1(p, take);
        }
        if (first) {
            out = std::move(chunk);
            first = false;
        } else {
            out += chunk;
        }
        pos_ += highByte ? take * 2 : take;
        count -= take;
    }
    // Running out of parts with characters still owed is reported as damage, never returned as a
    // short string.
    if (count > 0) {
        ThrowXlsDamaged(QStringLiteral("строка книги обрывается"));
    }
    return out;
}

QString ContinuedReader::unicodeString(int countBytes) {
    const qsizetype count = countBytes == 1 ? u8() : u16();
    const quint8 flags = u8();
    // Flag 0x08 adds a 16-bit rich-text run count and 0x04 a 32-bit extension size; both blocks
    // follow the characters and are skipped, so 3 runs and 10 extra bytes skip 22 bytes.
    const quint16 runs = (flags & 0x08) ? u16() : 0;
    const quint32 extra = (flags & 0x04) ? u32() : 0;
    QString text = characters(count, flags & 0x01);
    skip(quint64(runs) * 4 + extra);
    return text;
}

QString ContinuedReader::byteString(const CodePage& codePage) {
    const quint16 count = u16();
    if (count == 0) {
        return QString();
    }
    // When the whole string lies in the current part, it is decoded straight from a view, with no
    // copy.
    if (!atEnd() && parts_[part_].size() - pos_ >= count) {
        const QByteArrayView bytes = parts_[part_].sliced(pos_, count);
        pos_ += count;
        return codePage.decode(bytes);
    }
    // BIFF5 text runs on into the next CONTINUE without a flag byte.
    QByteArray bytes;
    bytes.reserve(count);
    for (quint16 i = 0; i < count; ++i) {
        bytes.append(char(u8()));
    }
    return codePage.decode(bytes);
}

}  // namespace sheet::xls
