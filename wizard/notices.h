#pragma once

// The platform's plain message boxes: the report notices, the journal's
// failure notice and the default error message for what a handler does not
// handle itself.

#include <QString>
#include <exception>
#include <functional>

namespace wizard {

// The application's title, the caption of the plain notices.
QString AppTitle();

// Message text, one OK button, the application's title, centred on the screen.
void ShowNotice(const QString& text);

// The journal's failure notice: no owner window, the error icon, one OK.
void ShowJournalNotice(const QString& title, const QString& text);

// What the platform shows for an error that reached the top of a handler.
void ShowException(const QString& message);

// Runs a handler; an error it lets through is shown as ShowException does,
// so that it never crosses the event loop.
void RunGuarded(const std::function<void()>& handler);

}  // namespace wizard
