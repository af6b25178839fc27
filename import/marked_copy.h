#pragma once

// The marked-up copy of the input: the operator's own rows with every remark
// on its cell and each row's outcome beside it, ready to be fixed and loaded
// again.

#include <QDateTime>
#include <QString>

#include "import/run.h"

namespace import {

// Who ran the import and where it went, for the copy's report sheet.
struct MarkedCopyInfo {
    QString inputFile;
    QString user;
    // The connection string; its password is never written.
    QString connectionString;
    QDateTime finished;
};

// The caption of the outcome column and the texts of its cells.
inline constexpr const char* kOutcomeCaption = "Результат";
inline constexpr const char* kReportSheetName = "Отчёт";
QString OutcomeText(const RowOutcome& outcome);
inline constexpr const char* kNotRead = "не прочитана";

// Writes the copy as .xlsx: the input's header row (or the column captions
// when it has none), every row's 60 cells as the import read them, written
// as text, the outcome after column 60, and a second sheet with the run's
// statistics. The input is read again row by row, so the sheet is never held
// in memory. The file is replaced only once the copy is complete. Throws
// AppError with a Russian message when the input cannot be read or the copy
// cannot be written.
void WriteMarkedCopy(const QString& path, const RunState& state, const MarkedCopyInfo& info);

// The copy's name the operator is offered: "<input> - результат.xlsx" beside
// the input.
QString MarkedCopyDefaultPath(const QString& inputFile);

// The connection string without its password, for showing.
QString ConnectionShown(const QString& connectionString);

}  // namespace import
