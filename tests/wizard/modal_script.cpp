#include "modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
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
    return then([button](QWidget* dialog) {
        if (!PressButton(dialog, button)) {
            // Leave no dialog open: a missing button is seen as a failure of
            // the test through the dialog's recorded result.
            if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
        }
    });
}

QStringList ModalScript::seenTexts() const {
    QStringList texts;
    for (const SeenDialog& s : seen_) texts << s.text;
    return texts;
}

void ModalScript::poll() {
    if (current_ && !current_->isVisible()) current_ = nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == current_.data()) return;
    current_ = modal;
    if (steps_.isEmpty()) {
        unexpected_.append(Describe(modal));
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box->escapeButton()) {
                box->escapeButton()->click();
                return;
            }
        }
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        return;
    }
    seen_.append(Describe(modal));
    Action step = steps_.takeFirst();
    step(modal);
}

}  // namespace wiztest
