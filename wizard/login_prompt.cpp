/*
 * Asks for database credentials in a modal dialog built on the stack, so the dialog and all its
 * widgets are destroyed when the function returns.
 */
#include "wizard/login_prompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

namespace wizard {

// The arguments are both input and output: they fill the fields and are overwritten only when OK
// accepts the dialog. Cancel or the close box return false and leave them unchanged.
bool PromptDatabaseLogin(QString& user, QString& password) {
    QDialog dialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                Qt::MSWindowsFixedSizeDialogHint);
    dialog.setObjectName(QStringLiteral("dlgDatabaseLogin"));
    dialog.setWindowTitle(QStringLiteral("Вход в базу данных"));

    auto* userEdit = new QLineEdit(user, &dialog);
    userEdit->setObjectName(QStringLiteral("edUser"));
    auto* passwordEdit = new QLineEdit(password, &dialog);
    passwordEdit->setObjectName(QStringLiteral("edPassword"));
    passwordEdit->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // Both captions are set explicitly, so the buttons read the same whatever the system's
    // language.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Имя пользователя:"), userEdit);
    form->addRow(QStringLiteral("Пароль:"), passwordEdit);
    form->addRow(buttons);
    // With a user name already given, the caret starts in the password field, the one still to
    // fill.
    if (!user.isEmpty()) passwordEdit->setFocus();

    if (dialog.exec() != QDialog::Accepted) return false;
    user = userEdit->text();
    password = passwordEdit->text();
    return true;
}

}  // namespace wizard
