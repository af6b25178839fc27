/*
 * Reads the workbook-wide records at the start of a BIFF5 or BIFF8 stream into Globals and finds
 * the worksheet substream to read. ReadGlobals walks records with a RecordCursor from the first
 * BOF to its EOF. Along the way it collects the date mode, active tab, sheet list, format codes,
 * per-XF format ids and shared strings, then resolves each XF to a date flag and a padding format.
 * ActiveWorksheetOffset uses the sheet list and the globals' end offset, and counts substreams
 * when a sheet's stated offset holds no BOF.
 */
#include "sheet/xls_globals.h"

#include <QHash>

#include "sheet/number_format.h"
#include "sheet/xls_errors.h"
#include "support/error.h"

namespace sheet::xls {

namespace {

constexpr quint16 kCodePageUtf16 = 1200;
constexpr quint16 kCodePageWestern = 1252;  // what Excel assumes without a CODEPAGE record

// The bodies of the records that continue the one just read, copied: the
// stream is read on past them.
std::vector<QByteArray> WithContinues(QByteArrayView first, RecordCursor& cursor) {
    // The cursor is copied so that a record other than CONTINUE stays unread for the caller's
    // loop; only CONTINUE records move the real cursor on.
    std::vector<QByteArray> parts{first.toByteArray()};
    for (;;) {
        RecordCursor peek = cursor;
        Record next;
        if (!peek.next(next) || next.id != kContinue) {
            break;
        }
        parts.push_back(next.body.toByteArray());
        cursor = peek;
    }
    return parts;
}

void ReadSst(const std::vector<QByteArray>& bodies, std::vector<QString>& sst) {
    std::vector<QByteArrayView> parts(bodies.begin(), bodies.end());
    if (parts.front().size() < 8) {
        ThrowXlsDamaged(QStringLiteral("таблица строк книги обрывается"));
    }
    // The count read is the one at offset 4; the strings themselves begin at byte 8.
    const quint32 unique = U32(parts.front().data() + 4);
    parts.front() = parts.front().sliced(8);
    ContinuedReader reader(std::move(parts));
    // The declared count can be wrong; a string takes at least three bytes.
    sst.reserve(std::min<qsizetype>(unique, reader.remaining() / 3));
    // Errors in the declared strings propagate; only the surplus strings after them are read under
    // the catch below.
    while (sst.size() < unique && !reader.atEnd()) {
        sst.push_back(reader.unicodeString());
    }
    // Some writers declare fewer strings than they store: keep what parses.
    try {
        while (!reader.atEnd()) {
            sst.push_back(reader.unicodeString());
        }
    } catch (const SheetError&) {
    }
}

}  // namespace

Globals ReadGlobals(StreamSource& stream) {
    Globals g;
    RecordCursor cursor(stream, 0);
    Record record;
    if (!cursor.next(record) || record.id != kBof || record.body.size() < 4) {
        // Peeks at the first two bytes so that the old-format ids get an unsupported message
        // rather than a damage message.
        const QByteArrayView head = stream.bytes(0, 2);
        const quint16 id = head.size() >= 2 ? U16(head.data()) : 0;
        if (id == 0x0009 || id == 0x0209 || id == 0x0409) {
            ThrowXlsUnsupported(QStringLiteral("формат Excel 2.x–4.0"));
        }
        ThrowXlsDamaged(QStringLiteral("поток книги не начинается с заголовка BOF"));
    }
    const quint16 version = U16(record.body.data());
    if (version == kBiff8) {
        g.biff8 = true;
    } else if (version == kBiff5) {
        g.biff8 = false;
    } else {
        ThrowXlsUnsupported(
            QStringLiteral("версия записи книги 0x%1").arg(version, 4, 16, QLatin1Char('0')));
    }
    if (U16(record.body.data() + 2) != kBofGlobals) {
        ThrowXlsDamaged(QStringLiteral("в начале потока нет общей части книги"));
    }

    // BIFF8 text carries its own width flags, so only BIFF5 takes the CODEPAGE record; without
    // one, BIFF5 text decodes as Western.
    int codePage = g.biff8 ? kCodePageUtf16 : kCodePageWestern;
    bool haveWindow = false;
    std::vector<quint16> xfFormats;
    QHash<int, QByteArray> formatRecords;
    bool ended = false;
    while (!ended && cursor.next(record)) {
        const QByteArrayView body = record.body;
        const char* p = body.data();
        switch (record.id) {
            // ThrowXlsEncrypted never returns, so there is no fall-through into the next case.
            case kFilePass:
                ThrowXlsEncrypted();
            case kCodePage:
                if (body.size() >= 2 && !g.biff8) {
                    codePage = U16(p);
                }
                break;
            case kDateMode:
                g.date1904 = body.size() >= 2 && U16(p) == 1;
                break;
            case kWindow1:
                // Only the first WINDOW1 counts; its active-tab index sits at byte 10.
                if (!haveWindow && body.size() >= 12) {
                    g.activeTab = U16(p + 10);
                    haveWindow = true;
                }
                break;
            case kBoundSheet:
                if (body.size() >= 6) {
                    // The stream offset comes from bytes 0–3 and the sheet type from byte 5.
                    g.sheets.push_back({U32(p), quint8(p[5])});
                }
                break;
            case kFormat:
                if (body.size() >= 3) {
                    // Keyed by the 16-bit format id; a later record with the same id replaces the
                    // earlier one.
                    formatRecords.insert(U16(p), body.sliced(2).toByteArray());
                }
                break;
            case kXf:
                // A short XF still gets an entry (format 0), so the n-th entry always stays the
                // n-th XF record.
                xfFormats.push_back(body.size() >= 4 ? U16(p + 2) : 0);
                break;
            case kSst:
                if (g.biff8) {
                    // The SST may span CONTINUE records; WithContinues also moves the cursor past
                    // them.
                    ReadSst(WithContinues(body, cursor), g.sst);
                }
                break;
            case kRecalcId:
                g.hasRecalcId = true;
                break;
            case kEof:
                ended = true;
                break;
            default:
                break;
        }
    }
    // This is the position just after EOF, or the stream end when EOF is missing; substream
    // scanning starts here.
    g.end = cursor.position();
    g.codePage = std::make_unique<CodePage>(codePage);

    // A format record decides over the built-in table for its id.
    QHash<int, QString> formats;
    for (auto it = formatRecords.cbegin(); it != formatRecords.cend(); ++it) {
        try {
            QString code;
            if (g.biff8) {
                code = ContinuedReader({it.value()}).unicodeString();
            } else {
                // BIFF5 codes are a length byte followed by 8-bit text; the length is clamped to
                // the bytes present.
                const quint8 n = quint8(it.value().front());
                code = g.codePage->decode(
                    it.value().sliced(1, std::min<qsizetype>(n, it.value().size() - 1)));
            }
            formats.insert(it.key(), code);
        } catch (const SheetError&) {
            // An unreadable format code only loses the date detection.
        }
    }
    g.xfIsDate.reserve(xfFormats.size());
    g.xfPadded.reserve(xfFormats.size());
    QHash<int, bool> dateById;
    for (quint16 id : xfFormats) {
        // Date detection is cached per format id, since many XF records share one.
        auto known = dateById.constFind(id);
        if (known == dateById.cend()) {
            known = dateById.insert(id, IsDateFormat(id, formats.value(id)));
        }
        g.xfIsDate.push_back(known.value() ? 1 : 0);
        // Built-in ids pad nothing ("0" is one digit), so only format records do.
        const auto code = formats.constFind(id);
        g.xfPadded.push_back(code == formats.cend() ? ZeroPaddedFormat()
                                                    : ParseZeroPaddedFormat(*code));
    }
    return g;
}

namespace {

// Returns true and sets *type when a BOF with at least 4 body bytes starts at offset. A bad
// offset, another record or a cut-off record give false and leave *type untouched.
bool BofAt(StreamSource& stream, qsizetype offset, quint16* type) {
    if (offset < 0 || offset >= stream.size()) {
        return false;
    }
    RecordCursor cursor(stream, offset);
    Record record;
    try {
        if (!cursor.next(record) || record.id != kBof || record.body.size() < 4) {
            return false;
        }
    } catch (const SheetError&) {
        return false;
    }
    *type = U16(record.body.data() + 2);
    return true;
}

// Offsets of the substreams after the globals, in order: where the sheet
// records' own offsets are wrong, the n-th substream is the n-th sheet.
std::vector<qsizetype> SubstreamOffsets(StreamSource& stream, qsizetype from) {
    std::vector<qsizetype> offsets;
    RecordCursor cursor(stream, from);
    Record record;
    // Depth counting keeps BOFs nested inside a substream out of the list; only top-level BOFs are
    // recorded.
    int depth = 0;
    try {
        while (cursor.next(record)) {
            if (record.id == kBof) {
                if (depth == 0) {
                    offsets.push_back(record.offset);
                }
                ++depth;
            } else if (record.id == kEof && depth > 0) {
                --depth;
            }
        }
    } catch (const SheetError&) {
        // a cut-off tail: keep the substreams found before it
    }
    return offsets;
}

}  // namespace

qsizetype ActiveWorksheetOffset(StreamSource& stream, const Globals& g) {
    std::vector<qsizetype> ordinal;
    bool ordinalRead = false;
    // Gives the worksheet's BOF offset for a tab index, or -1 when the tab is not a worksheet or
    // cannot be located.
    auto worksheetOffset = [&](size_t index) -> qsizetype {
        if (g.sheets[index].type != 0) {
            return -1;  // chart, macro sheet or module
        }
        quint16 type = 0;
        qsizetype offset = g.sheets[index].offset;
        if (!BofAt(stream, offset, &type)) {
            // The substream scan runs at most once, and only when some stated offset misses.
            if (!ordinalRead) {
                ordinal = SubstreamOffsets(stream, g.end);
                ordinalRead = true;
            }
            if (index >= ordinal.size()) {
                return -1;
            }
            offset = ordinal[index];
            // The result goes unchecked: when no BOF is there, type keeps 0 from the failed first
            // call.
            BofAt(stream, offset, &type);
        }
        return type == kBofWorksheet ? offset : -1;
    };
    // An out-of-range active tab is passed over, not treated as an error.
    if (g.activeTab >= 0 && size_t(g.activeTab) < g.sheets.size()) {
        const qsizetype offset = worksheetOffset(size_t(g.activeTab));
        if (offset >= 0) {
            return offset;
        }
    }
    for (size_t i = 0; i < g.sheets.size(); ++i) {
        const qsizetype offset = worksheetOffset(i);
        if (offset >= 0) {
            return offset;
        }
    }
    throw SheetError(QStringLiteral("В книге нет ни одного рабочего листа."));
}

}  // namespace sheet::xls
