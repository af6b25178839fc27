#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace wizard {

// Swallows the mouse clicks a button gets within a short time after the
// page it stands on came up: the second click of a double-click on the
// previous page's button at the same spot must not press it. Clicks from the
// keyboard or from code pass.
class ClickGuard : public QObject {
public:
    static constexpr int kQuietMs = 300;

    ClickGuard(QWidget* button, QObject* parent);

    // The page has just come up.
    void arm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer sinceArmed_;
};

}  // namespace wizard
