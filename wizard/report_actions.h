#pragma once

#include <QString>

namespace wizard {

// Puts the report on the clipboard as Unicode text, under the Russian input
// language.
void CopyReport(const QString& report);

// Creates (or empties) the file and writes the report in the Russian ANSI
// code page, without a byte-order mark, line ends as they stand. Throws
// AppError naming the file when it cannot be written.
void WriteReportFile(const QString& path, const QString& report);

// "Отчёт о проделанной работе сохранён в файле "<full path>"."
QString SavedNotice(const QString& path);

}  // namespace wizard
