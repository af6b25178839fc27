/*
 * Implements the "cells" command, which prints workbook rows as JSON lines, one per row, with the
 * value of every column as the import reads it. The arguments give an optional --rows range and
 * exactly one workbook path. The workbook is opened, and then each row is built into one reused
 * std::string and written straight to stdout. The JSON text is encoded by hand, from UTF-16 units
 * to UTF-8. A cell value error becomes null. Any other AppError stops the output with the
 * run-error code. Usage and open failures return the nothing-ran code.
 */
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <optional>
#include <string>

#include "app/cli/arguments.h"
#include "app/cli/commands.h"
#include "sheet/column_cell.h"
#include "sheet/columns.h"
#include "sheet/workbook.h"
#include "support/error.h"

namespace cli {

namespace {

const QString kCellsUsage = QStringLiteral(
    "Использование: sheetintake-cli cells [--rows ПЕРВАЯ-ПОСЛЕДНЯЯ] ФАЙЛ\n"
    "  Печатает по строке JSON на каждую строку листа: {\"row\": N, \"cells\": [...]},\n"
    "  60 значений ячеек так, как их читает импорт; null — значение ошибки,\n"
    "  {\"formula\": null} — формула, результат которой в файле не сохранён.\n"
    "  По умолчанию строки со 2-й до последней непустой.\n");

// Appends the code point as UTF-8; a surrogate standing alone as U+FFFD.
void AppendUtf8(std::string& out, char32_t c) {
    // Chooses 1 to 4 bytes by the code-point range; for example, U+00E9 gives 0xC3 then 0xA9.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The text as a JSON string, encoded straight into the line: every cell of
// a large sheet passes here.
void AppendJsonString(std::string& out, const QString& text) {
    out += '"';
    const qsizetype n = text.size();
    // Reads the QString's UTF-16 storage directly, so no converted copy of the text is made per
    // cell.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c >= 0x80) {
            char32_t code = c;
            // A valid surrogate pair becomes one code point, and "++i" consumes its low half. A
            // high half without a following low half, or a low half on its own, becomes U+FFFD, so
            // the output stays valid UTF-8.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                code = QChar::surrogateToUcs4(c, units[++i]);
            } else if (QChar::isSurrogate(c)) {
                code = 0xFFFD;
            }
            AppendUtf8(out, code);
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                    out += escaped;
                } else {
                    out += char(c);
                }
        }
    }
    out += '"';
}

// An empty problem prints the usage alone.
int UsageError(const QString& problem) {
    QTextStream err(stderr);
    if (!problem.isEmpty()) err << problem << '\n';
    err << kCellsUsage;
    return kExitNothingRan;
}

struct RowRange {
    // With no --rows, output starts at the sheet's first data row.
    int first = sheet::kFirstDataRow;
    int last = -1;  // -1: the last row that holds a value
};

// "FIRST-LAST", "FIRST-" or "FIRST".
bool ParseRange(const QString& text, RowRange& range) {
    // At most 7 digits per number, so toInt cannot overflow. "5" gives 5-5, "5-9" gives 5-9, and
    // "5-" leaves last as it already was, by default -1.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,7})(-(\\d{1,7})?)?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return false;
    range.first = match.captured(1).toInt();
    if (match.captured(2).isEmpty())
        range.last = range.first;
    else if (!match.captured(3).isEmpty())
        range.last = match.captured(3).toInt();
    // Row 0 is refused. LAST below FIRST passes and simply prints no rows.
    return range.first >= 1;
}

}  // namespace

int Cells(const QStringList& args) {
    // The option has no description because it is only parsed; the value name makes it take a
    // value.
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QString(),
                                        QStringLiteral("ПЕРВАЯ-ПОСЛЕДНЯЯ"));
    QCommandLineParser parser;
    // Any other fault is reported by its argument without "=value", for example "--foo" for
    // "--foo=1".
    if (const std::optional<ArgumentFault> fault = ParseArguments(parser, {rowsOption}, args)) {
        // --rows with nothing after it is a range left empty.
        if (fault->kind == ArgumentFault::Kind::MissingValue)
            return UsageError(QStringLiteral("Неверный диапазон строк «»."));
        return UsageError(QStringLiteral("Лишний параметр «%1».").arg(fault->argument));
    }
    RowRange range;
    // Each repeated --rows value is applied in turn to the same range; the first invalid one ends
    // the command.
    for (const QString& value : parser.values(rowsOption)) {
        if (!ParseRange(value, range))
            return UsageError(QStringLiteral("Неверный диапазон строк «%1».").arg(value));
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) return UsageError(QStringLiteral("Лишний параметр «%1».").arg(files[1]));
    // value(0) is empty when no file was given, which the next check catches.
    const QString path = files.value(0);
    if (path.isEmpty()) return UsageError(QStringLiteral("Не указан файл книги."));

    std::unique_ptr<sheet::Workbook> workbook;
    try {
        // An open failure has printed no rows yet, hence the nothing-ran code.
        workbook = sheet::OpenWorkbook(path);
    } catch (const AppError& e) {
        QTextStream(stderr) << e.message() << '\n';
        return kExitNothingRan;
    }

    try {
        // Without a last row given, rows are printed until the data ends, in
        // one forward pass over the sheet.
        std::string line;
        // An explicit last row bounds the loop. Otherwise endsBefore is asked before each row,
        // which stops at the end of the data.
        for (int row = range.first;
             range.last >= 0 ? row <= range.last : !workbook->endsBefore(row); ++row) {
            line = "{\"row\": " + std::to_string(row) + ", \"cells\": [";
            for (int column = 1; column <= sheet::kColumnCount; ++column) {
                if (column > 1) line += ", ";
                // A CellValueError spoils only its own cell, which becomes null. Other AppErrors
                // leave the row loop and reach the outer catch.
                try {
                    const sheet::ColumnCell cell = sheet::ReadColumnCell(*workbook, row, column);
                    if (cell.uncalculated)
                        line += "{\"formula\": null}";
                    else
                        AppendJsonString(line, cell.text);
                } catch (const CellValueError&) {
                    line += "null";
                }
            }
            line += "]}\n";
            // Each finished row is written at once as raw UTF-8 bytes, so output streams while the
            // sheet is read.
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        std::fflush(stdout);
    } catch (const AppError& e) {
        // Rows already printed are flushed before the error message and exit code.
        std::fflush(stdout);
        QTextStream(stderr) << e.message() << '\n';
        return kExitRunError;
    }
    return kExitOk;
}

}  // namespace cli
