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

QString BuildReport(const RunState& state) {
    const QString report = BuildReport(state.counters, state.remarks);
    if (state.reachedEndOfData) return report;
    // The row in hand was not written: Stop came before it, or an error
    // rolled it back.
    const QString crlf = QStringLiteral("\r\n");
    const int row = sheet::kFirstDataRow + state.counters.rowsRead;
    QString cause = state.stopCause.trimmed();
    if (cause.isEmpty()) cause = QString::fromUtf8(kStoppedByOperator);
    cause.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cause.replace(u'\n', crlf);
    return QStringLiteral(
               "ЗАГРУЗКА НЕ ЗАВЕРШЕНА: остановлена на строке %1 листа, "
               "строки с %1 не загружены.")
               .arg(row) +
           crlf + QStringLiteral("Причина: ") + cause + crlf + crlf + report;
}

}  // namespace import
