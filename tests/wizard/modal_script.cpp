#include "modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace wiztest {

namespace {

QString Plain(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

}  // namespace

SeenDialog Describe(QWidget* dialog) {
    SeenDialog seen;
    seen.type = QString::fromLatin1(dialog->metaObject()->className());
    seen.name = dialog->objectName();
    seen.title = dialog->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        seen.text = box->text();
    else if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("Message")))
        seen.text = label->text();
    return seen;
}

bool PressButton(QWidget* dialog, const QString& button) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->objectName() == button || Plain(b->text()) == Plain(button)) {
            b->click();
            return true;
        }
    }
    return false;
}

void ChooseFile(QWidget* fileDialog, const QString& file) {
    auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        static_cast<QDialog*>(fileDialog)->reject();
        return;
    }
    name->setText(file);
    static_cast<QDialog*>(fileDialog)->accept();
}

ModalScript::ModalScript() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &ModalScript::poll);
    timer_.start();
}

ModalScript::~ModalScript() {
    timer_.stop();
}

ModalScript& ModalScript::then(Action action) {
    steps_.append(std::move(action));
    return *this;
}

ModalScript& ModalScript::press(const QString& button) {
    return then([this, button](QWidget* dialog) {
        if (PressButton(dialog, button)) return;
        // Leave no dialog open; the test sees the missing button among the
        // unexpected dialogs.
        SeenDialog missing = Describe(dialog);
        missing.text = QStringLiteral("[no button %1] ").arg(button) + missing.text;
        unexpected_.append(missing);
        if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
    });
}

QStringList ModalScript::seenTexts() const {
    QStringList texts;
    for (const SeenDialog& s : seen_) texts << s.text;
    return texts;
}

// A dialog object may be shown again (the file dialogs live on): the next
// showing is a new dialog for the script once this one has been hidden.
void ModalScript::handled(QWidget* dialog) {
    current_ = dialog;
    pollsSinceHandled_ = 0;
    dialog->installEventFilter(this);
}

bool ModalScript::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched == current_.data()) {
        watched->removeEventFilter(this);
        current_ = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

void ModalScript::poll() {
    if (current_ && !current_->isVisible()) current_ = nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (modal == current_.data()) {
        // A step that failed to answer its dialog: close it after about two
        // seconds rather than hang.
        if (++pollsSinceHandled_ == 400) {
            SeenDialog left = Describe(modal);
            left.text = QStringLiteral("[left open by its step] ") + left.text;
            unexpected_.append(left);
            if (auto* d = qobject_cast<QDialog*>(modal)) QTimer::singleShot(0, d, &QDialog::reject);
        }
        return;
    }
    handled(modal);
    if (steps_.isEmpty()) {
        unexpected_.append(Describe(modal));
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box->escapeButton()) {
                QTimer::singleShot(0, box->escapeButton(), &QAbstractButton::click);
                return;
            }
        }
        if (auto* d = qobject_cast<QDialog*>(modal)) QTimer::singleShot(0, d, &QDialog::reject);
        return;
    }
    seen_.append(Describe(modal));
    // The step runs after this poll has returned, so that a dialog the step
    // opens in turn (a file dialog's warning) is seen by the next poll.
    QTimer::singleShot(0, this, [step = steps_.takeFirst(), dialog = QPointer<QWidget>(modal)] {
        if (dialog) step(dialog);
    });
}

}  // namespace wiztest
