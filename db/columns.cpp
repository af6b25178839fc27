#include "db/columns.h"

namespace db {

int Columns::indexOf(const QString& name) const {
    if (const auto it = found_.find(name); it != found_.end()) return it->second;
    int index = -1;
    for (int i = 0; i < count(); ++i) {
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    // Callers ask for a handful of spellings; a misspelt name asked for in a
    // loop must not grow the table without end.
    if (found_.size() < size_t(4 * count() + 16)) found_.emplace(name, index);
    return index;
}

}  // namespace db
