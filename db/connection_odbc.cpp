/*
 * Bridges Qt's ODBC driver to direct ODBC calls: it reads the DBMS name and sets statement
 * timeouts through the handles Qt exposes, lists the installed drivers, builds an Access
 * connection string from OLE DB style settings, and turns driver-manager errors about Access
 * drivers into messages for the user. Each call that needs a handle quietly gives an empty result
 * or does nothing when Qt offers none.
 */
#include "db/connection_odbc.h"

#include "db/connection_string.h"

#include <QSqlDriver>
#include <QSqlResult>
#include <QVariant>
#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace db::odbc {

namespace {

// FromWide reads SQLWCHAR text as UTF-16, so a platform with four-byte SQLWCHAR fails to compile
// here rather than misreading text.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters are UTF-16");

QString FromWide(const SQLWCHAR* text, qsizetype length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// The ODBC handle a Qt driver object gives as a QVariant holding a pointer.
SQLHANDLE HandleOf(const QVariant& handle) {
    // A QVariant of any other type yields the null handle, so callers skip the ODBC call instead
    // of casting a foreign pointer.
    if (!handle.isValid() || handle.typeId() != QMetaType::VoidStar) return SQL_NULL_HANDLE;
    return *static_cast<SQLHANDLE const*>(handle.constData());
}

bool Succeeded(SQLRETURN r) {
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

}  // namespace

namespace {

// A closing brace inside the value is doubled, e.g. "a}b" becomes "{a}}b}".
QString Braced(const QString& value) {
    return u'{' + QString(value).replace(u'}', QStringLiteral("}}")) + u'}';
}

}  // namespace

QString ConnectionValue(const QString& value) {
    // A value stays bare only with no leading or trailing blanks and none of ; = { }; "C:\db.mdb"
    // stays as it is, while " x" or "a;b" is braced.
    const bool plain = value == value.trimmed() && !value.contains(u';') && !value.contains(u'=') &&
                       !value.contains(u'{') && !value.contains(u'}');
    return plain ? value : Braced(value);
}

QString Attribute(const QString& key, const QString& value) {
    // The driver manager reads the driver's name itself and takes it in
    // braces; Windows wants them around names with blanks.
    if (key.trimmed().compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0) {
        // DRIVER is braced even when plain, since a driver name like "Microsoft Access Driver
        // (*.mdb)" contains blanks.
        return key + u'=' + Braced(value);
    }
    return key + u'=' + ConnectionValue(value);
}

QString DbmsName(const QSqlDatabase& database) {
    if (!database.isOpen() || !database.driver()) return QString();
    const SQLHANDLE connection = HandleOf(database.driver()->handle());
    if (connection == SQL_NULL_HANDLE) return QString();
    // SQLGetInfoW takes the buffer size in bytes and reports the length in bytes too, whatever the
    // character width.
    SQLWCHAR name[256] = {};
    SQLSMALLINT bytes = 0;
    if (!Succeeded(
            SQLGetInfoW(connection, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof(name)), &bytes))) {
        return QString();
    }
    // Bytes become characters and are capped at 255, so a truncated name never reads past the
    // buffer: 20 bytes give 10 characters.
    const qsizetype chars =
        qMin<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), qsizetype(std::size(name)) - 1);
    return FromWide(name, chars).trimmed();
}

void SetQueryTimeout(const QSqlQuery& query, int seconds) {
    if (!query.result()) return;
    const SQLHANDLE statement = HandleOf(query.result()->handle());
    if (statement == SQL_NULL_HANDLE) return;
    // Negative seconds become 0, which ODBC takes as no timeout; the return code is ignored, so a
    // driver that refuses keeps its own timeout.
    SQLSetStmtAttrW(statement, SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(qMax(0, seconds))), 0);
}

QStringList InstalledDrivers() {
    QStringList drivers;
    SQLHANDLE env = SQL_NULL_HANDLE;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return drivers;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0);
    SQLWCHAR description[512];
    // Only descriptions are used; the attributes buffer is kept tiny and its text truncated.
    SQLWCHAR attributes[2];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        const SQLRETURN r = SQLDriversW(
            env, direction, description, SQLSMALLINT(std::size(description)), &descriptionLength,
            attributes, SQLSMALLINT(std::size(attributes)), &attributesLength);
        // The loop ends on SQL_NO_DATA after the last driver or on any error, so a failed
        // enumeration still returns the drivers read so far.
        if (!Succeeded(r)) break;
        drivers.append(
            FromWide(description,
                     qMin<qsizetype>(descriptionLength, qsizetype(std::size(description)) - 1)));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return drivers;
}

QStringList AccessDriverNames() {
    return {QStringLiteral("Microsoft Access Driver (*.mdb, *.accdb)"),
            QStringLiteral("Microsoft Access Driver (*.mdb)")};
}

// The result follows AccessDriverNames' order, not the installed list's, and holds the canonical
// spelling; the inner break adds each wanted name at most once.
QStringList AccessDriversToTry(const QStringList& installed) {
    QStringList out;
    for (const QString& wanted : AccessDriverNames()) {
        for (const QString& driver : installed) {
            if (driver.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
                out.append(wanted);
                break;
            }
        }
    }
    return out;
}

QString AccessConnectionString(const QString& driver, const ConnectionString& oledb,
                               const QString& user, const QString& password,
                               const QString& databasePassword) {
    QStringList parts{Attribute(QStringLiteral("DRIVER"), driver),
                      Attribute(QStringLiteral("DBQ"), oledb.value({"Data Source"}))};
    const QString systemDb = oledb.value({"Jet OLEDB:System database"});
    QString pwd;
    // The password order is: with a system database the user's password; else the databasePassword
    // argument; else the connection string's database password, even when empty; else the user's
    // password.
    if (!systemDb.isEmpty()) {
        // Workgroup security: UID and PWD are the workgroup account's.
        parts.append(Attribute(QStringLiteral("SystemDB"), systemDb));
        pwd = password;
    } else if (!databasePassword.isEmpty()) {
        pwd = databasePassword;
    } else if (oledb.has({"Jet OLEDB:Database Password"})) {
        pwd = oledb.value({"Jet OLEDB:Database Password"});
    } else {
        pwd = password;
    }
    if (!user.isEmpty()) parts.append(Attribute(QStringLiteral("UID"), user));
    if (!pwd.isEmpty()) parts.append(Attribute(QStringLiteral("PWD"), pwd));
    return parts.join(u';');
}

QString ProgramBitness() {
    // The program's bitness comes from pointer size, which the driver's must match.
    return sizeof(void*) == 8 ? QStringLiteral("64") : QStringLiteral("32");
}

QString AccessDriverMissingMessage() {
    return QStringLiteral(
               "Не найден драйвер ODBC для Microsoft Access («%1» или «%2»). Установите "
               "Microsoft Access Database Engine 2016 Redistributable в %3-разрядном исполнении: "
               "разрядность драйвера должна совпадать с разрядностью программы (%3 бит).")
        .arg(AccessDriverNames().at(0), AccessDriverNames().at(1), ProgramBitness());
}

QString AccessDriverBitnessMessage() {
    const QString other = ProgramBitness() == u"64" ? QStringLiteral("32") : QStringLiteral("64");
    return QStringLiteral(
               "Драйвер ODBC для Microsoft Access установлен в %1-разрядном исполнении, а "
               "программа %2-разрядная. Установите Microsoft Access Database Engine 2016 "
               "Redistributable в %2-разрядном исполнении или запустите %1-разрядную сборку "
               "программы.")
        .arg(other, ProgramBitness());
}

bool IsArchitectureMismatch(const QString& engineMessage) {
    // IM014 is the ODBC SQLSTATE for a driver/application architecture mismatch; the text match
    // covers messages without it.
    return engineMessage.contains(QLatin1String("IM014")) ||
           engineMessage.contains(QLatin1String("architecture mismatch"), Qt::CaseInsensitive);
}

bool IsDriverNotFound(const QString& engineMessage) {
    // IM002 is the SQLSTATE for data source not found and no default driver; a driver DLL that
    // fails to load is counted the same.
    return engineMessage.contains(QLatin1String("IM002")) ||
           engineMessage.contains(QLatin1String("not found, and no default driver"),
                                  Qt::CaseInsensitive) ||
           engineMessage.contains(QLatin1String("could not be loaded"), Qt::CaseInsensitive);
}

}  // namespace db::odbc
