#include "import/run.h"

namespace import {

namespace {

const char* const kNoRemarks = "Без замечаний.";

}  // namespace

QList<StatisticsLine> Statistics(const CardCounters& c) {
    return {
        {QStringLiteral("считано строк"), c.FLine},
        {QStringLiteral("пропущено строк"), c.FEmpty},
        {QStringLiteral("добавлено карточек"), c.FAdd},
        {QStringLiteral("перезаписано карточек"), c.FOverride},
        {QStringLiteral("проигнорировано дубликатов"), c.FIgnoreDuplicate},
        {QStringLiteral("добавлено учебных заведений"), c.FEducation},
        {QStringLiteral("добавлено должностей"), c.FPost},
        {QStringLiteral("добавлено подразделений"), c.FDepartment},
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

}  // namespace import
