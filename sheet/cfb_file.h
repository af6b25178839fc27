#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace sheet {

// A read-only view of a compound file: the container of .xls workbooks (and
// of Word documents, encrypted .xlsx packages and other legacy Office files).
// It reads the header, the sector allocation tables and the directory, and
// hands out the streams directly under the root storage. Every sector number
// and size is checked against the file, and chains that loop are caught, so
// a hostile file ends in a "damaged" SheetError rather than a hang.
//
// The view does not own the bytes: they must outlive it.
class CfbFile {
public:
    static bool HasSignature(QByteArrayView data);

    // Throws SheetError when the structure is broken.
    explicit CfbFile(QByteArrayView data);

    // Names of the streams and storages directly under the root storage.
    QStringList rootEntryNames() const;

    // The stream directly under the root with this name (case-insensitive);
    // -1 when there is none.
    int findRootStream(QStringView name) const;

    // The whole content of a stream found with findRootStream().
    QByteArray readStream(int entry) const;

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
    const char* sector(quint32 id, qsizetype* available) const;
    void readFat();
    void readDirectory();
    void readMiniFat();
    void collectRootChildren();

    QByteArrayView data_;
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
