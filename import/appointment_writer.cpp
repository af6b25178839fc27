#include <optional>

#include "db/query.h"
#include "db/statements.h"
#include "import/cell_readers.h"
#include "import/code_lists.h"
#include "import/remarks.h"
#include "import/row_context.h"
#include "import/writers.h"

namespace import {

namespace {

namespace col = sheet::column;

using db::Name;

// Posts added by the import are of the ordinary category.
constexpr int kAddedPostCategory = 200;

// The occupation code of column 37, added when missing; none when the column
// is not loaded or its cell is empty.
std::optional<int> FindOccupation(RowContext& ctx, const QString& postName) {
    if (!IsLoaded(ctx, col::OkpdtrCode)) return std::nullopt;
    const QString code = CellText(ctx, col::OkpdtrCode);
    if (code.isEmpty()) return std::nullopt;
    // The name is taken whether or not its column is loaded.
    QString name = CellText(ctx, col::OkpdtrName);
    if (name.isEmpty()) name = postName;
    db::Query query(ctx.connection, db::Query::Params::Off);
    return ctx.Occupations
        .lookupOrAdd(query, code,
                     [&](db::Query& row, int) {
                         row.set(Name(db::col::KOkpdtrCode), code);
                         row.set(Name(db::col::KOkpdtrName), name);
                     })
        .key;
}

// The post of the row, added when missing, with its category in
// PostCategory. None when the post or the department short name is empty.
std::optional<int> FindPost(RowContext& ctx) {
    const QString post = CellText(ctx, col::Post);
    const QString department = post.isEmpty() ? QString() : CellText(ctx, col::DepartmentShort);
    if (post.isEmpty() || department.isEmpty()) {
        if (post.isEmpty()) {
            for (ColumnNo c :
                 {col::DepartmentFull, col::DepartmentShort, col::WorkKind, col::WorkCharacter}) {
                if (!CellText(ctx, c).isEmpty()) {
                    AddRemark(ctx, remark::EmptyKeyOfGroup, col::Post);
                    break;
                }
            }
        }
        return std::nullopt;
    }

    const std::optional<int> occupation = FindOccupation(ctx, post);

    db::Query query(ctx.connection, db::Query::Params::Off);
    // Looked up as it will be stored, so a long name is found again.
    const db::LookupResult found =
        ctx.Posts.lookupOrAdd(query, CutToColumn(post, col::Post), [&](db::Query& row, int key) {
            row.set(Name(db::col::KPostNum), key);
            const QVariant name = ReadText(ctx, col::Post);
            row.set(Name(db::col::PostName), name);
            row.set(Name(db::col::OkpdtrName), name);
            row.set(Name(db::col::CProfId), kAddedPostCategory);
            if (occupation) row.set(Name(db::col::KPostOkpdtr), *occupation);
        });
    if (found.added) ctx.countOnCommit(&CardCounters::postsAdded);
    ctx.PostCategory = found.kept.toInt();
    return found.key;
}

// The department of the row's short name, added when missing.
int FindDepartment(RowContext& ctx) {
    const QString shortName = CellText(ctx, col::DepartmentShort);
    db::Query query(ctx.connection, db::Query::Params::Off);
    const db::LookupResult found = ctx.Departments.lookupOrAdd(
        query, CutToColumn(shortName, col::DepartmentShort), [&](db::Query& row, int key) {
            row.set(Name(db::col::KDepartNum), key);
            row.set(Name(db::col::DepName), ReadText(ctx, col::DepartmentShort));
            if (IsLoaded(ctx, col::DepartmentFull)) {
                row.set(Name(db::col::DepFullName), ReadText(ctx, col::DepartmentFull));
            }
        });
    if (found.added) ctx.countOnCommit(&CardCounters::departmentsAdded);
    return found.key;
}

}  // namespace

int WriteAppointment(RowContext& ctx) {
    if (!IsLoaded(ctx, col::Post) || !IsLoaded(ctx, col::DepartmentShort)) return -1;
    const std::optional<int> post = FindPost(ctx);
    if (!post) return -1;
    const int department = FindDepartment(ctx);

    db::Query& q = ctx.WorkQuery;
    q.close();
    q.open(Name(db::sql::SelectAppointment));
    q.append();
    q.set(Name(db::col::PostId), *post);
    q.set(Name(db::col::DepId), department);
    q.set(Name(db::col::AppPersId), ctx.PersonKey);
    if (IsLoaded(ctx, col::WorkKind)) {
        q.set(Name(db::col::WtpId), 1 + ReadListIndex(ctx, col::WorkKind, codes::kWorkKind, 0));
    }
    if (IsLoaded(ctx, col::WorkCharacter)) {
        q.set(Name(db::col::WchId),
              1 + ReadListIndex(ctx, col::WorkCharacter, codes::kWorkCharacter, 0));
    }
    // NULL when the date column is not loaded.
    QVariant inDate;
    if (IsLoaded(ctx, col::AppointmentDate)) {
        inDate = ReadDate(ctx, col::AppointmentDate, false);
        q.set(Name(db::col::InDate), inDate);
    }
    if (IsLoaded(ctx, col::AppointmentGround)) {
        q.set(Name(db::col::InOrdNumb), ReadText(ctx, col::AppointmentGround));
    }
    if (IsLoaded(ctx, col::AppointmentGroundDate)) {
        const QVariant groundDate = ReadDate(ctx, col::AppointmentGroundDate, true);
        // No date of the ground: the appointment's own date stands in.
        q.set(Name(db::col::InOrdDate), groundDate.isValid() ? groundDate : inDate);
    }
    q.post();
    const int id = q.asInteger(Name(db::col::AppId));
    q.close();
    return id;
}

}  // namespace import
