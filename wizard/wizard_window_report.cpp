// The report page's Copy and Save.

#include <QDir>

#include "app/trial_open.h"
#include "support/error.h"
#include "wizard/data_module.h"
#include "wizard/messages.h"
#include "wizard/notices.h"
#include "wizard/report_actions.h"
#include "wizard/wizard_window.h"

namespace wizard {

void WizardWindow::onCopyReport() {
    CopyReport(report_);
    ShowNotice(msg::kReportCopied);
}

void WizardWindow::onSaveReport() {
    const QString path = dataModule_->chooseReportFile();
    if (path.isNull()) return;
    // The dialog replaces a file without asking: never the database's own.
    if (IsDatabaseFile(path, dataModule_->connection)) {
        throw AppError(QStringLiteral("Не удалось создать файл \"%1\": это файл базы данных.")
                           .arg(QDir::toNativeSeparators(path)));
    }
    WriteReportFile(path, report_);
    ShowNotice(SavedNotice(path));
}

}  // namespace wizard
