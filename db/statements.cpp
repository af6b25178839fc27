/*
 * Builds statement texts by splicing quoted text or a decimal key onto a prefix, and derives a new
 * key by the maximum-plus-one rule. It also maps a table name to its key column and says whether
 * the database generates that key, using one static table. Names are matched ignoring letter case,
 * so "users" finds USERS. A table not listed, such as Langs or Family, gives an empty column and
 * no generated key.
 */
#include "db/statements.h"

#include "db/query.h"

namespace db {

QString QuotedText(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (const QChar c : text) {
        // Each quote is written twice, so O'Neil becomes 'O''Neil'.
        if (c == u'\'') out += u'\'';
        out += c;
    }
    out += u'\'';
    return out;
}

QString WithKey(const char* statementPrefix, int key) {
    return QString::fromUtf8(statementPrefix) + QString::number(key);
}

int NextKey(Query& query, const char* maxStatement) {
    query.open(QString::fromUtf8(maxStatement));
    const int maximum = query.fieldInteger(0);
    query.close();
    return maximum + 1;
}

namespace {

struct TableKey {
    const char* table;
    const char* key;
    bool generated;
};

constexpr TableKey kTableKeys[] = {
    {table::Users, col::Login, false},       {table::Kovk, col::OvkId, false},
    {table::Person, col::PersId, false},     {table::Addr, col::AddrId, false},
    {table::Phones, col::PhId, false},       {table::Educ, col::EdqId, false},
    {table::Appointment, col::AppId, true},  {table::Institutions, col::UzId, false},
    {table::KObrDoc, col::KObrDocId, false}, {table::KKval, col::KKvalId, false},
    {table::KNapr, col::KNaprId, false},     {table::KOkpdtr, col::KOkpdtrId, false},
    {table::KPost, col::PostId, false},      {table::KDepart, col::DepId, false},
    {table::Event, col::EventId, true},      {table::EventDetail, col::EventDetailId, true},
};

// A linear search; the first entry that matches wins, and an unknown name gives nullptr.
const TableKey* FindTable(const QString& table) {
    for (const TableKey& t : kTableKeys) {
        if (table.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0) return &t;
    }
    return nullptr;
}

}  // namespace

QString KeyColumnOf(const QString& table) {
    const TableKey* t = FindTable(table);
    return t ? QString::fromUtf8(t->key) : QString();
}

bool HasGeneratedKey(const QString& table) {
    const TableKey* t = FindTable(table);
    return t && t->generated;
}

}  // namespace db
