#pragma once

// Answers the modal dialogs that a handler opens, through their real
// widgets: a timer looks for the active modal widget and runs the next step
// on it. A dialog that comes when no step is left is recorded and rejected,
// so a test never hangs on it.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

namespace wiztest {

struct SeenDialog {
    QString type;   // class name
    QString name;   // object name
    QString title;  // window title
    QString text;   // the message
};

class ModalScript : public QObject {
public:
    using Action = std::function<void(QWidget*)>;

    ModalScript();
    ~ModalScript() override;

    // The next dialog: run the action on it.
    ModalScript& then(Action action);
    // The next dialog: press the button with this object name or caption
    // (the accelerator's ampersand left out).
    ModalScript& press(const QString& button);

    const QList<SeenDialog>& seen() const { return seen_; }
    QStringList seenTexts() const;
    int pending() const { return static_cast<int>(steps_.size()); }
    const QList<SeenDialog>& unexpected() const { return unexpected_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();
    void handled(QWidget* dialog);

    QTimer timer_;
    QList<Action> steps_;
    QList<SeenDialog> seen_;
    QList<SeenDialog> unexpected_;
    QPointer<QWidget> current_;
    int pollsSinceHandled_ = 0;
};

// Presses the button of a dialog found by object name or caption; false when
// there is none.
bool PressButton(QWidget* dialog, const QString& button);
SeenDialog Describe(QWidget* dialog);
// Types a file name into a file dialog and accepts it, as the operator does.
void ChooseFile(QWidget* fileDialog, const QString& file);

}  // namespace wiztest
