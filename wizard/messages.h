#pragma once

// What the wizard says to the operator.

namespace wizard::msg {

inline constexpr const char* kFormCaption = "SheetIntake, ver. 1.2";
inline constexpr const char* kConfirmStop = "Прервать процесс наполнения картотеки сотрудников?";
inline constexpr const char* kConfirmClose = "Вы действительно хотите закрыть программу?";
inline constexpr const char* kReportCopied =
    "Отчёт о проделанной работе скопирован в буфер обмена.";
inline constexpr const char* kReportSavedPrefix = "Отчёт о проделанной работе сохранён в файле ";
inline constexpr const char* kForAll = "Для всех";

}  // namespace wizard::msg
