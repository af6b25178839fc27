#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace db {

// The column names of a row set, found by name without regard to letter
// case. A name once asked for is remembered, so the columns of a table the
// import writes row after row are found by one hash lookup.
class Columns {
public:
    Columns() = default;
    explicit Columns(QStringList names) : names_(std::move(names)) {}

    int count() const { return int(names_.size()); }
    const QString& name(int i) const { return names_[i]; }
    const QStringList& names() const { return names_; }

    // -1 when there is no such column.
    int indexOf(const QString& name) const;

private:
    QStringList names_;
    mutable QHash<QString, int> found_;
};

}  // namespace db
