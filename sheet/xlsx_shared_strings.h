#pragma once

#include <QString>
#include <vector>

#include "sheet/xlsx_package.h"

namespace sheet {

// Limits for the shared-string table, the one part of a workbook that is
// kept whole in memory.
inline constexpr qsizetype kMaxSharedStringChars = qsizetype(64) << 20;
inline constexpr qsizetype kMaxSharedStrings = qsizetype(16) << 20;
// Longest text of one cell (Excel allows 32,767 characters).
inline constexpr qsizetype kMaxCellTextBytes = qsizetype(1) << 20;

// The shared strings of a workbook, stored in one pool.
class SharedStrings {
public:
    qsizetype size() const { return qsizetype(starts_.size()) - 1; }
    QString at(qsizetype index) const;

    void append(const QString& text);

private:
    QString pool_;
    std::vector<quint32> starts_{0};
};

// Reads the shared-string part: rich-text runs joined, phonetic runs left
// out. Throws SheetError past the limits.
SharedStrings ReadSharedStrings(const XlsxPackage& package, const QString& part);

}  // namespace sheet
