#pragma once

// The settings store: the host program's settings key. On Windows the
// registry key HKEY_CURRENT_USER\Software\Tessan\Velmor\Settings (sections are
// subkeys); elsewhere an INI file Tessan/Velmor/Settings.ini in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config). Every operation
// opens the store anew and closes it again; a write changes only the value
// written, and the CONNECTION section is never written.

#include <QString>
#include <functional>

#include "db/connection.h"

namespace settings {

namespace key {
inline const QString SectionConnection = QStringLiteral("CONNECTION");
inline const QString SectionCommon = QStringLiteral("COMMON");
inline const QString SectionOwn = QStringLiteral("SheetIntake");
inline const QString ConnectionString = QStringLiteral("CONNECTION_STRING");
inline const QString ConnectionPrompt = QStringLiteral("CONNECTION_PROMPT");
inline const QString ConnectionTimeout = QStringLiteral("CONNECTION_TIMEOUT");
inline const QString CommandTimeout = QStringLiteral("COMMAND_TIMEOUT");
inline const QString LastLogin = QStringLiteral("LAST_LOGIN");
inline const QString FileName = QStringLiteral("FileName");
inline const QString KeepData = QStringLiteral("KeepData");
// A file whose first line is the host database's password (written by the
// installer, never by the program).
inline const QString DatabasePasswordFile = QStringLiteral("DatabasePasswordFile");
}  // namespace key

inline constexpr int kDefaultConnectionTimeout = 150;
inline constexpr int kDefaultCommandTimeout = 300;
inline const QString kDefaultLogin = QStringLiteral("ADMIN");

// The CONNECTION section as the settings store holds it.
db::ConnectionOptions ReadConnectionOptions();

// Configures the connection from the CONNECTION section and sets the
// database password property; always true.
bool LoadConnectionSettings(db::Connection& connection);

// A value that cannot be written is no error: the program goes on and the
// notifier hears the first failure only (the message names the value, the
// store and why). Setting a notifier arms it again.
void SetWriteFailureNotifier(std::function<void(const QString&)> notifier);

// The host database's password: the first line (UTF-8, line end dropped) of
// the file named by SheetIntake/DatabasePasswordFile, or the compiled-in one
// when no file is named. Throws AppError when the named file cannot be read
// or its first line is empty. Never printed or logged.
QString DatabasePassword();
// Gives an Access connection the database password; when the named file
// cannot be read the connection refuses to open with that message. The
// wizard and the CLI both take it from here.
void ApplyDatabasePassword(db::Connection& connection);

QString GetLastLogin();
void SetLastLogin(const QString& login);
QString LoadFileName();
bool LoadKeepData();
void SaveFileName(const QString& fileName);
void SaveKeepData(bool keepData);

}  // namespace settings
