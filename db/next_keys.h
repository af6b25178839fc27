#pragma once

// The maximum-plus-one keys of the tables a run appends to, kept in memory
// while the run holds the write lock. The maximum is read once per
// transaction and then advanced by the keys the run takes itself, so each
// key given is the one "SELECT MAX(...) + 1" would give, without the
// statement.

#include <map>
#include <string>

namespace db {

class Query;

class NextKeys {
public:
    // The key a new row of the statement's table takes: the table's maximum
    // plus one. Runs the SELECT MAX statement on the query only when this
    // transaction has not read it yet; leaves the query closed.
    int next(Query& query, const char* maxStatement);
    // A key the run stored in that table.
    void taken(const char* maxStatement, int key);
    // Forgets every maximum: a new transaction (another program may have
    // written in between), a row undone, rows deleted.
    void forget() { largest_.clear(); }

private:
    std::map<std::string, int, std::less<>> largest_;
};

}  // namespace db
