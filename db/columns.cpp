#include "db/columns.h"

namespace db {

int Columns::indexOf(const QString& name) const {
    const auto it = found_.constFind(name);
    if (it != found_.cend()) return *it;
    int index = -1;
    for (int i = 0; i < count(); ++i) {
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    // Callers ask for a handful of spellings; a misspelt name asked for in a
    // loop must not grow the table without end.
    if (found_.size() < 4 * count() + 16) found_.insert(name, index);
    return index;
}

}  // namespace db
