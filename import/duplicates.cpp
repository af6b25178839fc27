#include "db/query.h"
#include "db/reference_book.h"
#include "db/statements.h"
#include "import/cell_readers.h"
#include "import/remarks.h"
#include "import/row_context.h"
#include "import/writers.h"

namespace import {

namespace col = sheet::column;

bool AskOverwrite(RowContext& ctx, const QString& question) {
    switch (ctx.state.duplicateAnswer) {
        case DuplicateAnswer::Overwrite:
            return true;
        case DuplicateAnswer::Skip:
            return false;
        case DuplicateAnswer::Ask:
            break;
    }
    bool forAll = false;
    const bool answer = ctx.host.askOverwrite(question, forAll);
    if (forAll)
        ctx.state.duplicateAnswer = answer ? DuplicateAnswer::Overwrite : DuplicateAnswer::Skip;
    return answer;
}

namespace {

// The series as units of one character each (a surrogate pair is one).
QStringList SeriesUnits(const QString& series) {
    QStringList units;
    for (qsizetype i = 0; i < series.size(); ++i) {
        if (i > 0 && series[i].isLowSurrogate()) {
            units.back() += series[i];
        } else {
            units.append(QString(series[i]));
        }
    }
    return units;
}

}  // namespace

bool SeriesMatches(const QString& series, const QString& stored) {
    // Compared as the pattern "4%5%0%9" would be, every character of the
    // series standing for itself and letter case ignored.
    const QString text = db::FoldedCase(stored);
    const QStringList units = SeriesUnits(db::FoldedCase(series));
    if (units.size() < 2) return text == units.join(QString());
    if (!text.startsWith(units.front())) return false;
    qsizetype at = units.front().size();
    for (qsizetype i = 1; i + 1 < units.size(); ++i) {
        const qsizetype found = text.indexOf(units[i], at);
        if (found < 0) return false;
        at = found + units[i].size();
    }
    return text.size() - units.back().size() >= at && text.endsWith(units.back());
}

QString PassportSeries(RowContext& ctx) {
    QString series = CutToColumn(CellText(ctx, col::PassportSeries), col::PassportSeries);
    series.remove(u' ');
    return series;
}

std::optional<int> FindDuplicate(RowContext& ctx) {
    const QString series = PassportSeries(ctx);
    const QString number = CutToColumn(CellText(ctx, col::PassportNumber), col::PassportNumber);
    // By the indexed number; the series is compared here, so that no
    // character of the sheet acts as a wildcard and letter case is ignored
    // alike on every engine.
    db::Query query(ctx.connection, db::Query::Params::Off);
    query.open(db::Name(db::sql::SelectPersonByPassportNumber) + db::QuotedText(number));
    const QString seriesColumn = db::Name(db::col::PspSer);
    for (; !query.eof(); query.next()) {
        const QVariant stored = query.value(seriesColumn);
        // NULL matches no pattern.
        if (stored.isValid() && SeriesMatches(series, stored.toString())) {
            return query.asInteger(db::Name(db::col::PersId));
        }
    }
    return std::nullopt;
}

void DeleteOverwrittenCard(RowContext& ctx) {
    db::Query& q = ctx.WorkQuery;
    q.close();
    const int key = ctx.PersonKey;
    // A replaced card takes all its phones along; a card edited in place
    // keeps those the row does not give.
    const bool keep = ctx.host.keepData();
    if (!keep || IsLoaded(ctx, col::PhoneWork)) q.exec(db::WithKey(db::sql::DeleteWorkPhones, key));
    if (!keep || IsLoaded(ctx, col::PhoneHome)) q.exec(db::WithKey(db::sql::DeleteHomePhones, key));
    if (keep) {
        ctx.KeepKey = key;
    } else {
        for (const char* statement :
             {db::sql::DeleteAddr, db::sql::DeleteLangs, db::sql::DeleteFamily, db::sql::DeleteEduc,
              db::sql::DeleteAppointment, db::sql::DeletePerson}) {
            q.exec(db::WithKey(statement, key));
        }
    }
    // Keys are the tables' maximum plus one again once rows are gone.
    ctx.Keys.forget();
    AddDuplicateRemark(ctx, remark::DuplicateOverwritten);
}

void AddDuplicateRemark(RowContext& ctx, const char* message) {
    AddRemark(ctx, message, 0, ctx.EarlierRow);
}

}  // namespace import
