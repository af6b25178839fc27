#pragma once

// The steps of one accepted row, in the order the run calls them.

#include <QString>
#include <optional>

namespace import {

class RowContext;

// The card that already holds the row's passport: PSP_NUM equal, PSP_SER
// matching the series pattern with letter case ignored. Runs inside the
// row's transaction, so no other run can add the same passport in between.
std::optional<int> FindDuplicate(RowContext& ctx);
// The series pattern match: each character of the series in order, the
// first and last at the ends, anything between; a single character (or none)
// compares whole. Letter case is ignored in every alphabet.
bool SeriesMatches(const QString& series, const QString& stored);
// The answer to the overwrite question, through the remembered answer.
bool AskOverwrite(RowContext& ctx, const QString& question);
// The deletes of an overwrite and its remark; with keep-data sets KeepKey.
// Runs inside the row's transaction.
void DeleteOverwrittenCard(RowContext& ctx);
// A duplicate's remark; when the passport was met earlier in the file the
// remark names that row.
void AddDuplicateRemark(RowContext& ctx, const char* message);

void WriteAddresses(RowContext& ctx);
void WritePhones(RowContext& ctx);
void WriteEducation(RowContext& ctx);
// The new Appointment row's ID, or -1 when none was written.
int WriteAppointment(RowContext& ctx);
void WritePerson(RowContext& ctx, int appointmentId);

}  // namespace import
