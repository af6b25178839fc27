#include "db/reference_book.h"

#include "db/query.h"

namespace db {

QString FoldedCase(const QString& text) {
    return text.toCaseFolded();
}

void ReferenceBook::load(Query& query) {
    const QString keyColumn = Name(lookup_.keyColumn);
    const QString nameColumn = Name(lookup_.nameColumn);
    const QString keptColumn = lookup_.keptColumn ? Name(lookup_.keptColumn) : QString();
    query.open(Name(lookup_.selectAll));
    for (; !query.eof(); query.next()) {
        const QVariant name = query.value(nameColumn);
        const int key = query.asInteger(keyColumn);
        largestKey_ = std::max(largestKey_, key);
        if (!name.isValid()) continue;
        BookEntry entry{key, keptColumn.isEmpty() ? QVariant() : query.value(keptColumn)};
        // Names that differ only in letter case may already be there: the
        // first one read answers, as the host's own search would.
        const QString folded = FoldedCase(name.toString());
        if (!entries_.contains(folded)) entries_.insert(folded, entry);
    }
    query.close();
    // What this run added and kept is in the table now.
    pending_.clear();
    loaded_ = true;
}

std::optional<BookEntry> ReferenceBook::find(Query& query, const QString& name) {
    if (!loaded_) load(query);
    const QString folded = FoldedCase(name);
    // An entry added earlier in the same row is found again.
    for (const auto& [pendingName, entry] : pending_) {
        if (pendingName == folded) return entry;
    }
    const auto it = entries_.constFind(folded);
    if (it == entries_.constEnd()) return std::nullopt;
    return *it;
}

int ReferenceBook::nextKey(Query& query) {
    const int key = NextKey(query, lookup_.maxStatement);
    int known = largestKey_;
    for (const auto& [name, entry] : pending_) known = std::max(known, entry.key);
    if (key - 1 > known) {
        // Another program added entries: read the book again, keeping this
        // row's own additions (they are in the table too, uncommitted).
        const auto rowAdditions = pending_;
        entries_.clear();
        largestKey_ = 0;
        load(query);
        pending_ = rowAdditions;
        // The entries read hold this row's additions: undone, the book is
        // read afresh.
        readWithinRow_ = true;
    }
    return key;
}

LookupResult ReferenceBook::lookupOrAdd(
    Query& query, const QString& name, const std::function<void(Query& newRow, int newKey)>& fill) {
    if (const std::optional<BookEntry> entry = find(query, name))
        return {entry->key, false, entry->kept};
    const int key = nextKey(query);
    // The book read again may hold the name now.
    if (const std::optional<BookEntry> entry = find(query, name))
        return {entry->key, false, entry->kept};
    const QString keyColumn = Name(lookup_.keyColumn);
    query.open(Name(lookup_.selectAll));
    query.append();
    query.set(keyColumn, key);
    if (fill) fill(query, key);
    query.post();
    BookEntry entry{key, lookup_.keptColumn ? query.value(Name(lookup_.keptColumn)) : QVariant()};
    query.close();
    added(name, entry);
    return {key, true, entry.kept};
}

void ReferenceBook::added(const QString& name, const BookEntry& entry) {
    pending_.emplace_back(FoldedCase(name), entry);
}

void ReferenceBook::commit() {
    for (auto& [name, entry] : pending_) {
        largestKey_ = std::max(largestKey_, entry.key);
        if (!entries_.contains(name)) entries_.insert(name, entry);
    }
    pending_.clear();
    readWithinRow_ = false;
}

void ReferenceBook::rollback() {
    pending_.clear();
    if (readWithinRow_) {
        entries_.clear();
        largestKey_ = 0;
        loaded_ = false;
    }
    readWithinRow_ = false;
}

}  // namespace db
