#pragma once

#include <QString>

namespace wizard {

// Asks for the database user and password when the connection opens with
// the login prompt on. The fields come filled with what the connection
// string gives; false when the operator cancels.
bool PromptDatabaseLogin(QString& user, QString& password);

}  // namespace wizard
