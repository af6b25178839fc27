#pragma once

#include <QString>

namespace wizard {

// The overwrite question for a duplicate passport: Yes overwrites (the
// default button), No, Escape and the close box skip. forAll tells whether
// "Для всех" was ticked when the dialog closed.
bool AskOverwrite(const QString& question, bool& forAll);

}  // namespace wizard
