/*
 * Writes one row's person card into PERSON through the context's work query. The query is opened
 * either on the existing card for editing or on a new record to append, and its fields are filled
 * from the row's cells through the cell readers. Then the record is posted and the query closed.
 * Most columns are written only when IsLoaded says the column is loaded. The names, sex, passport
 * series and number, confirmation date, and the fixed organisation and employment values are set
 * on every card. Appointment links are set only for a positive appointment id.
 */
#include <QDate>

#include "db/query.h"
#include "db/statements.h"
#include "import/cell_readers.h"
#include "import/code_lists.h"
#include "import/row_context.h"
#include "import/writers.h"

namespace import {

namespace {

namespace col = sheet::column;

using db::Name;

// Written unchanged into ORG_ID and IS_RAB of every card.
constexpr int kOrganisation = 1;
constexpr int kEmployed = 1;
// A post of this category makes the card use its study appointment links.
constexpr int kStudyPostCategory = 500;

// The codes written into MALE.
constexpr int kFemale = 0;
constexpr int kMale = 1;

// Female patronymics end in the Cyrillic letter А.
int DefaultSex(RowContext& ctx) {
    const QString patronymic = CellText(ctx, col::Patronymic);
    if (patronymic.isEmpty()) return kMale;
    return patronymic.right(1).toUpper() == QStringLiteral("А") ? kFemale : kMale;
}

// IS_WAR: an empty or non-numeric cell is 0 without remark; 0 and 1 stay;
// another number becomes 1 with a remark.
int ReadRegistered(RowContext& ctx) {
    // An empty or unparsable cell gives -1 and returns 0 before ReadSetCode can remark on it. A
    // cell holding -1 takes the same path.
    if (ToIntDef(CellText(ctx, col::Registered), -1) == -1) return 0;
    return ReadSetCode(ctx, col::Registered, CodeSet{0, 1}, false).toInt();
}

}  // namespace

void WritePerson(RowContext& ctx, int appointmentId) {
    db::Query& q = ctx.WorkQuery;
    // The work query is shared with the other writers, so it is closed before being reopened on
    // this statement.
    q.close();
    // The edit opens the card by PersonKey, not by KeepKey, so the caller must already have put
    // the kept card's key into PersonKey.
    if (ctx.KeepKey > 0) {
        q.open(db::WithKey(db::sql::SelectPersonById, ctx.PersonKey));
        q.edit();
    } else {
        // A new card: the plain select is opened only to append one record to it.
        q.open(Name(db::sql::SelectPerson));
        q.append();
    }

    // Fields are set in this order so that the row's remarks follow it.
    auto loaded = [&](ColumnNo c) { return IsLoaded(ctx, c); };
    // Every field is written by its column name through Name().
    auto set = [&](const char* column, const QVariant& value) { q.set(Name(column), value); };

    set(db::col::PersId, ctx.PersonKey);
    set(db::col::OrgId, kOrganisation);
    set(db::col::IsRab, kEmployed);
    if (loaded(col::MilitaryDocument)) {
        set(db::col::Document, ReadSetCode(ctx, col::MilitaryDocument, {0, 1, 2, 3}, true));
    }
    set(db::col::Fam, ReadText(ctx, col::Surname));
    set(db::col::Im, ReadText(ctx, col::FirstName));
    set(db::col::Otch, ReadText(ctx, col::Patronymic));
    set(db::col::Male, ReadListIndex(ctx, col::Sex, codes::kSex, DefaultSex(ctx)));
    if (loaded(col::Birthday)) set(db::col::Birthday, ReadDate(ctx, col::Birthday, true));
    if (loaded(col::Birthplace)) set(db::col::Birthplace, ReadText(ctx, col::Birthplace));
    // The list index is stored one higher, with default 0. For example, the first entry (index 0),
    // or an unmatched value, is stored as NatId 1.
    if (loaded(col::Citizenship)) {
        set(db::col::NatId, 1 + ReadListIndex(ctx, col::Citizenship, codes::kCitizenship, 0));
    }
    if (loaded(col::Inn)) set(db::col::Inn, ReadText(ctx, col::Inn));
    if (loaded(col::InsuranceNumber))
        set(db::col::InsuranceNumber, ReadText(ctx, col::InsuranceNumber));
    set(db::col::PspSer, ReadText(ctx, col::PassportSeries));
    set(db::col::PspNum, ReadText(ctx, col::PassportNumber));
    if (loaded(col::PassportPlace)) set(db::col::PspPlace, ReadText(ctx, col::PassportPlace));
    if (loaded(col::PassportDate)) set(db::col::PspDate, ReadDate(ctx, col::PassportDate, true));
    // The default here is -1, so an unmatched value stores EdId 0, while the first list entry
    // stores 1.
    if (loaded(col::EducationLevel)) {
        set(db::col::EdId, 1 + ReadListIndex(ctx, col::EducationLevel, codes::kEducationLevel, -1));
    }
    if (loaded(col::TabNumber)) set(db::col::TabNumb, ReadText(ctx, col::TabNumber));
    // A military rank outside 1 to 37 is replaced by ReadSetCode.
    if (loaded(col::MilitaryRank)) {
        set(db::col::WrngId, ReadSetCode(ctx, col::MilitaryRank, CodeSet::Range(1, 37), true));
    }
    if (loaded(col::MilitaryStaff)) {
        set(db::col::WsostId,
            ReadSetCode(ctx, col::MilitaryStaff, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}, true));
    }
    if (loaded(col::Vus)) set(db::col::Vus, ReadText(ctx, col::Vus));
    if (loaded(col::ReserveCategory)) {
        set(db::col::CatZap, ReadSetCode(ctx, col::ReserveCategory, {1, 2}, true));
    }
    if (loaded(col::FamilyStatus)) {
        set(db::col::FstId, ReadSetCode(ctx, col::FamilyStatus, CodeSet::Range(1, 7), false));
    }
    if (loaded(col::FitnessCategory)) set(db::col::Wcat, ReadText(ctx, col::FitnessCategory));
    if (loaded(col::Registered)) set(db::col::IsWar, ReadRegistered(ctx));
    if (loaded(col::MobilisationOrder)) {
        set(db::col::Wuchet1, ReadText(ctx, col::MobilisationOrder));
    }
    if (loaded(col::Commissariat)) {
        set(db::col::PersOvkId, ReadCommissariat(ctx, col::Commissariat));
    }
    if (loaded(col::RegistrationDate)) {
        set(db::col::WDbeg, ReadDate(ctx, col::RegistrationDate, true));
    }
    if (loaded(col::PersonalCardNumber)) {
        set(db::col::NumbT2, ReadSetCode(ctx, col::PersonalCardNumber, CodeSet{}, true));
    }
    if (loaded(col::DismissalDate)) set(db::col::OutDate, ReadDate(ctx, col::DismissalDate, true));
    if (loaded(col::DismissalOrderNumber)) {
        set(db::col::OutOrdNumb, ReadText(ctx, col::DismissalOrderNumber));
    }
    if (loaded(col::DismissalOrderDate)) {
        set(db::col::OutOrdDate, ReadDate(ctx, col::DismissalOrderDate, true));
    }
    set(db::col::ConfDate, QDate::currentDate());
    // Without a positive appointment id, none of the four appointment columns is touched, so an
    // edited card keeps its old links.
    if (appointmentId > 0) {
        set(db::col::AppLastAll, appointmentId);
        // A post of category 500 writes the study pair of first and last links; any other category
        // writes the ordinary pair. AppLastAll is set in both cases.
        const bool study = ctx.PostCategory == kStudyPostCategory;
        set(study ? db::col::AppFirstStudy : db::col::AppFirst, appointmentId);
        set(study ? db::col::AppLastStudy : db::col::AppLast, appointmentId);
    }
    q.post();
    // Closing stores the deferred insert. With queued inserts it goes out with the row's next
    // statement.
    q.close();
}

}  // namespace import
