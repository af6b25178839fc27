// The two Next steps of the wizard: from page 1 to the field page, and from
// the field page through the import run to the report.

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include "app/login_check.h"
#include "app/settings.h"
#include "journal/journal.h"
#include "support/error.h"
#include "wizard/data_module.h"
#include "wizard/dialogs/message_boxes.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard/messages.h"
#include "wizard/progress_page.h"
#include "wizard/report_page.h"
#include "wizard/trial_open.h"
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
    // A link counts as the file it points to; a folder is no input file.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists() || !file.isFile()) {
        dialogs::ErrorBox(QString::fromUtf8(msg::kFileNotFound));
        return;
    }
    if (IsDatabaseFile(path, dataModule_->connection)) {
        dialogs::ErrorBox(QString::fromUtf8(msg::kCannotOpenWorkbook),
                          QStringLiteral("Это файл базы данных: %1").arg(path));
        return;
    }
    if (const QString cause = TrialOpen(path); !cause.isEmpty()) {
        dialogs::ErrorBox(QString::fromUtf8(msg::kCannotOpenWorkbook), cause);
        return;
    }

    const QString login = loginPage_->loginEdit()->text();
    const LoginResult result =
        CheckLogin(dataModule_->connection, login, loginPage_->passwordEdit()->text());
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
    journal::WriteEvent(dataModule_->connection, QString::fromUtf8(journal::kLogin),
                        QString::fromUtf8(journal::kLoginObject), {});
    runImport();
    buildReport();
    showPage(reportPage_, reportPage_->closeButton());
}

void WizardWindow::runImport() {
    WizardImportHost host(*loginPage_, *fieldsPage_, *progressPage_, *reportPage_);
    // An error ends the run; the operator reads its own text, and the report
    // still shows what was done before it.
    runningHost_ = &host;
    try {
        import::RunImport(dataModule_->connection, host, state_);
    } catch (const AppError& e) {
        state_.stopCause = e.message();
    } catch (const std::exception& e) {
        state_.stopCause = QString::fromLocal8Bit(e.what());
    }
    runningHost_ = nullptr;
    host.finish();
    if (!state_.stopCause.isEmpty()) dialogs::ErrorBox(state_.stopCause);
}

void WizardWindow::buildReport() {
    report_ = import::BuildReport(state_);
    reportPage_->showReport(report_);
}

}  // namespace wizard

namespace wizard {

void WizardWindow::onBrowse() {
    const QString chosen = dataModule_->chooseInputFile(loginPage_->fileEdit()->text());
    if (!chosen.isNull()) loginPage_->fileEdit()->setText(chosen);
}

}  // namespace wizard
