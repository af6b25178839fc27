#pragma once

#include <QString>
#include <QStringList>
#include <cstring>
#include <unordered_map>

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
    // The spellings asked for are a handful of short names looked up for
    // every value set: a plain byte hash and an exact comparison cost a
    // fraction of Qt's string hash.
    struct ShortHash {
        size_t operator()(const QString& s) const noexcept {
            size_t h = 14695981039346656037ull;
            for (const QChar c : s) h = (h ^ c.unicode()) * 1099511628211ull;
            return h;
        }
    };
    struct Same {
        bool operator()(const QString& a, const QString& b) const noexcept {
            return a.size() == b.size() &&
                   std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0;
        }
    };
    QStringList names_;
    mutable std::unordered_map<QString, int, ShortHash, Same> found_;
};

}  // namespace db
