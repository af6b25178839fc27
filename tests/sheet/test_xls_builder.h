#pragma once

// Hand-made .xls workbooks for the reader tests: BIFF records and the
// compound file around them, for what no writer on this machine produces
// (BIFF5, strings split with a change of width, odd record orders, damage).

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "sheet/cell_value.h"

namespace xlstest {

QByteArray U8(quint8 v);
QByteArray U16(quint16 v);
QByteArray U32(quint32 v);
QByteArray F64(double v);

QByteArray Record(quint16 id, const QByteArray& body);
// Row, column and XF index: the start of every cell record.
QByteArray Cell(int row, int column, int xf = 0);
// A BIFF8 string: 16-bit count, flags, characters (8-bit when every
// character fits, else 16-bit).
QByteArray Biff8String(const QString& text);
// A BIFF5 string: 16-bit byte count and bytes in Windows-1251 (the
// program's own table: no system converter needed).
QByteArray Biff5String(const QString& text);

QByteArray LabelSst(int row, int column, quint32 index, int xf = 0);
QByteArray Number(int row, int column, double value, int xf = 0);
QByteArray Rk(int row, int column, quint32 rk, int xf = 0);
QByteArray BoolErr(int row, int column, quint8 value, bool isError);
// A FORMULA record whose cached result is the 8 bytes given.
QByteArray Formula(int row, int column, const QByteArray& result, int xf = 0);
QByteArray FormulaNumber(double value);
// Special results: 0 text (a STRING record follows), 1 boolean, 2 error,
// 3 empty text.
QByteArray FormulaSpecial(quint8 type, quint8 value = 0);

// A BIFF8 or BIFF5 workbook stream: globals, then one substream per sheet.
struct Book {
    struct Sheet {
        quint8 type = 0;                        // in BOUNDSHEET: 0 worksheet, 2 chart
        quint16 bofType = 0x0010;               // in the sheet's BOF
        QByteArray records;                     // between BOF and EOF
        std::optional<quint32> offsetOverride;  // a wrong BOUNDSHEET offset
    };
    bool biff5 = false;
    std::optional<quint16> codePage;
    bool date1904 = false;
    std::optional<int> activeTab;  // no WINDOW1 record when unset
    bool filePass = false;
    bool recalcId = false;                         // the RECALCID record spreadsheet programs write
    std::vector<std::pair<int, QString>> formats;  // FORMAT records
    std::vector<int> xfFormats{0};                 // one XF per entry
    QByteArray sst;                                // SST and CONTINUE records
    std::vector<Sheet> sheets;

    QByteArray build() const;
};

// A BIFF8 SST whose body is `parts[0]` and whose CONTINUE records carry the
// other parts, exactly as given (flag bytes included).
QByteArray SstRecords(quint32 count, const std::vector<QByteArray>& parts);
// An SST of strings in one record.
QByteArray SimpleSst(const std::vector<QString>& strings);

struct Stream {
    QString name;
    QByteArray data;
};
// A compound file with these streams under the root: version 3 (512-byte
// sectors) or 4 (4096-byte sectors). Streams under 4096 bytes go into the
// mini stream.
QByteArray BuildCfb(const std::vector<Stream>& streams, int version = 3);

// Offsets into a compound file built by BuildCfb, for damaging it.
quint32 CfbU32(const QByteArray& file, qsizetype offset);
void SetU32(QByteArray& file, qsizetype offset, quint32 value);
// File offset of directory entry `index`.
qsizetype DirEntryOffset(const QByteArray& file, int index);
// File offset of the FAT entry for sector `sector`.
qsizetype FatEntryOffset(const QByteArray& file, quint32 sector);

// A cell as short text for comparisons: "" empty, "T:text", "N:42",
// "D:45366.5" (a date-formatted number), "B:1", "E:7" (error code).
std::string Describe(const sheet::CellValue& value);

}  // namespace xlstest
