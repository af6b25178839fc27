// The report page's Copy and Save.

#include "support/error.h"
#include "wizard/data_module.h"
#include "wizard/main_form.h"
#include "wizard/messages.h"
#include "wizard/notices.h"
#include "wizard/report_actions.h"

namespace wizard {

void TfmMain::pbReportCopyClick() {
    CopyReport(report_);
    ShowNotice(QString::fromUtf8(msg::kReportCopied));
}

void TfmMain::pbReportSaveClick() {
    const QString path = dm_->ChooseReportFile();
    // A null path ends the click with nothing written and no notice shown.
    if (path.isNull()) return;
    WriteReportFile(path, report_);
    // Reached only when WriteReportFile did not throw, so the notice follows a finished write.
    ShowNotice(SavedNotice(path));
}

}  // namespace wizard
