/*
 * Builds page 1: login, password and input-file fields with buddy labels, a browse button and the
 * keep-data check box, laid out in a four-column grid, with Close and Next passed to the shared
 * page frame. The login field upper-cases its text through a validator, and the password field
 * masks each character with an asterisk. Nothing here reads or saves values; other code reaches
 * the widgets through the header's getters.
 */
#include "wizard/login_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include "wizard/page_frame.h"
#include "wizard/widget_factory.h"

namespace wizard {

namespace {

// Turns whatever is typed or pasted into upper case, as the host keeps its
// user names.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Never rejects anything: the text is upper-cased in place and always reported Acceptable, so
    // typing "ivanov" shows "IVANOV". The cursor position argument is left untouched.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
    // Repeats the upper-casing for the paths that call fixup instead of validate.
    void fixup(QString& input) const override { input = input.toUpper(); }
};

}  // namespace

LoginPage::LoginPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("P1"));

    loginEdit_ = new QLineEdit(this);
    loginEdit_->setObjectName(QStringLiteral("edLogin"));
    // The validator is parented to the edit, so the edit's destruction takes it along.
    loginEdit_->setValidator(new UpperCaseValidator(loginEdit_));
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setObjectName(QStringLiteral("edPsw"));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    // One "*" per character, whatever the style's own mask character.
    passwordEdit_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    fileEdit_ = new QLineEdit(this);
    fileEdit_->setObjectName(QStringLiteral("edFile"));
    loginLabel_ = NewLabel("Системное имя пользователя:", "laLogin", this);
    loginLabel_->setBuddy(loginEdit_);
    passwordLabel_ = NewLabel("Пароль:", "laPsw", this);
    passwordLabel_->setBuddy(passwordEdit_);
    fileLabel_ = NewLabel("Входной файл:", "laFile", this);
    fileLabel_->setBuddy(fileEdit_);
    browseButton_ = NewButton("Найти...", "pbFile", this);
    closeButton_ = NewButton("Закрыть", "pbExit1", this);
    nextButton_ = NewButton("Далее >>", "pbNext", this);
    nextButton_->setDefault(true);
    keepDataCheck_ =
        new QCheckBox(QStringLiteral("Сохранять данные при перезаписи карточек"), this);
    keepDataCheck_->setObjectName(QStringLiteral("cbKeepData"));

    auto* fields = new QGridLayout;
    fields->addWidget(loginLabel_, 0, 0);
    fields->addWidget(loginEdit_, 0, 1);
    fields->addWidget(passwordLabel_, 1, 0);
    fields->addWidget(passwordEdit_, 1, 1);
    fields->addWidget(fileLabel_, 2, 0);
    // The file edit spans columns 1 and 2, which puts the browse button in column 3 at the end of
    // the row.
    fields->addWidget(fileEdit_, 2, 1, 1, 2);
    fields->addWidget(browseButton_, 2, 3);
    // The check box lines up under the edits in column 1 and spans to the last column.
    fields->addWidget(keepDataCheck_, 3, 1, 1, 3);
    // Columns 1 and 2 share the spare width in the ratio 1:2; the labels and the browse button
    // keep their natural widths.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(2, 2);

    // The stretch after the grid keeps the fields at the top of the page.
    LayOutPage(this, {true, {closeButton_}, {nextButton_}}, [&](QVBoxLayout* page) {
        page->addLayout(fields);
        page->addStretch(1);
    });

    // Tab runs login, password, file, browse, Close, Next and ends on the check box, even though
    // the box sits above the buttons.
    setTabOrder(loginEdit_, passwordEdit_);
    setTabOrder(passwordEdit_, fileEdit_);
    setTabOrder(fileEdit_, browseButton_);
    setTabOrder(browseButton_, closeButton_);
    setTabOrder(closeButton_, nextButton_);
    setTabOrder(nextButton_, keepDataCheck_);
}

}  // namespace wizard
