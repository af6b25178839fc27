#include <optional>

#include "db/query.h"
#include "db/statements.h"
#include "import/cell_readers.h"
#include "import/remarks.h"
#include "import/row_context.h"
#include "import/writers.h"

namespace import {

namespace {

namespace col = sheet::column;

using db::Name;

// A reference book extended by an insert statement with a named parameter
// (KKval, KNapr).
struct NamedBook {
    const char* insert;
};
constexpr NamedBook kQualifications = {db::sql::InsertKKval};
constexpr NamedBook kSpecialities = {db::sql::InsertKNapr};

// The document-kind cell when it is empty: no lookup.
constexpr int kDefaultDocumentKind = 1;
constexpr int kEducTypeFirst = 1;
constexpr int kEducTypeSecond = 2;

// The institution named in column c (21 or 28), added to KUZ when missing.
// None when the cell is empty; then a filled companion cell (document kind,
// diploma series and number, date) gives a remark.
std::optional<int> FindInstitution(RowContext& ctx, ColumnNo c) {
    const QString text = CellText(ctx, c);
    if (!text.isEmpty()) {
        db::Query query(ctx.connection, db::Query::Params::Off);
        // Looked up as it will be stored, so a long name is found again.
        const db::LookupResult found = ctx.Institutions.lookupOrAdd(
            query, CutToColumn(text, c),
            [&](db::Query& row, int) { row.set(Name(db::col::UzName), ReadText(ctx, c)); });
        if (found.added) ctx.countOnCommit(&CardCounters::institutionsAdded);
        return found.key;
    }
    for (ColumnNo k = c + 1; k <= c + 4; ++k) {
        if (!CellText(ctx, k).isEmpty()) {
            AddRemark(ctx, remark::EmptyKeyOfGroup, c);
            break;
        }
    }
    return std::nullopt;
}

int FindDocumentKind(RowContext& ctx, ColumnNo c) {
    const QString text = CellText(ctx, c);
    if (text.isEmpty()) return kDefaultDocumentKind;
    db::Query query(ctx.connection, db::Query::Params::Off);
    return ctx.DocumentKinds
        .lookupOrAdd(query, text,
                     [&](db::Query& row, int) { row.set(Name(db::col::KObrDocName), text); })
        .key;
}

int FindNamed(RowContext& ctx, db::ReferenceBook& book, const NamedBook& insert,
              const QString& name) {
    db::Query& q = ctx.LookupQuery;
    q.close();
    if (const std::optional<db::BookEntry> entry = book.find(q, name)) return entry->key;
    const int key = book.nextKey(q);
    if (const std::optional<db::BookEntry> entry = book.find(q, name)) return entry->key;
    q.setSql(db::WithKey(insert.insert, key) + Name(db::sql::InsertNameTail));
    q.setParam(Name(db::sql::ParamNameInsert), name);
    q.exec();
    q.close();
    book.added(name, {key, {}});
    return key;
}

int FindQualification(RowContext& ctx, const QString& q) {
    return FindNamed(ctx, ctx.Qualifications, kQualifications, q);
}
int FindSpeciality(RowContext& ctx, const QString& s) {
    return FindNamed(ctx, ctx.Specialities, kSpecialities, s);
}

// Appends one EDUC record from the columns of institution column c.
void WriteRecord(RowContext& ctx, ColumnNo c, int institution, int type) {
    db::Query& q = ctx.WorkQuery;
    const ColumnNo documentKind = c + 1;
    const ColumnNo diplomaSeries = c + 2;
    const ColumnNo diplomaNumber = c + 3;
    const ColumnNo graduation = c + 4;
    const ColumnNo qualification = c + 5;
    const ColumnNo speciality = c + 6;

    q.append();
    q.set(Name(db::col::EdqId), ctx.NextKey);
    ctx.Keys.taken(db::sql::MaxEduc, ctx.NextKey);
    q.set(Name(db::col::PersId), ctx.PersonKey);
    q.set(Name(db::col::UzId), institution);
    if (IsLoaded(ctx, diplomaNumber)) q.set(Name(db::col::Diplom), ReadText(ctx, diplomaNumber));
    if (IsLoaded(ctx, diplomaSeries)) {
        q.set(Name(db::col::DiplomSer), ReadText(ctx, diplomaSeries));
    }
    if (IsLoaded(ctx, documentKind)) {
        q.set(Name(db::col::ObrDocId), FindDocumentKind(ctx, documentKind));
    }
    // Stored as text, empty text (not NULL) when empty or rejected.
    if (IsLoaded(ctx, graduation)) {
        const QString endDate = ReadDateOrYear(ctx, graduation);
        q.set(Name(db::col::EndDate), endDate.isEmpty() ? QStringLiteral("") : endDate);
    }
    if (IsLoaded(ctx, qualification)) {
        const QVariant kval = ReadText(ctx, qualification);
        q.set(Name(db::col::Kval), kval);
        // The reference book gets the text as stored, already cut.
        if (!kval.toString().isEmpty()) {
            q.set(Name(db::col::KvalId), FindQualification(ctx, kval.toString()));
        }
    }
    if (IsLoaded(ctx, speciality)) {
        const QVariant napr = ReadText(ctx, speciality);
        q.set(Name(db::col::Napr), napr);
        if (!napr.toString().isEmpty()) {
            q.set(Name(db::col::NaprId), FindSpeciality(ctx, napr.toString()));
        }
    }
    q.set(Name(db::col::EducType), type);
    q.post();
    ++ctx.NextKey;
}

}  // namespace

void WriteEducation(RowContext& ctx) {
    db::Query& q = ctx.WorkQuery;
    constexpr ColumnNo first = col::Institution1;
    constexpr ColumnNo second = col::Institution2;

    // With keep-data, a record type the row names an institution for
    // replaces the card's old records of that type; each institution is
    // looked up once per row.
    std::optional<std::optional<int>> firstInstitution;
    std::optional<std::optional<int>> secondInstitution;
    if (ctx.host.keepData()) {
        if (IsLoaded(ctx, first)) {
            firstInstitution = FindInstitution(ctx, first);
            if (*firstInstitution) {
                q.close();
                q.exec(db::WithKey(db::sql::DeleteEducType1, ctx.PersonKey));
            }
        }
        if (IsLoaded(ctx, second)) {
            secondInstitution = FindInstitution(ctx, second);
            if (*secondInstitution) {
                q.close();
                q.exec(db::WithKey(db::sql::DeleteEducType2, ctx.PersonKey));
            }
        }
    }

    ctx.NextKey = ctx.Keys.next(q, db::sql::MaxEduc);
    q.open(Name(db::sql::SelectEduc));
    if (IsLoaded(ctx, first)) {
        if (!firstInstitution) firstInstitution = FindInstitution(ctx, first);
        if (*firstInstitution) WriteRecord(ctx, first, **firstInstitution, kEducTypeFirst);
    }
    if (IsLoaded(ctx, second)) {
        if (!secondInstitution) secondInstitution = FindInstitution(ctx, second);
        if (*secondInstitution) WriteRecord(ctx, second, **secondInstitution, kEducTypeSecond);
    }
    q.close();
}

}  // namespace import
