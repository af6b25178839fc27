#pragma once

// Writes real .xlsx workbooks for the tests with libxlsxwriter.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace test {

class XlsxBuilder {
public:
    // The first worksheet, "Лист1", is created at once.
    explicit XlsxBuilder(const QString& path);
    ~XlsxBuilder();  // saves if save() was not called
    XlsxBuilder(const XlsxBuilder&) = delete;
    XlsxBuilder& operator=(const XlsxBuilder&) = delete;

    // Adds a worksheet and returns its index (0 is the first).
    int addSheet(const QString& name);
    void setActiveSheet(int sheet);

    // Row and column are 1-based, as the worksheet numbers them.
    void text(int row, int column, const QString& value, int sheet = 0);
    void number(int row, int column, double value, const char* numFormat = nullptr, int sheet = 0);
    void date(int row, int column, const QDate& value, const char* numFormat = "dd.mm.yyyy",
              int sheet = 0);
    void dateTime(int row, int column, const QDateTime& value,
                  const char* numFormat = "dd.mm.yyyy hh:mm:ss", int sheet = 0);
    // A number in one of the built-in formats, by its id (14 is the short date).
    void numberBuiltin(int row, int column, double value, int formatId, int sheet = 0);
    // Rich text: runs alternate between plain and bold.
    void richText(int row, int column, const QStringList& runs, int sheet = 0);
    void boolean(int row, int column, bool value, int sheet = 0);
    // A formula with a cached numeric or text result.
    void formula(int row, int column, const QString& formula, double cachedResult, int sheet = 0);
    void formulaText(int row, int column, const QString& formula, const QString& cachedResult,
                     int sheet = 0);
    // A cell holding an error value (a formula whose cached result is an error).
    void error(int row, int column, const QString& errorText = "#N/A", int sheet = 0);

    void save();

private:
    lxw_worksheet* sheetAt(int sheet) const;
    lxw_format* formatFor(const char* numFormat);
    lxw_format* builtinFormat(int formatId);
    lxw_format* boldFormat();
    void markErrorCells();
    void keepCachedResults();

    QString path_;
    lxw_workbook* workbook_ = nullptr;
    QList<lxw_worksheet*> sheets_;
    QMap<QString, lxw_format*> formats_;
    QMap<int, lxw_format*> builtinFormats_;
    lxw_format* bold_ = nullptr;
    bool saved_ = false;
    QList<QPair<int, QByteArray>> errorCells_;  // sheet index, "A1"-style reference
};

// One input row for the importer: column number (1..60) to value. A QString
// becomes a text cell, an int or double a number cell, a QDate a date cell
// (dd.mm.yyyy); a column that is absent is an empty cell.
using SheetRow = QMap<int, QVariant>;

// The row with more cells set; an empty QString makes a cell empty.
SheetRow With(SheetRow row, const SheetRow& cells);

// One valid employee row: it passes every test of the run and gives no remark
// with every column loaded, with a passport of its own: series "45 0<n>",
// number 100000 + n. It names commissariat 1, which every test database holds.
SheetRow Card(int n);

// Writes an import workbook: a header row with the 60 captions, then the
// rows from sheet row 2 on.
void WriteImportSheet(const QString& path, const QList<SheetRow>& rows);

}  // namespace test
