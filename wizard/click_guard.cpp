/*
 * Watches one button through an event filter. After arm(), its mouse press, double-click and
 * release events are dropped for kQuietMs milliseconds; before the first arm() nothing is
 * filtered.
 */
#include "wizard/click_guard.h"

#include <QEvent>
#include <QWidget>

namespace wizard {

ClickGuard::ClickGuard(QWidget* button, QObject* parent) : QObject(parent) {
    button->installEventFilter(this);
}

void ClickGuard::arm() {
    sinceArmed_.start();
}

bool ClickGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            // Returning true eats the event. Once 300 ms have passed, or if the guard was never
            // armed, the event reaches the button.
            if (sinceArmed_.isValid() && sinceArmed_.elapsed() < kQuietMs) return true;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace wizard
