/*
 * Builds the run's text report: a statistics section from the counters, then a remarks section,
 * which reads "Без замечаний." when there are no remarks. Statistics() is the one list of captions
 * and values that every form uses. WriteReport hands the report to a callback line by line,
 * putting an unfinished-run notice first. BuildReport(RunState) joins those lines with CRLF. The
 * overload taking counters and ready remark lines has no notice.
 */
#include "import/run.h"

#include "sheet/columns.h"

namespace import {

namespace {

const char* const kNoRemarks = "Без замечаний.";
const char* const kStoppedByOperator = "остановлена оператором";

}  // namespace

QList<StatisticsLine> Statistics(const CardCounters& c) {
    return {
        {QStringLiteral("считано строк"), c.rowsRead},
        {QStringLiteral("пропущено строк"), c.rowsSkipped},
        {QStringLiteral("добавлено карточек"), c.cardsAdded},
        {QStringLiteral("перезаписано карточек"), c.cardsOverwritten},
        {QStringLiteral("проигнорировано дубликатов"), c.duplicatesIgnored},
        {QStringLiteral("добавлено учебных заведений"), c.institutionsAdded},
        {QStringLiteral("добавлено должностей"), c.postsAdded},
        {QStringLiteral("добавлено подразделений"), c.departmentsAdded},
    };
}

QString BuildReport(const CardCounters& c, const QStringList& remarks) {
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    text += QStringLiteral("СТАТИСТИКА") + crlf + crlf;
    for (const StatisticsLine& line : Statistics(c)) {
        text += line.caption + QStringLiteral(": ") + QString::number(line.value) + crlf;
    }
    text += crlf + QStringLiteral("ЗАМЕЧАНИЯ") + crlf + crlf;
    if (remarks.isEmpty()) {
        text += QString::fromUtf8(kNoRemarks) + crlf;
    } else {
        for (const QString& line : remarks) text += line + crlf;
    }
    return text;
}

void WriteReport(const RunState& state, const std::function<void(const QString& line)>& write) {
    if (!state.reachedEndOfData) {
        // The row in hand was not written: Stop came before it, or an error
        // rolled it back.
        const int row = sheet::kFirstDataRow + state.counters.rowsRead;
        write(QStringLiteral("ЗАГРУЗКА НЕ ЗАВЕРШЕНА: остановлена на строке %1 листа, "
                             "строки с %1 не загружены.")
                  .arg(row));
        QString cause = state.stopCause.trimmed();
        // A stop with no recorded cause is taken to be the operator's.
        if (cause.isEmpty()) cause = QString::fromUtf8(kStoppedByOperator);
        // CRLF is turned into LF so that one split on '\n' handles both line endings. The first
        // line follows "Причина: ", and each further line is written on its own.
        cause.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList causeLines = cause.split(u'\n');
        write(QStringLiteral("Причина: ") + causeLines.first());
        for (qsizetype i = 1; i < causeLines.size(); ++i) write(causeLines[i]);
        // The blank line separates the notice from the statistics heading.
        write(QString());
    }
    write(QStringLiteral("СТАТИСТИКА"));
    write(QString());
    for (const StatisticsLine& line : Statistics(state.counters)) {
        write(line.caption + QStringLiteral(": ") + QString::number(line.value));
    }
    write(QString());
    write(QStringLiteral("ЗАМЕЧАНИЯ"));
    write(QString());
    if (state.remarks.isEmpty()) write(QString::fromUtf8(kNoRemarks));
    for (qsizetype i = 0; i < state.remarks.size(); ++i) write(state.remarks.line(i));
}

QString BuildReport(const RunState& state) {
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    WriteReport(state, [&](const QString& line) { text += line + crlf; });
    return text;
}

}  // namespace import
