#pragma once

#include <QHash>
#include <QString>
#include <memory>

#include "sheet/xlsx_limits.h"

struct zip;
struct zip_file;

namespace sheet {

inline constexpr int kMaxPackageEntries = 10000;

// Reads the members ("parts") of a workbook package: a zip file whose part
// names compare without regard to case.
class XlsxPackage {
public:
    // Throws SheetError when the file is not a readable zip package.
    explicit XlsxPackage(const QString& path, const XlsxLimits& limits = {});
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    bool contains(const QString& partName) const;

    // A part read in chunks. read() throws SheetError when the part is
    // damaged or inflates past the limit.
    class Stream {
    public:
        Stream(zip_file* file, QString partName, qint64 maxBytes, qint64 size);
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        // Up to `size` bytes; 0 at the end of the part.
        qint64 read(char* buffer, qint64 size);
        const QString& partName() const { return partName_; }
        // The inflated size the package's directory gives; 0 when it gives
        // none. Only a guide: reading stops at the part's real end.
        qint64 size() const { return size_; }

    private:
        zip_file* file_;
        QString partName_;
        qint64 maxBytes_;
        qint64 size_;
        qint64 total_ = 0;
    };

    // Opens a part for reading; throws SheetError when it is missing.
    std::unique_ptr<Stream> open(const QString& partName) const;

    const QString& fileName() const { return fileName_; }

private:
    zip* archive_ = nullptr;
    QString fileName_;
    XlsxLimits limits_;
    QHash<QString, qint64> index_;  // normalised, lower-case name -> entry
};

// A part name as the package stores it, for lookups: no leading "/",
// "/" as separator, "." and ".." resolved.
QString NormalisePartName(const QString& name);

// Target of a relationship resolved against the part that holds it.
QString ResolvePartTarget(const QString& sourcePart, const QString& target);

}  // namespace sheet
