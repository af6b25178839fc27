/*
 * Reads the cells of the current sheet row into values for the database writers. Each value is
 * checked against its allowed form, and a remark is recorded for the row when a cell is cut,
 * outside its set or replaced. Every reader goes through CellText, which remarks an uncalculated
 * formula or removed characters at most once per column, marking the column in CellRemarked.
 * IsLoaded decides whether a column takes part at all, from the always-loaded columns and the
 * host's checked field list. Commissariat keys are read from the database on first use and kept in
 * the context.
 */
#include "import/cell_readers.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "db/query.h"
#include "db/statements.h"
#include "import/remarks.h"
#include "import/row_context.h"
#include "sheet/column_cell.h"
#include "support/text_cut.h"

namespace import {

namespace {

constexpr int kPostCodeMin = 100000;
constexpr int kPostCodeMax = 999999;
constexpr int kYearMin = 1900;
constexpr int kYearMax = 2050;
constexpr int kYearLength = 4;
constexpr int kDateLength = 10;

}  // namespace

CodeSet::CodeSet(std::initializer_list<int> codes) {
    for (int c : codes) {
        // Codes outside 0..255 are dropped without notice.
        if (c >= 0 && c <= 255) bits_.set(static_cast<size_t>(c));
    }
}

CodeSet CodeSet::Range(int first, int last) {
    CodeSet set;
    // Both ends are included; first greater than last gives an empty set.
    for (int c = first; c <= last; ++c) {
        if (c >= 0 && c <= 255) set.bits_.set(static_cast<size_t>(c));
    }
    return set;
}

int ToIntDef(const QString& text, int fallback) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text, blanks only, or a sign alone give the fallback.
    if (i == n) return fallback;
    // Accumulate as a negative number so that the minimum fits.
    long long value = 0;
    for (; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9') return fallback;
        value = value * 10 + (ch - u'0');
        // The magnitude may reach the int maximum plus one so that "-2147483648" fits; anything
        // longer stops here before it can overflow.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return fallback;
    }
    if (negative) value = -value;
    // A positive 2147483648 passed the loop and is rejected here.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
        return fallback;
    }
    return static_cast<int>(value);
}

QString CutToColumn(const QString& text, ColumnNo column) {
    const int kind = sheet::ColumnKind(column);
    // A positive column kind is the column's maximum length; other kinds leave the text whole.
    return kind > 0 ? CutText(text, kind) : text;
}

bool IsDateOrYear(const QString& text) {
    // Four characters are read as a bare year within 1900..2050: "1985" passes, "1850" does not.
    if (text.size() == kYearLength) {
        const int year = ToIntDef(text, -1);
        return year >= kYearMin && year <= kYearMax;
    }
    if (text.size() != kDateLength) return false;
    if (text[2] != u'.' || text[5] != u'.') return false;
    // A sentinel other than -1 is used because a part such as "-1" parses to -1. Parts that parse
    // still go through QDate::isValid, so "31.02.1990" fails.
    constexpr int kNot = std::numeric_limits<int>::min();
    const int day = ToIntDef(text.mid(0, 2), kNot);
    const int month = ToIntDef(text.mid(3, 2), kNot);
    const int year = ToIntDef(text.mid(6, 4), kNot);
    if (day == kNot || month == kNot || year == kNot) return false;
    return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}

QString CellText(RowContext& ctx, ColumnNo column) {
    sheet::ColumnCell cell = sheet::ReadColumnCell(ctx.workbook, ctx.rowNumber(), column);
    // The column range check keeps the CellRemarked bit index in bounds; columns outside it are
    // never remarked.
    if ((cell.uncalculated || cell.charactersRemoved) && column >= 1 &&
        column <= sheet::kColumnCount && !ctx.CellRemarked.test(std::size_t(column))) {
        ctx.CellRemarked.set(std::size_t(column));
        AddRemark(ctx, cell.uncalculated ? remark::FormulaNotCalculated : remark::CharactersRemoved,
                  column);
    }
    return std::move(cell.text);
}

void AddRemark(RowContext& ctx, const char* message, ColumnNo column, int earlierRow) {
    RemarkList& remarks = ctx.state.remarks;
    remarks.add(ctx.rowNumber(), column, message, earlierRow);
    // The host is given the text of the remark just added and the new total.
    ctx.host.remarkAdded(remarks.line(remarks.size() - 1), static_cast<int>(remarks.size()));
}

bool IsLoaded(const RowContext& ctx, ColumnNo column) {
    if (sheet::IsAlwaysLoaded(column)) return true;
    const std::optional<int> item = sheet::FieldListItem(column);
    return item && ctx.host.isItemChecked(*item);
}

QVariant ReadText(RowContext& ctx, ColumnNo column) {
    QString text = CellText(ctx, column);
    const int maxLength = sheet::ColumnKind(column);
    // Text longer than the column is cut to fit, with a remark.
    if (maxLength > 0 && text.size() > maxLength) {
        text = CutText(text, maxLength);
        AddRemark(ctx, remark::Truncated, column);
    }
    // Empty text reads as NULL.
    if (text.isEmpty()) return QVariant();
    return text;
}

QVariant ReadSetCode(RowContext& ctx, ColumnNo column, const CodeSet& allowed, bool nullIfInvalid) {
    const int n = ToIntDef(CellText(ctx, column), -1);
    if (allowed.contains(n)) return n;
    // An empty allowed set accepts any number; text that does not parse gives -1 and reads as
    // NULL.
    if (allowed.empty()) return n == -1 ? QVariant() : QVariant(n);
    if (nullIfInvalid) return QVariant();
    AddRemark(ctx, remark::NotInSet, column);
    // A code outside the set is replaced by 1, with a remark.
    return 1;
}

int ReadListIndex(RowContext& ctx, ColumnNo column, std::span<const char* const> words,
                  int defaultIndex) {
    const QString text = CellText(ctx, column);
    // A case-insensitive match gives the word's index. No match, including an empty cell, adds a
    // remark and gives defaultIndex.
    for (size_t i = 0; i < words.size(); ++i) {
        if (text.compare(QString::fromUtf8(words[i]), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    AddRemark(ctx, remark::NotInSet, column);
    return defaultIndex;
}

QVariant ReadDate(RowContext& ctx, ColumnNo column, bool nullIfInvalid) {
    const QString text = CellText(ctx, column);
    // An empty cell is NULL without a remark only when nullIfInvalid is set; otherwise it is
    // remarked and replaced by today's date.
    if (text.isEmpty() && nullIfInvalid) return QVariant();
    // The length check turns away a bare four-digit year, which IsDateOrYear would accept. The
    // parts are DD.MM.YYYY, so QDate gets them in the order year, month, day.
    if (text.size() == kDateLength && IsDateOrYear(text)) {
        return QDate(ToIntDef(text.mid(6, 4), 0), ToIntDef(text.mid(3, 2), 0),
                     ToIntDef(text.mid(0, 2), 0));
    }
    AddRemark(ctx, remark::NotInSet, column);
    if (nullIfInvalid) return QVariant();
    return QDate::currentDate();
}

QString ReadDateOrYear(RowContext& ctx, ColumnNo column) {
    QString text = CellText(ctx, column);
    // Empty text stays empty without a remark; invalid text is cleared and remarked.
    if (!text.isEmpty() && !IsDateOrYear(text)) {
        text.clear();
        AddRemark(ctx, remark::NotInSet, column);
    }
    return text;
}

QVariant ReadPostCode(RowContext& ctx, ColumnNo column) {
    const QString text = CellText(ctx, column);
    if (text.isEmpty()) return QVariant();
    // Text that does not parse gives 0, which falls outside 100000..999999 and is remarked.
    const int n = ToIntDef(text, 0);
    if (n >= kPostCodeMin && n <= kPostCodeMax) return n;
    AddRemark(ctx, remark::NotInSet, column);
    return QVariant();
}

int ReadCommissariat(RowContext& ctx, ColumnNo column) {
    const int v = ToIntDef(CellText(ctx, column), -1);
    // The list is read once per run: commissariats are the host's own
    // reference data, not written by imports.
    if (!ctx.Commissariats) {
        std::vector<int> keys;
        db::Query query(ctx.connection, db::Query::Params::Off);
        const QString key = db::Name(db::col::OvkId);
        for (query.open(db::Name(db::sql::SelectKovkIds)); !query.eof(); query.next()) {
            // Rows whose key is NULL are skipped.
            if (query.value(key).isValid()) keys.push_back(query.asInteger(key));
        }
        ctx.Commissariats = std::move(keys);
    }
    const std::vector<int>& keys = *ctx.Commissariats;
    if (std::find(keys.begin(), keys.end(), v) != keys.end()) return v;
    AddRemark(ctx, remark::NotInSet, column);
    // An unknown code is remarked and replaced by the first key in OVK_ID order, or by 0 when the
    // list is empty.
    return keys.empty() ? 0 : keys.front();
}

}  // namespace import
