#pragma once

// A reference book (institutions, posts, departments...) as the import sees
// it: its names read once per run into memory and compared without regard to
// letter case in any alphabet, the way the host program compares them. The
// engines compare differently (SQLite folds Latin letters only, PostgreSQL
// none), so the comparison is made here, alike on every engine, and no index
// or function of our own is needed in the database.

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "db/statements.h"

namespace db {

class Query;

struct BookEntry {
    int key = 0;
    // The book's kept column of the entry (KPOST.CProf_ID), when it has one.
    QVariant kept;
};

class ReferenceBook {
public:
    explicit ReferenceBook(const LookupOrAdd& lookup) : lookup_(lookup) {}

    // The entry of a name, letter case ignored. Reads the book on first use.
    std::optional<BookEntry> find(Query& query, const QString& name);

    // Looks the name up and, when the book lacks it, appends it through the
    // book's "SELECT * FROM <table>" row set: fill() sets the columns other
    // than the key. The text stored is the caller's own; only the comparison
    // folds letter case. Leaves the query closed.
    LookupResult lookupOrAdd(Query& query, const QString& name,
                             const std::function<void(Query& newRow, int newKey)>& fill);

    // The key a new entry takes (maximum plus one). When the maximum shows
    // that another program added entries since the book was read, they are
    // read too, so a following find() sees them.
    int nextKey(Query& query);
    // An entry the current row added; it counts once the row is committed.
    void added(const QString& name, const BookEntry& entry);

    // The row's additions stay (commit) or go (rollback).
    void commit();
    void rollback();

private:
    void load(Query& query);

    LookupOrAdd lookup_;
    bool loaded_ = false;
    bool readWithinRow_ = false;
    int largestKey_ = 0;
    QHash<QString, BookEntry> entries_;  // by folded name
    std::vector<std::pair<QString, BookEntry>> pending_;
};

// Text as the comparisons see it: letter case folded in every alphabet.
QString FoldedCase(const QString& text);

}  // namespace db
