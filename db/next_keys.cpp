#include "db/next_keys.h"

#include <algorithm>

#include "db/statements.h"

namespace db {

int NextKeys::next(Query& query, const char* maxStatement) {
    const auto it = largest_.find(std::string_view(maxStatement));
    if (it != largest_.end()) return it->second + 1;
    const int key = NextKey(query, maxStatement);
    largest_.emplace(maxStatement, key - 1);
    return key;
}

void NextKeys::taken(const char* maxStatement, int key) {
    const auto it = largest_.find(std::string_view(maxStatement));
    // Unknown: the next call reads the table, which holds the key already.
    if (it != largest_.end()) it->second = std::max(it->second, key);
}

}  // namespace db
