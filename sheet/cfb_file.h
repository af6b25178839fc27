#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <vector>

namespace sheet {

// A read-only view of a compound file: the container of .xls workbooks (and
// of Word documents, encrypted .xlsx packages and other legacy Office files).
// It reads the header, the sector allocation tables and the directory, and
// hands out the streams directly under the root storage. Every sector number
// and size is checked against the file, and chains that loop are caught, so
// a hostile file ends in a "damaged" SheetError rather than a hang.
//
// The file is read through a callback, so that a stream can be copied out
// of a file on disk without holding the whole file in memory as well.
class CfbFile {
public:
    // Copies up to `size` bytes from `offset` of the file into `dest`;
    // returns the count copied (less only at the end of the file). Throws
    // SheetError when the file cannot be read.
    using ReadAt = std::function<qsizetype(qint64 offset, char* dest, qsizetype size)>;

    static bool HasSignature(QByteArrayView head);

    // Throws SheetError when the structure is broken.
    CfbFile(qint64 fileSize, ReadAt readAt);
    // A file held in memory; the bytes must outlive the view.
    explicit CfbFile(QByteArrayView data);

    // The stream directly under the root with this name (case-insensitive);
    // -1 when there is none.
    int findRootStream(QStringView name) const;

    // The whole content of a stream found with findRootStream().
    QByteArray readStream(int entry) const;

    // A large stream read where asked rather than whole: its size and its
    // sectors, checked as for readStream(). Empty for a stream kept in the
    // mini stream (under 4 KiB), which readStream() reads.
    quint64 streamSize(int entry) const;
    std::vector<quint32> streamSectors(int entry) const;
    // Copies `size` bytes at `offset` of a stream with those sectors.
    void readStreamPart(const std::vector<quint32>& sectors, qint64 offset, char* dest,
                        qsizetype size) const;

private:
    struct Entry {
        QString name;
        quint8 type = 0;
        quint32 left = 0, right = 0, child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    // Sector numbers of a chain; stops after `wanted` sectors (0: at the
    // chain's end). `table` is the FAT or the mini FAT.
    std::vector<quint32> chain(quint32 start, const std::vector<quint32>& table,
                               quint64 sectorLimit, quint64 wanted) const;
    // One whole sector; past the end of a file cut short, zeros.
    QByteArray sector(quint32 id) const;
    void checkSector(quint32 id) const;
    // Reads `size` bytes at `offset`, zeros past the end of the file.
    void readPadded(qint64 offset, char* dest, qsizetype size) const;
    void readFat(const char* header);
    // A sector allocation table (the FAT or the mini FAT) from its sectors.
    std::vector<quint32> readTable(const std::vector<quint32>& sectors) const;
    void readDirectory(quint32 first);
    void readMiniFat(quint32 first);
    void collectRootChildren();

    qint64 fileSize_ = 0;
    ReadAt readAt_;
    int sectorShift_ = 9;
    qsizetype sectorSize_ = 512;
    quint64 sectorCount_ = 0;
    std::vector<quint32> fat_;
    std::vector<quint32> miniFat_;
    std::vector<quint32> miniStreamSectors_;
    std::vector<Entry> entries_;
    std::vector<int> rootChildren_;
};

}  // namespace sheet
