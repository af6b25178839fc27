// An .xls file's sheet is read from the file as the reading goes, a window
// of the workbook stream at a time, never held whole: what it reads must be
// what the same workbook held in memory reads, records that straddle the
// window's edge and files cut short included.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "sheet/xls_reader.h"
#include "sheet/xls_workbook.h"
#include "support/error.h"
#include "test_xls_builder.h"

namespace {

using namespace xlstest;

// Every cell described, or the error met opening or reading.
std::vector<std::string> ReadAll(const std::function<std::unique_ptr<sheet::Workbook>()>& open,
                                 int rows) {
    std::vector<std::string> cells;
    try {
        const std::unique_ptr<sheet::Workbook> book = open();
        cells.push_back("last row " + std::to_string(book->lastRow()));
        for (int row = 1; row <= rows + 1; ++row) {
            for (int column = 1; column <= 4; ++column) {
                cells.push_back(Describe(book->cell(row, column)));
            }
        }
    } catch (const AppError& e) {
        cells.push_back(std::string("error: ") + e.what());
    }
    return cells;
}

struct FileCase {
    const char* name;
    int version;          // of the compound file: 512- or 4096-byte sectors
    double keptFraction;  // of the file's bytes: less is a file cut short
};

TEST(XlsFileStream, ReadsAsTheWorkbookInMemory) {
    constexpr int kRows = 30000;  // a stream of some MB: many windows
    QByteArray records;
    for (int row = 0; row < kRows; ++row) {
        records += LabelSst(row, 0, quint32(row % 3));
        records += Number(row, 1, row * 1.5);
        records += Formula(row, 2, FormulaSpecial(0));
        records += Record(0x0207, Biff8String(QStringLiteral("итог %1").arg(row)));
        if (row % 7 == 0) records += Rk(row, 3, quint32(row) << 2 | 0x02);
    }
    Book book;
    book.sst =
        SimpleSst({QStringLiteral("Иванов"), QStringLiteral("Петров"), QStringLiteral("Сидоров")});
    book.sheets.push_back({0, 0x0010, records, {}});
    const QByteArray stream = book.build();
    ASSERT_GT(stream.size(), 2 * 1024 * 1024);

    const FileCase cases[] = {
        {"512-byte sectors", 3, 1.0},
        {"4096-byte sectors", 4, 1.0},
        {"cut short in the sheet", 3, 0.6},
    };
    QTemporaryDir dir;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = BuildCfb({{"Workbook", stream}}, c.version);
        bytes.truncate(qsizetype(bytes.size() * c.keptFraction));
        const QString path = dir.filePath(QStringLiteral("book-%1.xls").arg(c.name));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const std::vector<std::string> fromFile =
            ReadAll([&] { return sheet::OpenXlsWorkbook(path); }, kRows);
        const std::vector<std::string> inMemory =
            ReadAll([&] { return sheet::OpenXlsWorkbookData(bytes); }, kRows);
        ASSERT_EQ(fromFile.size(), inMemory.size());
        for (size_t i = 0; i < fromFile.size(); ++i) ASSERT_EQ(fromFile[i], inMemory[i]) << i;
        if (c.keptFraction == 1.0) {
            EXPECT_EQ(fromFile.front(), "last row " + std::to_string(kRows));
            // Row kRows, column 3: the last formula's text.
            EXPECT_EQ(fromFile[1 + 4 * (kRows - 1) + 2],
                      "T:" + QStringLiteral("итог %1").arg(kRows - 1).toStdString());
        }
    }
}

}  // namespace
