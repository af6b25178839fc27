#include "wizard/login_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include "wizard/header_band.h"
#include "wizard/widget_factory.h"

namespace wizard {

namespace {

// Turns whatever is typed or pasted into upper case, as the host keeps its
// user names.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
    void fixup(QString& input) const override { input = input.toUpper(); }
};

}  // namespace

LoginPage::LoginPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("P1"));

    edLogin = new QLineEdit(this);
    edLogin->setObjectName(QStringLiteral("edLogin"));
    edLogin->setValidator(new UpperCaseValidator(edLogin));
    edPsw = new QLineEdit(this);
    edPsw->setObjectName(QStringLiteral("edPsw"));
    edPsw->setEchoMode(QLineEdit::Password);
    // One "*" per character, whatever the style's own mask character.
    edPsw->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    edFile = new QLineEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    laLogin = NewLabel("Системное имя пользователя:", "laLogin", this);
    laLogin->setBuddy(edLogin);
    laPsw = NewLabel("Пароль:", "laPsw", this);
    laPsw->setBuddy(edPsw);
    laFile = NewLabel("Входной файл:", "laFile", this);
    laFile->setBuddy(edFile);
    pbFile = NewButton("Найти...", "pbFile", this);
    pbExit1 = NewButton("Закрыть", "pbExit1", this);
    pbNext = NewButton("Далее >>", "pbNext", this);
    pbNext->setDefault(true);
    cbKeepData = new QCheckBox(QStringLiteral("Сохранять данные при перезаписи карточек"), this);
    cbKeepData->setObjectName(QStringLiteral("cbKeepData"));

    auto* fields = new QGridLayout;
    fields->addWidget(laLogin, 0, 0);
    fields->addWidget(edLogin, 0, 1);
    fields->addWidget(laPsw, 1, 0);
    fields->addWidget(edPsw, 1, 1);
    fields->addWidget(laFile, 2, 0);
    fields->addWidget(edFile, 2, 1, 1, 2);
    fields->addWidget(pbFile, 2, 3);
    fields->addWidget(cbKeepData, 3, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(2, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(pbExit1);
    bottom->addStretch(1);
    bottom->addWidget(pbNext);

    auto* page = new QVBoxLayout(this);
    page->addWidget(new HeaderBand(this));
    page->addLayout(fields);
    page->addStretch(1);
    page->addWidget(NewSeparator(this));
    page->addLayout(bottom);

    setTabOrder(edLogin, edPsw);
    setTabOrder(edPsw, edFile);
    setTabOrder(edFile, pbFile);
    setTabOrder(pbFile, pbExit1);
    setTabOrder(pbExit1, pbNext);
    setTabOrder(pbNext, cbKeepData);
}

}  // namespace wizard
