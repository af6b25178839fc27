#pragma once

#include <QString>

namespace db {
class Connection;
}

// Opens the workbook read-only and closes it again at once, reading no cell;
// why it cannot be opened (the reader's message), or an empty text.
QString TrialOpen(const QString& path);

// True when the file is the host database's own file (or its journal):
// opening and closing it by path while the connection holds it would drop
// the connection's locks, so the program never opens it as a workbook.
bool IsDatabaseFile(const QString& path, const db::Connection& connection);
