#pragma once

// The steps of one accepted row, in the order the run calls them.

#include <QString>

namespace import {

class RowContext;

// Looks for the row's passport in PERSON and, for a duplicate, asks whether
// to overwrite. Sets KeepKey to -1, IsDuplicate, and PersonKey for a
// duplicate. False when the row is to be skipped (counted and remarked).
// Writes nothing, so it runs before the row's transaction opens.
bool CheckDuplicate(RowContext& ctx);
// The answer to the overwrite question, through the remembered answer.
bool AskOverwrite(RowContext& ctx, const QString& question);
// The series pattern of the duplicate search: 4509 -> 4%5%0%9.
QString SeriesPattern(const QString& series);
// The deletes of an overwrite and its remark; with keep-data sets KeepKey.
// Runs inside the row's transaction.
void DeleteOverwrittenCard(RowContext& ctx);

void WriteAddresses(RowContext& ctx);
void WritePhones(RowContext& ctx);
void WriteEducation(RowContext& ctx);
// The new Appointment row's ID, or -1 when none was written.
int WriteAppointment(RowContext& ctx);
void WritePerson(RowContext& ctx, int appointmentId);

}  // namespace import
