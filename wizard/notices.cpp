/*
 * Shows modal plain-text message boxes with one OK button. It also wraps handlers so that an
 * AppError or std::exception ends in a box instead of leaving the handler. Every box goes through
 * ShowBox, which tags it with an object name for its kind.
 */
#include "wizard/notices.h"

#include <QGuiApplication>
#include <QMessageBox>

#include "support/error.h"

namespace wizard {

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text, const char* name) {
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setObjectName(QLatin1String(name));
    // Plain text, so a '<' in a message is shown as written and not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

QString AppTitle() {
    return QGuiApplication::applicationName();
}

void ShowNotice(const QString& text) {
    ShowBox(QMessageBox::NoIcon, AppTitle(), text, "dlgNotice");
}

void ShowJournalNotice(const QString& title, const QString& text) {
    // The system box breaks the line at the lone carriage return.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ShowBox(QMessageBox::Critical, title, shown, "dlgJournalNotice");
}

void ShowException(const QString& message) {
    ShowBox(QMessageBox::Critical, AppTitle(), message, "dlgException");
}

void RunGuarded(const std::function<void()>& handler) {
    // Exceptions of other types are not caught here and pass on.
    try {
        handler();
    } catch (const AppError& e) {
        ShowException(e.message());
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace wizard
