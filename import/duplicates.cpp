#include "db/query.h"
#include "db/statements.h"
#include "import/cell_readers.h"
#include "import/remarks.h"
#include "import/row_context.h"
#include "import/writers.h"

namespace import {

namespace col = sheet::column;

QString SeriesPattern(const QString& series) {
    if (series.size() < 2) return series;
    // Wildcards go between characters, never between the halves of a
    // surrogate pair.
    QString pattern;
    for (qsizetype i = 0; i < series.size(); ++i) {
        if (i > 0 && !series[i].isLowSurrogate()) pattern += u'%';
        pattern += series[i];
    }
    return pattern;
}

bool AskOverwrite(RowContext& ctx, const QString& question) {
    switch (ctx.state.yesNoAll) {
        case YesNoAll::ynaYes:
            return true;
        case YesNoAll::ynaNo:
            return false;
        case YesNoAll::ynaAsk:
            break;
    }
    bool forAll = false;
    const bool answer = ctx.host.askOverwrite(question, forAll);
    if (forAll) ctx.state.yesNoAll = answer ? YesNoAll::ynaYes : YesNoAll::ynaNo;
    return answer;
}

bool CheckDuplicate(RowContext& ctx) {
    QString series = CutToColumn(CellText(ctx, col::PassportSeries), col::PassportSeries);
    series.remove(u' ');
    const QString number = CutToColumn(CellText(ctx, col::PassportNumber), col::PassportNumber);
    ctx.KeepKey = -1;

    // Both placeholders are filled in order with quoted text; the second is
    // looked for after the first value, which may itself hold "%s".
    QString sql = QString::fromUtf8(db::sql::SelectPersonByPassport);
    const QString quotedSeries = db::QuotedText(SeriesPattern(series));
    const qsizetype first = sql.indexOf(QStringLiteral("%s"));
    sql.replace(first, 2, quotedSeries);
    const qsizetype second = sql.indexOf(QStringLiteral("%s"), first + quotedSeries.size());
    sql.replace(second, 2, db::QuotedText(number));

    {
        db::Query query(ctx.connection, db::Query::Params::Off);
        query.open(sql);
        ctx.IsDuplicate = !query.isEmpty();
        if (!ctx.IsDuplicate) return true;
        ctx.PersonKey = query.asInteger(QString::fromUtf8(db::col::PersId));
    }

    const QString question = QString::fromUtf8(remark::OverwriteQuestion).arg(ctx.rowNumber());
    if (!AskOverwrite(ctx, question)) {
        ctx.countNow(&CardCounters::FIgnoreDuplicate);
        AddRemark(ctx, remark::DuplicateSkipped);
        return false;
    }
    return true;
}

void DeleteOverwrittenCard(RowContext& ctx) {
    db::Query& q = ctx.WorkQuery;
    q.close();
    const int key = ctx.PersonKey;
    if (IsLoaded(ctx, col::PhoneWork)) q.exec(db::WithKey(db::sql::DeleteWorkPhones, key));
    if (IsLoaded(ctx, col::PhoneHome)) q.exec(db::WithKey(db::sql::DeleteHomePhones, key));
    if (ctx.host.keepData()) {
        ctx.KeepKey = key;
    } else {
        for (const char* statement :
             {db::sql::DeleteAddr, db::sql::DeleteLangs, db::sql::DeleteFamily, db::sql::DeleteEduc,
              db::sql::DeleteAppointment, db::sql::DeletePerson}) {
            q.exec(db::WithKey(statement, key));
        }
    }
    AddRemark(ctx, remark::DuplicateOverwritten);
}

}  // namespace import
