/*
 * Holds the operator-facing texts as inline constants, so every file that includes the header
 * shares one definition of each.
 */
#pragma once

#include <QString>

// What the wizard says to the operator.

namespace wizard::msg {

inline const QString kFormCaption = QStringLiteral("SheetIntake, ver. 1.2");
inline const QString kConfirmStop =
    QStringLiteral("Прервать процесс наполнения картотеки сотрудников?");
inline const QString kConfirmClose = QStringLiteral("Вы действительно хотите закрыть программу?");
inline const QString kReportCopied =
    QStringLiteral("Отчёт о проделанной работе скопирован в буфер обмена.");
// SavedNotice appends the quoted full path to this prefix.
inline const QString kReportSavedPrefix =
    QStringLiteral("Отчёт о проделанной работе сохранён в файле ");
inline const QString kForAll = QStringLiteral("Для всех");

}  // namespace wizard::msg
