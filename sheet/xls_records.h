#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <memory>
#include <vector>

#include "sheet/xls_stream.h"

namespace sheet::xls {

// Record ids of the workbook stream that the reader looks at.
enum RecordId : quint16 {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kRecalcId = 0x01C1,
    kLabelSst = 0x00FD,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kArray = 0x0221,
    kTable = 0x0236,
    kRk = 0x027E,
    kFormat = 0x041E,
    kSharedFormula = 0x04BC,
    kBof = 0x0809,
};

// BOF substream types.
inline constexpr quint16 kBofGlobals = 0x0005;
inline constexpr quint16 kBofWorksheet = 0x0010;

inline constexpr quint16 kBiff8 = 0x0600;
inline constexpr quint16 kBiff5 = 0x0500;

// Columns and rows a BIFF sheet can hold.
inline constexpr int kMaxColumns = 256;
inline constexpr int kMaxRows = 65536;

// Error code written for a number no spreadsheet can hold (NaN, infinity).
inline constexpr quint8 kErrorNum = 0x24;

quint16 U16(const char* p);
quint32 U32(const char* p);
double F64(const char* p);

// The value of an RK number: a 30-bit integer or the high half of a double,
// optionally divided by 100.
double RkValue(quint32 rk);

struct Record {
    quint16 id = 0;
    // Holds until the stream is read again (the next record); copy what
    // must outlive that.
    QByteArrayView body;
    qsizetype offset = 0;  // of the record header within the stream
};

// Walks the records of the workbook stream. A record whose body runs past
// the stream's end is damage.
class RecordCursor {
public:
    RecordCursor(StreamSource& stream, qsizetype offset) : stream_(&stream), pos_(offset) {}
    // False at the end of the stream.
    bool next(Record& record);
    qsizetype position() const { return pos_; }

private:
    StreamSource* stream_;
    qsizetype pos_;
};

// Decodes the 8-bit text of BIFF5 workbooks in the workbook's code page.
class CodePage {
public:
    // Throws SheetError for a code page the system cannot decode.
    explicit CodePage(int codePage);
    QString decode(QByteArrayView bytes) const;

private:
    static constexpr int kUtf16 = 1200;
    static constexpr int kRussian = 1251;
    static constexpr int kWestern = 1252;
    static constexpr int kWesternToo = 32769;  // what some writers store for 1252

    int codePage_;
    // The code pages without a table of the program's own; on Windows, where
    // Qt has no such converters, the system's table (decoder_ stays invalid).
    mutable QStringDecoder decoder_;
};

// Reads a byte sequence made of a record body and the bodies of the CONTINUE
// records after it, as one string table. Inside a string's characters, each
// continuation starts with a fresh "16-bit characters" flag byte; anywhere
// else the bytes simply run on.
class ContinuedReader {
public:
    explicit ContinuedReader(std::vector<QByteArrayView> parts) : parts_(std::move(parts)) {}

    bool atEnd();
    // Bytes left in all parts.
    qsizetype remaining() const;
    quint8 u8();
    quint16 u16();
    quint32 u32();
    void skip(quint64 count);

    // A BIFF8 string with a character count of `countBytes` (2, or 1 in
    // sheet names); rich-text runs and phonetic data after it are skipped.
    QString unicodeString(int countBytes = 2);
    // A BIFF5 string: 16-bit byte count, then bytes in the code page.
    QString byteString(const CodePage& codePage);

private:
    void nextPart();
    QString characters(qsizetype count, bool highByte);

    std::vector<QByteArrayView> parts_;
    size_t part_ = 0;
    qsizetype pos_ = 0;
};

}  // namespace sheet::xls
