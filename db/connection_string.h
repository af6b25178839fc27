#pragma once

// The OLE DB connection string form: Key=Value pairs separated by
// semicolons. Keys ignore letter case; a value may be enclosed in single or
// double quotes (the quote doubled inside), or in braces as ODBC writes it
// ("}}" inside), so that it can hold a semicolon.

#include <QList>
#include <QString>

namespace db {

struct ConnectionStringPart {
    QString key;
    QString value;
};

class ConnectionString {
public:
    // Parses the text; on malformed input ok() is false and error() says why
    // (in Russian, for the operator).
    explicit ConnectionString(const QString& text);

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    const QList<ConnectionStringPart>& parts() const { return parts_; }

    // The value of the last pair whose key matches one of the names (letter
    // case ignored); empty when none.
    QString value(std::initializer_list<const char*> keys) const;
    bool has(std::initializer_list<const char*> keys) const;

    // The pairs other than the named ones, written back in the ODBC form
    // (values through odbc::ConnectionValue).
    QString odbcStringWithout(std::initializer_list<const char*> keys) const;

private:
    QList<ConnectionStringPart> parts_;
    QString error_;
};

// True when the file is the database file the connection string names
// (Data Source, Database or DBQ) or one of SQLite's journal files beside it.
// Compares names only: neither file is opened, since opening and closing the
// database's file by path drops the locks its connection holds.
bool NamesDatabaseFile(const QString& path, const QString& connectionString);

}  // namespace db
