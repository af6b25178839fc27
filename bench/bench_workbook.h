#pragma once

#include <QString>

namespace bench {

struct WorkbookTemplate {
    int rows = 10000;
    // Every this many rows, one repeats the passport of an earlier row.
    int duplicateEvery = 50;
    unsigned seed = 20240601;
    // Passport numbers are this number plus the row's index, so a second
    // workbook starting above the first one's numbers adds new cards.
    int firstPassportNumber = 100000;
    // Every this many rows the taxpayer number has a digit too many, so the
    // run cuts it and holds a remark (0: never).
    int remarkEvery = 0;
};

// Writes a fully filled input workbook: all 60 columns of every row, with
// realistic values drawn from a few hundred institutions, posts and
// departments.
void WriteBenchWorkbook(const QString& path, const WorkbookTemplate& plan);

}  // namespace bench
