/*
 * Assembles byte images of legacy binary Excel workbooks, and of the compound files that carry
 * them, for reader tests. Small encoders write little-endian integers, doubles and the two string
 * forms, and Record frames any body with a 16-bit id and a 16-bit length; the cell helpers prepend
 * a row, column and format index. Book::build lays out the globals, a sheet list holding each
 * sheet's computed offset, the string table and then each sheet's substream. BuildCfb places
 * streams into sectors in a fixed order; DirEntryOffset and FatEntryOffset rely on that order so
 * tests can patch single fields with SetU32, and Describe renders parsed cell values as short
 * strings for comparison.
 */
#include "test_xls_builder.h"

#include <QtEndian>
#include <charconv>
#include <cstring>

#include "support/ansi.h"

namespace xlstest {

QByteArray U8(quint8 v) {
    return QByteArray(1, char(v));
}

// Low byte first: 0x1234 gives 34 12.
QByteArray U16(quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray U32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// Copies the double's bit pattern into an integer and writes it low byte first, so 1.0 gives 00 00
// 00 00 00 00 F0 3F.
QByteArray F64(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToLittleEndian(bits, b);
    return QByteArray(b, 8);
}

// Writes id, byte length, then body; the length is cast to 16 bits, so a body must stay under
// 65536 bytes or the length wraps.
QByteArray Record(quint16 id, const QByteArray& body) {
    return U16(id) + U16(quint16(body.size())) + body;
}

// Six-byte prefix shared by the cell records: row, column and format index, each cut to 16 bits.
QByteArray Cell(int row, int column, int xf) {
    return U16(quint16(row)) + U16(quint16(column)) + U16(quint16(xf));
}

// Writes a 16-bit character count, a flag byte and the characters. The flag is 0, with one byte
// per character, when every character is below 256; otherwise it is 1, with two bytes each. "abc"
// gives 03 00 00 61 62 63; "Лист" gives 04 00 01 followed by eight bytes.
QByteArray Biff8String(const QString& text) {
    bool narrow = true;
    for (QChar c : text) {
        narrow = narrow && c.unicode() < 256;
    }
    QByteArray out = U16(quint16(text.size())) + U8(narrow ? 0 : 1);
    for (QChar c : text) {
        out += narrow ? U8(quint8(c.unicode())) : U16(c.unicode());
    }
    return out;
}

// Converts with ToAnsi and writes a 16-bit byte count before the bytes; unlike Biff8String, there
// is no flag byte.
QByteArray Biff5String(const QString& text) {
    const QByteArray bytes = ToAnsi(text);
    return U16(quint16(bytes.size())) + bytes;
}

// Cell prefix plus a 32-bit index into the string table.
QByteArray LabelSst(int row, int column, quint32 index, int xf) {
    return Record(0x00FD, Cell(row, column, xf) + U32(index));
}

QByteArray Number(int row, int column, double value, int xf) {
    return Record(0x0203, Cell(row, column, xf) + F64(value));
}

QByteArray Rk(int row, int column, quint32 rk, int xf) {
    return Record(0x027E, Cell(row, column, xf) + U32(rk));
}

// Uses Cell's default format index; the value byte is followed by 1 when `value` is an error code
// and 0 when it is a boolean.
QByteArray BoolErr(int row, int column, quint8 value, bool isError) {
    return Record(0x0205, Cell(row, column) + U8(value) + U8(isError ? 1 : 0));
}

QByteArray Formula(int row, int column, const QByteArray& result, int xf) {
    // grbit, chn, then a one-token formula (ptgInt 1).
    const QByteArray parsed = U16(3) + U8(0x1E) + U16(1);
    // `result` fills the eight-byte slot before the flags, so it must come from FormulaNumber or
    // FormulaSpecial, which both give eight bytes.
    return Record(0x0006, Cell(row, column, xf) + result + U16(0) + U32(0) + parsed);
}

QByteArray FormulaNumber(double value) {
    return F64(value);
}

QByteArray FormulaSpecial(quint8 type, quint8 value) {
    // Eight bytes, the same size as a number result: the type in the first byte, the value in the
    // third and 0xFFFF in the last two.
    return U8(type) + U8(0) + U8(value) + U8(0) + U16(0) + U16(0xFFFF);
}

QByteArray Book::build() const {
    // The version field and the string encodings follow `biff5`, and in the BIFF8 form each BOF
    // body carries eight more bytes. The file-pass, code-page, active-tab and recalc records are
    // written only when their member is set; the date1904 record is always written.
    const quint16 version = biff5 ? 0x0500 : 0x0600;
    auto bof = [&](quint16 type) {
        QByteArray body = U16(version) + U16(type) + U16(0x0DBB) + U16(0x07CC);
        if (!biff5) {
            body += U32(0) + U32(0x0206);
        }
        return Record(0x0809, body);
    };
    const QByteArray eof = Record(0x000A, {});

    // `head` holds the globals up to the sheet list, in append order, and its size must be final
    // before the offsets below are computed.
    QByteArray head = bof(0x0005);
    if (filePass) {
        head += Record(0x002F, U16(1) + U16(1) + U16(1) + QByteArray(48, '\x5A'));
    }
    if (codePage) {
        head += Record(0x0042, U16(*codePage));
    }
    if (activeTab) {
        head += Record(0x003D, U16(0) + U16(0) + U16(0x3000) + U16(0x2000) + U16(0x38) +
                                   U16(quint16(*activeTab)) + U16(0) + U16(1) + U16(600));
    }
    head += Record(0x0022, U16(date1904 ? 1 : 0));
    if (recalcId) head += Record(0x01C1, U16(0x01C1) + U16(0) + U32(0x2B0F8));
    for (const auto& [id, code] : formats) {
        // BIFF5 formats use an 8-bit length: Biff5String's 16-bit count is dropped and the byte
        // count written as one byte. BIFF8 formats keep Biff8String's 16-bit count and flag.
        head += Record(0x041E, U16(quint16(id)) + (biff5 ? [&] {
                                   const QByteArray s = Biff5String(code);
                                   return U8(quint8(s.size() - 2)) + s.mid(2);
                               }()
                                                        : Biff8String(code)));
    }
    // One format record per entry: a zero, then the number-format index, then zero padding of 12
    // bytes in BIFF5 or 16 in BIFF8.
    for (int format : xfFormats) {
        QByteArray body = U16(0) + U16(quint16(format));
        body += QByteArray(biff5 ? 12 : 16, '\0');
        head += Record(0x00E0, body);
    }
    // BOUNDSHEET records carry the offsets of the sheets' BOF records, so
    // their size must be known first.
    std::vector<QByteArray> names;
    qsizetype sheetsSize = 0;
    // Sheet names are fixed as Лист1, Лист2 and so on. In BIFF8 the 16-bit count becomes an 8-bit
    // one ahead of the flag. Each sheet record takes 4 header bytes, 6 fixed bytes and the name,
    // so "Лист1" in BIFF8 takes 4 + 6 + (1 + 1 + 10) = 22 bytes.
    for (size_t i = 0; i < sheets.size(); ++i) {
        const QString name = QStringLiteral("Лист%1").arg(i + 1);
        if (biff5) {
            const QByteArray s = Biff5String(name);
            names.push_back(U8(quint8(s.size() - 2)) + s.mid(2));
        } else {
            QByteArray s = Biff8String(name);
            names.push_back(U8(quint8(name.size())) + s.mid(2));
        }
        sheetsSize += 4 + 6 + names.back().size();
    }
    const QByteArray tail = sst + eof;
    // The first substream starts after the globals, the sheet records, the string table and the
    // EOF; each later substream starts after all earlier ones. offsetOverride replaces the
    // computed value, so a test can point a sheet at any byte.
    qsizetype offset = head.size() + sheetsSize + tail.size();
    QByteArray boundSheets;
    QByteArray substreams;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const Sheet& sheet = sheets[i];
        const quint32 at = sheet.offsetOverride.value_or(quint32(offset + substreams.size()));
        boundSheets += Record(0x0085, U32(at) + U8(0) + U8(sheet.type) + names[i]);
        substreams += bof(sheet.bofType) + sheet.records + eof;
    }
    return head + boundSheets + tail + substreams;
}

QByteArray SstRecords(quint32 count, const std::vector<QByteArray>& parts) {
    // The first part goes into the table record after two copies of `count`, and each later part
    // gets its own record with id 0x003C, so strings can be split across record borders. `parts`
    // must hold at least one entry, since at(0) throws otherwise.
    QByteArray out = Record(0x00FC, U32(count) + U32(count) + parts.at(0));
    for (size_t i = 1; i < parts.size(); ++i) {
        out += Record(0x003C, parts[i]);
    }
    return out;
}

QByteArray SimpleSst(const std::vector<QString>& strings) {
    // Puts every string in one part, so together they must fit the 16-bit record length.
    QByteArray body;
    for (const QString& s : strings) {
        body += Biff8String(s);
    }
    return SstRecords(quint32(strings.size()), {body});
}

namespace {

// FAT chain markers: kEnd ends a chain, kFree marks an unused slot, and kFatSect marks the sectors
// that hold the FAT itself.
constexpr quint32 kEnd = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kFatSect = 0xFFFFFFFD;

// 128-byte entry: UTF-16 name from offset 0, and its byte length including the terminating zero at
// 64, so "Root Entry" gives (10 + 1) × 2 = 22. Then come the type, a left sibling that is always
// kFree, the right sibling, child, start sector and size; an empty name gives length 0.
QByteArray DirEntry(const QString& name, quint8 type, quint32 child, quint32 right, quint32 start,
                    quint64 size) {
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size(); ++i) {
        qToLittleEndian<quint16>(name.at(i).unicode(), e.data() + 2 * i);
    }
    qToLittleEndian<quint16>(quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2), e.data() + 64);
    e[66] = char(type);
    e[67] = 1;  // black
    qToLittleEndian<quint32>(kFree, e.data() + 68);
    qToLittleEndian<quint32>(right, e.data() + 72);
    qToLittleEndian<quint32>(child, e.data() + 76);
    qToLittleEndian<quint32>(start, e.data() + 116);
    qToLittleEndian<quint64>(size, e.data() + 120);
    return e;
}

}  // namespace

QByteArray BuildCfb(const std::vector<Stream>& streams, int version) {
    // Version 4 uses 4096-byte sectors; any other version uses 512. Streams under 4096 bytes go
    // into the mini stream; empty streams keep start kEnd and take no space.
    const int shift = version == 4 ? 12 : 9;
    const qsizetype sectorSize = qsizetype(1) << shift;
    auto sectorsFor = [&](qsizetype bytes) { return (bytes + sectorSize - 1) / sectorSize; };

    // Small streams go into the mini stream, one after another.
    QByteArray mini;
    std::vector<quint32> miniStart(streams.size(), kEnd);
    std::vector<quint32> miniFat;
    for (size_t i = 0; i < streams.size(); ++i) {
        const QByteArray& d = streams[i].data;
        if (d.isEmpty() || d.size() >= 4096) {
            continue;
        }
        // Each small stream starts on a 64-byte boundary: a 100-byte stream takes (100 + 63) / 64
        // = 2 mini sectors, padded to 128 bytes, chained first → first + 1 → kEnd.
        const quint32 first = quint32(mini.size() / 64);
        const quint32 count = quint32((d.size() + 63) / 64);
        miniStart[i] = first;
        for (quint32 k = 0; k < count; ++k) {
            miniFat.push_back(k + 1 < count ? first + k + 1 : kEnd);
        }
        mini += d;
        mini += QByteArray(count * 64 - d.size(), '\0');
    }

    // One 128-byte entry per stream plus the root: three streams need 512 bytes, one 512-byte
    // sector.
    const qsizetype dirSectors = sectorsFor((qsizetype(streams.size()) + 1) * 128);
    const qsizetype miniFatSectors = sectorsFor(qsizetype(miniFat.size()) * 4);
    const qsizetype miniSectors = sectorsFor(mini.size());
    qsizetype dataSectors = 0;
    for (const Stream& s : streams) {
        if (s.data.size() >= 4096) {
            dataSectors += sectorsFor(s.data.size());
        }
    }
    const qsizetype perFat = sectorSize / 4;
    // FAT sectors past the header's 109 are listed in DIFAT sectors, each
    // holding perFat - 1 numbers and the number of the next DIFAT sector.
    qsizetype fatSectors = 1;
    auto difatFor = [&](qsizetype fats) {
        return fats <= 109 ? 0 : (fats - 109 + perFat - 2) / (perFat - 1);
    };
    // Grows the FAT until its perFat slots per sector cover every sector, including the FAT and
    // DIFAT sectors themselves. With 512-byte sectors perFat is 128, so up to 127 other sectors
    // fit one FAT sector, and 110 FAT sectors need (1 + 126) / 127 = 1 DIFAT sector.
    while ((fatSectors + difatFor(fatSectors) + dirSectors + miniFatSectors + miniSectors +
            dataSectors) > fatSectors * perFat) {
        ++fatSectors;
    }
    const qsizetype difatSectors = difatFor(fatSectors);

    std::vector<quint32> fat(fatSectors * perFat, kFree);
    quint32 next = 0;
    // Chains `count` consecutive sectors from `next`; a count of zero returns kEnd and uses no
    // slot.
    auto allocate = [&](qsizetype count) -> quint32 {
        if (count == 0) {
            return kEnd;
        }
        const quint32 first = next;
        for (qsizetype k = 0; k < count; ++k) {
            fat[next] = k + 1 < count ? next + 1 : kEnd;
            ++next;
        }
        return first;
    };
    // Sector numbers are handed out in file order: FAT from 0, then DIFAT, directory, mini FAT,
    // mini stream and large streams, the same order in which `file` is concatenated below. Sector
    // k therefore sits at byte (k + 1) × sectorSize, after the one-sector header.
    for (qsizetype k = 0; k < fatSectors; ++k) {
        fat[next++] = kFatSect;
    }
    const quint32 difatStart = next;
    for (qsizetype k = 0; k < difatSectors; ++k) {
        fat[next++] = 0xFFFFFFFC;  // DIFSECT
    }
    const quint32 dirStart = allocate(dirSectors);
    const quint32 miniFatStart = allocate(miniFatSectors);
    const quint32 miniStreamStart = allocate(miniSectors);
    std::vector<quint32> start(streams.size(), kEnd);
    for (size_t i = 0; i < streams.size(); ++i) {
        start[i] = streams[i].data.size() >= 4096 ? allocate(sectorsFor(streams[i].data.size()))
                                                  : miniStart[i];
    }

    QByteArray header(sectorSize, '\0');
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), sig, 8);
    char* h = header.data();
    qToLittleEndian<quint16>(0x003E, h + 0x18);
    qToLittleEndian<quint16>(quint16(version), h + 0x1A);
    qToLittleEndian<quint16>(0xFFFE, h + 0x1C);
    qToLittleEndian<quint16>(quint16(shift), h + 0x1E);
    qToLittleEndian<quint16>(6, h + 0x20);
    // The directory sector count is written only for version 4, and 0 otherwise.
    qToLittleEndian<quint32>(version == 4 ? quint32(dirSectors) : 0, h + 0x28);
    qToLittleEndian<quint32>(quint32(fatSectors), h + 0x2C);
    qToLittleEndian<quint32>(dirStart, h + 0x30);
    // The 4096 here is the same size limit the code uses to choose mini-stream storage.
    qToLittleEndian<quint32>(4096, h + 0x38);
    qToLittleEndian<quint32>(miniFatSectors ? miniFatStart : kEnd, h + 0x3C);
    qToLittleEndian<quint32>(quint32(miniFatSectors), h + 0x40);
    qToLittleEndian<quint32>(difatSectors ? difatStart : kEnd, h + 0x44);
    qToLittleEndian<quint32>(quint32(difatSectors), h + 0x48);
    // Because FAT sectors are numbered from 0, the header's first 109 slots list 0 to fatSectors -
    // 1, and the rest are kFree.
    for (int i = 0; i < 109; ++i) {
        qToLittleEndian<quint32>(i < fatSectors ? quint32(i) : kFree, h + 0x4C + 4 * i);
    }

    auto padded = [&](QByteArray bytes) {
        const qsizetype total = sectorsFor(bytes.size()) * sectorSize;
        bytes.append(QByteArray(total - bytes.size(), '\0'));
        return bytes;
    };
    QByteArray fatBytes;
    for (quint32 v : fat) {
        fatBytes += U32(v);
    }
    QByteArray difatBytes;
    // Each DIFAT sector lists perFat - 1 FAT sector numbers, starting from the 110th, and ends
    // with the number of the next DIFAT sector, or kEnd on the last, so it fills exactly one
    // sector.
    for (qsizetype k = 0; k < difatSectors; ++k) {
        for (qsizetype j = 0; j < perFat - 1; ++j) {
            const qsizetype fatIndex = 109 + k * (perFat - 1) + j;
            difatBytes += U32(fatIndex < fatSectors ? quint32(fatIndex) : kFree);
        }
        difatBytes += U32(k + 1 < difatSectors ? difatStart + quint32(k) + 1 : kEnd);
    }
    // The root's child is entry 1 and each stream points right at the next, so all streams hang in
    // one chain of right siblings; with no streams the child is kFree. The root's start and size
    // describe the mini stream.
    QByteArray dir = DirEntry(QStringLiteral("Root Entry"), 5, streams.empty() ? kFree : 1, kFree,
                              miniSectors ? miniStreamStart : kEnd, quint64(mini.size()));
    for (size_t i = 0; i < streams.size(); ++i) {
        const quint32 right = i + 1 < streams.size() ? quint32(i + 2) : kFree;
        dir +=
            DirEntry(streams[i].name, 2, kFree, right, start[i], quint64(streams[i].data.size()));
    }
    // Fills the last directory sector with empty entries, so the mini FAT starts on a sector
    // boundary.
    while (dir.size() < dirSectors * sectorSize) {
        dir += DirEntry(QString(), 0, kFree, kFree, 0, 0);
    }
    QByteArray miniFatBytes;
    for (quint32 v : miniFat) {
        miniFatBytes += U32(v);
    }
    while (miniFatBytes.size() < miniFatSectors * sectorSize) {
        miniFatBytes += U32(kFree);
    }

    // fatBytes and difatBytes already fill whole sectors, so only the mini stream and the large
    // streams need `padded`.
    QByteArray file = header + fatBytes + difatBytes + dir + miniFatBytes + padded(mini);
    for (const Stream& s : streams) {
        if (s.data.size() >= 4096) {
            file += padded(s.data);
        }
    }
    return file;
}

quint32 CfbU32(const QByteArray& file, qsizetype offset) {
    return qFromLittleEndian<quint32>(file.constData() + offset);
}

void SetU32(QByteArray& file, qsizetype offset, quint32 value) {
    qToLittleEndian<quint32>(value, file.data() + offset);
}

// Locates entry `index` past the header sector: with 512-byte sectors and the directory at sector
// 1, entry 2 is at (1 + 1) × 512 + 256 = 1280.
qsizetype DirEntryOffset(const QByteArray& file, int index) {
    const int shift = qFromLittleEndian<quint16>(file.constData() + 0x1E);
    const qsizetype sectorSize = qsizetype(1) << shift;
    const quint32 dir = CfbU32(file, 0x30);  // BuildCfb keeps the directory contiguous
    return (qsizetype(dir) + 1) * sectorSize + index * 128;
}

// Looks up the FAT sector holding `sector`'s slot in the header's list, then finds the slot inside
// it: with 512-byte sectors, sector 130 is slot 2 of the second FAT sector. Only sectors covered
// by the header's 109 entries can be reached.
qsizetype FatEntryOffset(const QByteArray& file, quint32 sector) {
    const int shift = qFromLittleEndian<quint16>(file.constData() + 0x1E);
    const qsizetype sectorSize = qsizetype(1) << shift;
    const qsizetype perFat = sectorSize / 4;
    const quint32 fatSector = CfbU32(file, 0x4C + 4 * (sector / perFat));
    return (qsizetype(fatSector) + 1) * sectorSize + (sector % perFat) * 4;
}

// Empty gives "". Text gives "T:" plus the text, and numbers give "N:", or "D:" for dates, plus
// to_chars's shortest form, so 42.0 gives "N:42". Booleans give "B:1" or "B:0", errors "E:" plus
// the code, Uncalculated "F?", and a kind outside the switch "?".
std::string Describe(const sheet::CellValue& value) {
    using Kind = sheet::CellValue::Kind;
    auto number = [](double d) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, d);
        return std::string(buf, r.ptr);
    };
    switch (value.kind) {
        case Kind::Empty:
            return "";
        case Kind::Text:
            return "T:" + value.text.toStdString();
        case Kind::Number:
            return (value.isDate ? "D:" : "N:") + number(value.number);
        case Kind::Boolean:
            return value.boolean ? "B:1" : "B:0";
        case Kind::Error:
            return "E:" + std::to_string(value.errorCode);
        case Kind::Uncalculated:
            return "F?";
    }
    return "?";
}

}  // namespace xlstest
