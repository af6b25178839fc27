// The two Next steps of the wizard: from page 1 to the field page, and from
// the field page through the import session's run to the report.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <optional>

#include "app/import_session.h"
#include "app/settings.h"
#include "wizard/data_module.h"
#include "wizard/dialogs/message_boxes.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard/progress_page.h"
#include "wizard/report_page.h"
#include "wizard/wizard_import_host.h"
#include "wizard/wizard_window.h"

namespace wizard {

void WizardWindow::onNext() {
    if (pages_->currentWidget() == loginPage_)
        nextOnLoginPage();
    else if (pages_->currentWidget() == fieldsPage_)
        nextOnFieldsPage();
}

void WizardWindow::nextOnLoginPage() {
    const QString path = loginPage_->fileEdit()->text();
    if (const std::optional<Refusal> refusal = dataModule_->session.checkInputFile(path)) {
        dialogs::ErrorBox(refusal->message, refusal->cause);
        return;
    }

    const QString login = loginPage_->loginEdit()->text();
    const LoginResult result =
        dataModule_->session.logIn(login, loginPage_->passwordEdit()->text());
    if (result.outcome != LoginOutcome::Passed) {
        // The database's own words say why it refused (no such file, the
        // server not answering); a wrong password needs none.
        dialogs::ErrorBox(
            LoginMessage(result.outcome),
            result.outcome == LoginOutcome::DatabaseError ? result.engineMessage : QString());
        if (result.outcome == LoginOutcome::WrongPassword) {
            // The next keystroke replaces the wrong password.
            loginPage_->passwordEdit()->setFocus();
            loginPage_->passwordEdit()->selectAll();
        }
        return;
    }

    settings::SetLastLogin(login);
    fieldsPage_->setAllChecked(true);
    showPage(fieldsPage_, fieldsPage_->fieldList());
}

void WizardWindow::nextOnFieldsPage() {
    showPage(progressPage_, progressPage_->stopButton());
    WizardImportHost host(*loginPage_, *fieldsPage_, *progressPage_, *reportPage_);
    runningHost_ = &host;
    const SessionRun run = dataModule_->session.run(host, state_);
    runningHost_ = nullptr;
    host.finish();
    if (!run.error.isEmpty()) dialogs::ErrorBox(run.error);
    report_ = import::BuildReport(state_);
    reportPage_->showReport(report_);
    showPage(reportPage_, reportPage_->closeButton());
}

}  // namespace wizard

namespace wizard {

void WizardWindow::onBrowse() {
    const QString chosen = dataModule_->chooseInputFile(loginPage_->fileEdit()->text());
    if (!chosen.isNull()) loginPage_->fileEdit()->setText(chosen);
}

}  // namespace wizard
