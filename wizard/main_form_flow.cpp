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
#include "support/dialogs/message_boxes.h"
#include "support/error.h"
#include "wizard/data_module.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard/main_form.h"
#include "wizard/messages.h"
#include "wizard/progress_page.h"
#include "wizard/report_page.h"
#include "wizard/trial_open.h"
#include "wizard/wizard_import_host.h"

namespace wizard {

void TfmMain::pbNextClick() {
    if (PC->currentWidget() == P1)
        nextOnLoginPage();
    else if (PC->currentWidget() == P11)
        nextOnFieldsPage();
}

void TfmMain::nextOnLoginPage() {
    const QString path = P1->edFile->text();
    // A link counts as the file it points to; a folder is no input file.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists() || !file.isFile()) {
        dialogs::ErrorBox(QString::fromUtf8(msg::kFileNotFound));
        return;
    }
    if (IsDatabaseFile(path, dm_->dbMain)) {
        dialogs::ErrorBox(QString::fromUtf8(msg::kCannotOpenWorkbook),
                          QStringLiteral("Это файл базы данных: %1").arg(path));
        return;
    }
    if (const QString cause = TrialOpen(path); !cause.isEmpty()) {
        dialogs::ErrorBox(QString::fromUtf8(msg::kCannotOpenWorkbook), cause);
        return;
    }

    const QString login = P1->edLogin->text();
    const LoginResult result = CheckLogin(dm_->dbMain, login, P1->edPsw->text());
    if (result.outcome != LoginOutcome::Passed) {
        // The database's own words say why it refused (no such file, the
        // server not answering); a wrong password needs none.
        dialogs::ErrorBox(
            LoginMessage(result.outcome),
            result.outcome == LoginOutcome::DatabaseError ? result.engineMessage : QString());
        if (result.outcome == LoginOutcome::WrongPassword) {
            // The next keystroke replaces the wrong password.
            P1->edPsw->setFocus();
            P1->edPsw->selectAll();
        }
        return;
    }

    settings::SetLastLogin(login);
    P11->setAllChecked(true);
    showPage(P11, P11->lstWorkCols);
}

void TfmMain::nextOnFieldsPage() {
    showPage(P2, P2->pbStop);
    journal::WriteEvent(dm_->dbMain, QString::fromUtf8(journal::kLogin),
                        QString::fromUtf8(journal::kLoginObject), {});
    runImport();
    BuildReport();
    showPage(P3, P3->pbExit3);
}

void TfmMain::runImport() {
    WizardImportHost host(*P1, *P11, *P2, *P3);
    // An error ends the run; the operator reads its own text, and the report
    // still shows what was done before it.
    try {
        import::RunImport(dm_->dbMain, host, state_);
    } catch (const AppError& e) {
        state_.stopCause = e.message();
    } catch (const std::exception& e) {
        state_.stopCause = QString::fromLocal8Bit(e.what());
    }
    host.finish();
    if (!state_.stopCause.isEmpty()) dialogs::ErrorBox(state_.stopCause);
}

void TfmMain::BuildReport() {
    report_ = import::BuildReport(state_);
    P3->showReport(report_);
}

}  // namespace wizard

namespace wizard {

void TfmMain::pbFileClick() {
    const QString chosen = dm_->ChooseInputFile(P1->edFile->text());
    if (!chosen.isNull()) P1->edFile->setText(chosen);
}

}  // namespace wizard
