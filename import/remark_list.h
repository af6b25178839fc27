#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace import {

// The cell a remark is about; column 0 for a remark about the whole row.
struct RemarkPlace {
    int row = 0;
    int column = 0;
};

// The run's remarks in the order they arose, held compactly: each is its
// place, its message from the fixed catalogue (import/remarks.h) and, for a
// duplicate passport met earlier in the file, that row. A remark's text is
// made only when asked for, so a long run holds a few bytes per remark.
class RemarkList {
public:
    // `message` must be one of the catalogue's; "%s" in it stands for the
    // column's caption.
    void add(int row, int column, const char* message, int earlierRow = 0);

    qsizetype size() const { return qsizetype(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    // Forgets the remarks from `count` on (a row undone).
    void truncate(qsizetype count);

    RemarkPlace place(qsizetype i) const;
    // The message with the caption put in, without the row number.
    QString text(qsizetype i) const;
    // The report's line: "<row> <text>".
    QString line(qsizetype i) const;
    QStringList lines() const;

private:
    struct Entry {
        const char* message;
        int row;
        int earlierRow;
        int column;
    };
    std::vector<Entry> entries_;
};

}  // namespace import
