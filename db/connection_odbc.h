#pragma once

// The few things the program asks of the ODBC API itself, beside Qt's driver:
// which database system a connection reached, the query timeout of a
// statement, the installed drivers, and how values are written into an ODBC
// connection string.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace db {
class ConnectionString;
}

namespace db::odbc {

// The one way a value goes into an ODBC connection string: in braces with a
// closing brace doubled whenever it holds a character that would otherwise
// end or change it (';', '=', '{', '}', blanks at either end), so that a
// password or a path holding them is kept. Other values go bare: some
// drivers (the SQLite one) take braces around a plain value as part of it.
QString ConnectionValue(const QString& value);
// "Key=value" with the value written by ConnectionValue(); a DRIVER name is
// always braced.
QString Attribute(const QString& key, const QString& value);

// SQLGetInfo(SQL_DBMS_NAME) of an open QODBC connection; empty when the
// driver does not say.
QString DbmsName(const QSqlDatabase& database);

// Sets SQL_ATTR_QUERY_TIMEOUT on a prepared QODBC statement. A driver that
// cannot keep a timeout is left as it is (the statement still runs).
void SetQueryTimeout(const QSqlQuery& query, int seconds);

// The drivers the ODBC driver manager of this process knows (SQLDrivers):
// on Windows those of the program's own bitness.
QStringList InstalledDrivers();

// The Access drivers in the order they are tried: the ACE driver that also
// reads .accdb, then the legacy Jet one.
QStringList AccessDriverNames();
// Those of AccessDriverNames() among the installed drivers (letter case
// ignored), in the order they are tried.
QStringList AccessDriversToTry(const QStringList& installed);

// The ODBC connection string for an Access file named by an OLE DB (Jet or
// ACE) connection string: DBQ from Data Source; with a workgroup file
// (Jet OLEDB:System database) SystemDB and the workgroup user and password;
// without one the database password (the one given, else the string's own
// Jet OLEDB:Database Password, else the user's password) and the user.
QString AccessConnectionString(const QString& driver, const ConnectionString& oledb,
                               const QString& user, const QString& password,
                               const QString& databasePassword);

// The program's bitness, "64" or "32".
QString ProgramBitness();
// Messages for the operator when no Access driver of the program's bitness
// is there, and when the driver found is of the other bitness.
QString AccessDriverMissingMessage();
QString AccessDriverBitnessMessage();
// True when the driver manager's error says the driver (or the data source)
// is of the other bitness (SQLSTATE IM014), or that the data source or
// driver is not found (IM002).
bool IsArchitectureMismatch(const QString& engineMessage);
bool IsDriverNotFound(const QString& engineMessage);

}  // namespace db::odbc
