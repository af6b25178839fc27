/*
 * Keeps remarks as raw entries and builds their text only on demand. text() puts the column
 * caption into the message and, for a duplicate, adds the earlier row. line() puts the row number
 * before that text, and lines() does this for every entry in the order they were added.
 */
#include "import/remark_list.h"

#include "import/remarks.h"
#include "sheet/columns.h"

namespace import {

void RemarkList::add(int row, int column, const char* message, int earlierRow) {
    entries_.push_back({message, row, earlierRow, column});
}

void RemarkList::truncate(qsizetype count) {
    // A negative count, or one not below the size, leaves the list as it is.
    if (count >= 0 && count < size()) entries_.resize(std::size_t(count));
}

RemarkPlace RemarkList::place(qsizetype i) const {
    const Entry& e = entries_[std::size_t(i)];
    return {e.row, e.column};
}

QString RemarkList::text(qsizetype i) const {
    const Entry& e = entries_[std::size_t(i)];
    QString text = QString::fromUtf8(e.message);
    text.replace(QStringLiteral("%s"), sheet::ColumnCaption(e.column));
    // For example, earlierRow 12 adds " (тот же паспорт, что в строке 12)" after the message.
    if (e.earlierRow > 0) {
        text += QStringLiteral(" (") +
                QString::fromUtf8(remark::SamePassportAsRow).arg(e.earlierRow) + u')';
    }
    return text;
}

QString RemarkList::line(qsizetype i) const {
    return QString::number(entries_[std::size_t(i)].row) + u' ' + text(i);
}

QStringList RemarkList::lines() const {
    QStringList lines;
    lines.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) lines.append(line(i));
    return lines;
}

}  // namespace import
