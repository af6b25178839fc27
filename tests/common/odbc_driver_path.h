#pragma once

#include <QString>

namespace test {

// A database file's name as an ODBC driver takes it. Under wine the drivers
// behind odbc32 are the machine's own through unixODBC, so they take the
// file's Unix name; elsewhere the name stays as it is.
QString OdbcDriverPath(const QString& path);

}  // namespace test
