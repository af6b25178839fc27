/*
 * Thin wrappers that pick the kind and the buttons and pass help context 0 to ShowMessageForm.
 * Only ConfirmBox looks at the result.
 */
#include "wizard/dialogs/message_boxes.h"

#include "wizard/dialogs/message_form.h"

namespace dialogs {

void ErrorBox(const QString& text) {
    ShowMessageForm(text, MessageKind::mkError, {MessageButton::btnOK}, 0);
}

void ErrorBox(const QString& text, const QString& cause) {
    // The cause is trimmed and placed after a blank line; a cause of only whitespace counts as
    // empty.
    const QString shown =
        cause.trimmed().isEmpty() ? text : text + QStringLiteral("\n\n") + cause.trimmed();
    ShowMessageForm(shown, MessageKind::mkError, {MessageButton::btnOK}, 0);
}

void WarningBox(const QString& text) {
    ShowMessageForm(text, MessageKind::mkWarning, {MessageButton::btnOK}, 0);
}

bool ConfirmBox(const QString& text) {
    return ShowMessageForm(text, MessageKind::mkConfirmation,
                           {MessageButton::btnYes, MessageButton::btnNo}, 0) == result::Yes;
}

}  // namespace dialogs
