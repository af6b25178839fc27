#pragma once

// What the rest of the program calls to show an error or ask yes or no.

#include <QString>

namespace dialogs {

// The error dialog with one OK button; returns when the operator closes it.
void ErrorBox(const QString& text);
// The same with the cause the operator can quote (an engine's or a reader's
// message) under the text; an empty cause shows the text alone.
void ErrorBox(const QString& text, const QString& cause);

// A warning with one OK button.
void WarningBox(const QString& text);

// The yes/no question; true only for "Да" (No, Escape and the close box give
// false).
bool ConfirmBox(const QString& text);

}  // namespace dialogs
