#pragma once

#include <QString>

namespace db {
class Connection;
}

// The outcome of checking a host user's name, password and rights.
enum class LoginOutcome {
    Passed,
    UnknownUser,
    WrongPassword,
    NoLoginRight,
    NoImportRight,
    DatabaseError,
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::DatabaseError;
    QString engineMessage;  // the database's own text, for DatabaseError
};

// The operator's message for an outcome (empty for Passed).
QString LoginMessage(LoginOutcome outcome);

// Checks login and password against USERS. The login is taken in upper case,
// as the login field gives it. A wrong password is journalled
// (without the typed text) before the result returns. Never throws.
LoginResult CheckLogin(db::Connection& connection, const QString& login, const QString& password);
