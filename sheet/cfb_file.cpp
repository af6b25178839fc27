/*
 * Reads a compound file in a fixed order, each step needing the one before: the constructor checks
 * the header, builds the FAT from the header's 109 slots and the DIFAT chain, walks the directory
 * chain, then loads the mini FAT and the root entry's chain (the mini stream), and last collects
 * the entries directly under the root. All file access goes through readAt_ via readPadded, which
 * gives zeros past the end of the file. Streams of 4096 bytes or more follow FAT chains in whole
 * sectors; smaller ones follow mini FAT chains in 64-byte pieces of the mini stream. Directory and
 * stream chains are walked by chain(), which bounds every number and stops on loops.
 */
#include "sheet/cfb_file.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "sheet/xls_errors.h"

namespace sheet {

namespace {

// Values a FAT entry may hold instead of a next sector; any number above kMaxRegularSector is
// reserved and never a real sector.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kMaxRegularSector = 0xFFFFFFFA;
// Marks a missing left, right or child link in a directory entry.
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr qsizetype kHeaderSize = 512;
constexpr qsizetype kDirEntrySize = 128;
constexpr qsizetype kMiniSectorSize = 64;
constexpr quint64 kMiniStreamCutoff = 4096;
constexpr quint8 kTypeStorage = 1;
constexpr quint8 kTypeStream = 2;
constexpr quint8 kTypeRoot = 5;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Little-endian reads at any alignment; the caller makes sure the bytes exist.
quint16 U16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 U32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}
quint64 U64(const char* p) {
    return qFromLittleEndian<quint64>(p);
}

}  // namespace

bool CfbFile::HasSignature(QByteArrayView head) {
    return head.size() >= 8 && std::memcmp(head.data(), kSignature, 8) == 0;
}

// The lambda holds only the view, so the bytes must stay alive as long as the object. It copies
// what lies between offset and the end, clamped to zero: for 1000 bytes, offset 900 and size 512
// it copies 100.
CfbFile::CfbFile(QByteArrayView data)
    : CfbFile(data.size(), [data](qint64 offset, char* dest, qsizetype size) {
          const qsizetype n = std::clamp<qsizetype>(data.size() - offset, 0, size);
          std::memcpy(dest, data.data() + offset, n);
          return n;
      }) {}

CfbFile::CfbFile(qint64 fileSize, ReadAt readAt) : fileSize_(fileSize), readAt_(std::move(readAt)) {
    char h[kHeaderSize];
    if (fileSize_ < kHeaderSize || readAt_(0, h, kHeaderSize) != kHeaderSize ||
        !HasSignature(QByteArrayView(h, kHeaderSize))) {
        ThrowXlsDamaged(QStringLiteral("нет заголовка составного файла"));
    }
    const quint16 major = U16(h + 0x1A);
    const quint16 byteOrder = U16(h + 0x1C);
    // Version 3 needs shift 9 (512-byte sectors) and version 4 shift 12 (4096); mini sectors must
    // be 64 bytes (shift 6).
    sectorShift_ = U16(h + 0x1E);
    const quint16 miniShift = U16(h + 0x20);
    if (byteOrder != 0xFFFE ||
        !((major == 3 && sectorShift_ == 9) || (major == 4 && sectorShift_ == 12)) ||
        miniShift != 6) {
        ThrowXlsDamaged(QStringLiteral("неверный заголовок составного файла"));
    }
    sectorSize_ = qsizetype(1) << sectorShift_;
    if (fileSize_ < sectorSize_) {
        ThrowXlsDamaged(QStringLiteral("составной файл обрывается в заголовке"));
    }
    // A last sector cut short is read as if padded with zeros.
    sectorCount_ = quint64(fileSize_ - sectorSize_ + sectorSize_ - 1) / quint64(sectorSize_);

    readFat(h);
    readDirectory(U32(h + 0x30));
    readMiniFat(U32(h + 0x3C));
    collectRootChildren();
}

// readAt_ is not called at or past the end of the file; whatever it does not fill is zeroed, so
// the caller always gets `size` bytes.
void CfbFile::readPadded(qint64 offset, char* dest, qsizetype size) const {
    const qsizetype n = offset < fileSize_ ? readAt_(offset, dest, size) : 0;
    std::memset(dest + n, 0, size - n);
}

// A valid id is a regular number and lies within the sectors counted from the file size.
void CfbFile::checkSector(quint32 id) const {
    if (id > kMaxRegularSector || id >= sectorCount_) {
        ThrowXlsDamaged(QStringLiteral("номер сектора за пределами файла"));
    }
}

QByteArray CfbFile::sector(quint32 id) const {
    checkSector(id);
    QByteArray bytes(sectorSize_, Qt::Uninitialized);
    // The header takes the space of sector -1, so sector N starts at (N + 1) << shift even in
    // version 4, where the header is only 512 bytes.
    readPadded((qint64(id) + 1) << sectorShift_, bytes.data(), sectorSize_);
    return bytes;
}

std::vector<quint32> CfbFile::chain(quint32 start, const std::vector<quint32>& table,
                                    quint64 sectorLimit, quint64 wanted) const {
    std::vector<quint32> ids;
    // Sizing `seen` to the smaller of the table and the limit makes one bound check serve both:
    // each id can index the table and lies inside the data.
    std::vector<bool> seen(std::min<quint64>(table.size(), sectorLimit), false);
    quint32 id = start;
    while (id != kEndOfChain) {
        // With `wanted` set, links after that many sectors are never read, so a bad tail past the
        // stream's size does no harm.
        if (wanted != 0 && ids.size() == wanted) {
            break;
        }
        if (id >= seen.size()) {
            ThrowXlsDamaged(QStringLiteral("номер сектора за пределами файла"));
        }
        if (seen[id]) {
            ThrowXlsDamaged(QStringLiteral("цепочка секторов зациклена"));
        }
        seen[id] = true;
        ids.push_back(id);
        id = table[id];
    }
    // Example: wanted 3 and the chain 5 -> 6 -> end gives two ids and throws.
    if (wanted != 0 && ids.size() < wanted) {
        ThrowXlsDamaged(QStringLiteral("поток короче своего размера"));
    }
    return ids;
}

void CfbFile::readFat(const char* h) {
    const quint32 fatCount = U32(h + 0x2C);
    // More FAT sectors than sectors in the file cannot be right, and zero would leave no table.
    if (fatCount == 0 || fatCount > sectorCount_) {
        ThrowXlsDamaged(QStringLiteral("неверное число секторов таблицы размещения"));
    }
    std::vector<quint32> fatSectors;
    fatSectors.reserve(fatCount);
    auto take = [&](quint32 id) {
        // Free slots are skipped and numbers past fatCount are ignored, so the header's unused
        // slots do not count.
        if (fatSectors.size() < fatCount && id != kFreeSector) {
            fatSectors.push_back(id);
        }
    };
    for (int i = 0; i < 109; ++i) {
        take(U32(h + 0x4C + 4 * i));
    }
    // Further FAT sector numbers live in a chain of DIFAT sectors, each
    // ending with the number of the next one.
    quint32 difat = U32(h + 0x44);
    std::vector<bool> seen;
    // With 512-byte sectors each DIFAT sector holds 127 FAT sector numbers; its last four bytes
    // link to the next DIFAT sector.
    const qsizetype perDifat = sectorSize_ / 4 - 1;
    while (fatSectors.size() < fatCount && difat != kEndOfChain && difat != kFreeSector) {
        const QByteArray bytes = sector(difat);
        const char* s = bytes.constData();
        // sector() has already rejected difat >= sectorCount_, so indexing `seen` here is in
        // range.
        seen.resize(sectorCount_, false);
        if (seen[difat]) {
            ThrowXlsDamaged(QStringLiteral("цепочка секторов зациклена"));
        }
        seen[difat] = true;
        for (qsizetype i = 0; i < perDifat; ++i) {
            take(U32(s + 4 * i));
        }
        difat = U32(s + 4 * perDifat);
    }
    if (fatSectors.size() < fatCount) {
        ThrowXlsDamaged(QStringLiteral("таблица размещения секторов неполна"));
    }
    fat_ = readTable(fatSectors);
}

std::vector<quint32> CfbFile::readTable(const std::vector<quint32>& sectors) const {
    const qsizetype perSector = sectorSize_ / 4;
    // Entries are concatenated in the order the sectors are listed, so a sector number indexes the
    // table directly; 512-byte sectors give 128 entries each.
    std::vector<quint32> table(sectors.size() * perSector, kFreeSector);
    for (size_t i = 0; i < sectors.size(); ++i) {
        const QByteArray bytes = sector(sectors[i]);
        for (qsizetype j = 0; j < perSector; ++j) {
            table[i * perSector + j] = U32(bytes.constData() + 4 * j);
        }
    }
    return table;
}

void CfbFile::readDirectory(quint32 first) {
    const std::vector<quint32> ids = chain(first, fat_, sectorCount_, 0);
    const qsizetype perSector = sectorSize_ / kDirEntrySize;
    entries_.reserve(ids.size() * perSector);
    const bool version3 = sectorShift_ == 9;
    for (quint32 id : ids) {
        const QByteArray bytes = sector(id);
        for (qsizetype k = 0; k < perSector; ++k) {
            const char* p = bytes.constData() + k * kDirEntrySize;
            Entry e;
            // The stored length counts bytes including the terminating NUL and is capped at 64: 18
            // bytes give 8 characters.
            const quint16 nameBytes = std::min<quint16>(U16(p + 64), 64);
            const qsizetype chars = nameBytes >= 2 ? nameBytes / 2 - 1 : 0;
            e.name.resize(chars);
            for (qsizetype c = 0; c < chars; ++c) {
                e.name[c] = QChar(U16(p + 2 * c));
            }
            e.type = quint8(p[66]);
            e.left = U32(p + 68);
            e.right = U32(p + 72);
            e.child = U32(p + 76);
            e.start = U32(p + 116);
            // Version 3 files may carry garbage in the high half of the size.
            e.size = version3 ? U32(p + 120) : U64(p + 120);
            entries_.push_back(std::move(e));
        }
    }
    // Entry 0 must be the root; readMiniFat and collectRootChildren read it without further
    // checks.
    if (entries_.empty() || entries_[0].type != kTypeRoot) {
        ThrowXlsDamaged(QStringLiteral("нет корневого каталога составного файла"));
    }
}

void CfbFile::readMiniFat(quint32 first) {
    // Without a mini FAT, miniFat_ and miniStreamSectors_ stay empty, and chain() rejects any
    // stream under 4096 bytes.
    if (first == kEndOfChain || first == kFreeSector) {
        return;
    }
    miniFat_ = readTable(chain(first, fat_, sectorCount_, 0));
    // The mini stream is the root entry's own chain.
    const Entry& root = entries_[0];
    // The size is bounded before it is rounded up, so the sector count cannot overflow.
    if (root.size > sectorCount_ * quint64(sectorSize_)) {
        ThrowXlsDamaged(QStringLiteral("размер потока больше файла"));
    }
    const quint64 rootSectors = (root.size + sectorSize_ - 1) / sectorSize_;
    if (rootSectors > 0) {
        miniStreamSectors_ = chain(root.start, fat_, sectorCount_, rootSectors);
    }
}

void CfbFile::collectRootChildren() {
    std::vector<bool> seen(entries_.size(), false);
    std::vector<quint32> stack;
    // Only the sibling tree under the root's child is walked, through left and right links; child
    // links below are not followed, so only direct children are collected.
    stack.push_back(entries_[0].child);
    while (!stack.empty()) {
        const quint32 id = stack.back();
        stack.pop_back();
        if (id == kNoStream) {
            continue;
        }
        // Entry 0 is the root, so a link back to it is damage, as is any entry reached twice.
        if (id >= entries_.size() || id == 0 || seen[id]) {
            ThrowXlsDamaged(QStringLiteral("каталог составного файла повреждён"));
        }
        seen[id] = true;
        rootChildren_.push_back(int(id));
        stack.push_back(entries_[id].left);
        stack.push_back(entries_[id].right);
    }
    // The tree holds siblings in name order; keep the directory's own order.
    std::sort(rootChildren_.begin(), rootChildren_.end());
}

int CfbFile::findRootStream(QStringView name) const {
    // rootChildren_ is in entry order, so the lowest-numbered match wins; storages and other entry
    // types are passed over.
    for (int id : rootChildren_) {
        const Entry& e = entries_[id];
        if (e.type == kTypeStream && e.name.compare(name, Qt::CaseInsensitive) == 0) {
            return id;
        }
    }
    return -1;
}

quint64 CfbFile::streamSize(int entry) const {
    return entries_.at(entry).size;
}

std::vector<quint32> CfbFile::streamSectors(int entry) const {
    const Entry& e = entries_.at(entry);
    // Nothing is returned for storages or streams under the cutoff; readStream() reads those.
    if ((e.type != kTypeStream && e.type != kTypeStorage) || e.size < kMiniStreamCutoff) {
        return {};
    }
    if (e.size > sectorCount_ * quint64(sectorSize_)) {
        ThrowXlsDamaged(QStringLiteral("размер потока больше файла"));
    }
    const quint64 wanted = (e.size + sectorSize_ - 1) / sectorSize_;
    std::vector<quint32> ids = chain(e.start, fat_, sectorCount_, wanted);
    // chain() bounds ids only by the file's sector count, and this also rejects reserved numbers,
    // because readStreamPart reads these ids without checking them.
    for (quint32 id : ids) checkSector(id);
    return ids;
}

void CfbFile::readStreamPart(const std::vector<quint32>& sectors, qint64 offset, char* dest,
                             qsizetype size) const {
    while (size > 0) {
        // Example, 512-byte sectors [10, 11, 12, 40], offset 600, size 1000: index 1, within 88;
        // sector 12 follows 11, so 936 bytes are read from 12 * 512 + 88; then offset 1536 gives
        // index 3 and the last 64 bytes come from sector 40.
        const quint64 index = quint64(offset) >> sectorShift_;
        if (index >= sectors.size()) {
            std::memset(dest, 0, size_t(size));  // past a chain cut short: zeros, as read whole
            return;
        }
        // Consecutive sectors are read at once.
        size_t last = size_t(index);
        const qint64 within = offset & (sectorSize_ - 1);
        qsizetype run = sectorSize_ - qsizetype(within);
        while (run < size && last + 1 < sectors.size() && sectors[last + 1] == sectors[last] + 1) {
            ++last;
            run += sectorSize_;
        }
        const qsizetype n = std::min(run, size);
        readPadded(((qint64(sectors[size_t(index)]) + 1) << sectorShift_) + within, dest, n);
        dest += n;
        offset += n;
        size -= n;
    }
}

QByteArray CfbFile::readStream(int entry) const {
    const Entry& e = entries_.at(entry);
    if (e.type != kTypeStream && e.type != kTypeStorage) {
        return {};
    }
    if (e.size > sectorCount_ * quint64(sectorSize_)) {
        ThrowXlsDamaged(QStringLiteral("размер потока больше файла"));
    }
    // Streams under the cutoff are read from the mini stream, the others from FAT chains; both
    // fill `out` in chain order.
    QByteArray out(qsizetype(e.size), Qt::Uninitialized);
    if (e.size == 0) {
        return out;
    }
    if (e.size < kMiniStreamCutoff) {
        // Small streams live in 64-byte sectors inside the mini stream.
        const quint64 miniCount =
            quint64(miniStreamSectors_.size()) * sectorSize_ / kMiniSectorSize;
        const quint64 wanted = (e.size + kMiniSectorSize - 1) / kMiniSectorSize;
        const std::vector<quint32> ids = chain(e.start, miniFat_, miniCount, wanted);
        qsizetype done = 0;
        for (quint32 m : ids) {
            // Mini sector 10 with 512-byte sectors lies at byte 640 of the mini stream: the second
            // container sector, 128 bytes in.
            const quint64 at = quint64(m) * kMiniSectorSize;
            const quint32 container = miniStreamSectors_[at / sectorSize_];
            checkSector(container);
            const qint64 offset =
                ((qint64(container) + 1) << sectorShift_) + qint64(at % sectorSize_);
            // The last piece is shortened to the bytes left in the stream.
            const qsizetype n = std::min<qsizetype>(kMiniSectorSize, out.size() - done);
            readPadded(offset, out.data() + done, n);
            done += n;
        }
        return out;
    }
    const quint64 wanted = (e.size + sectorSize_ - 1) / sectorSize_;
    const std::vector<quint32> ids = chain(e.start, fat_, sectorCount_, wanted);
    // Streams are mostly stored in consecutive sectors: read each run at once.
    qsizetype done = 0;
    for (size_t i = 0; i < ids.size();) {
        size_t j = i + 1;
        while (j < ids.size() && ids[j] == ids[j - 1] + 1) {
            ++j;
        }
        checkSector(ids[i]);
        // The run is clipped to the bytes still wanted, so the unused tail of the last sector is
        // not copied.
        const qsizetype n = std::min<qsizetype>(qsizetype(j - i) * sectorSize_, out.size() - done);
        readPadded((qint64(ids[i]) + 1) << sectorShift_, out.data() + done, n);
        done += n;
        i = j;
    }
    return out;
}

}  // namespace sheet
