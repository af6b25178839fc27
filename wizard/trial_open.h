#pragma once

#include <QString>

namespace wizard {

// Opens the workbook read-only and closes it again at once, reading no cell;
// false when it cannot be opened.
bool TrialOpen(const QString& path);

}  // namespace wizard
