#include "wizard/wizard_import_host.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include "wizard/ask_overwrite.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard/progress_page.h"
#include "wizard/report_page.h"

namespace wizard {

WizardImportHost::WizardImportHost(const LoginPage& login, const FieldsPage& fields,
                                   ProgressPage& progress, ReportPage& report)
    : login_(login), fields_(fields), progress_(progress), report_(report) {}

QString WizardImportHost::fileName() const {
    return login_.edFile->text();
}

bool WizardImportHost::isItemChecked(int item) const {
    return fields_.isItemChecked(item);
}

bool WizardImportHost::keepData() const {
    return login_.cbKeepData->isChecked();
}

// Stop is confirmed by disabling the button; the run looks at it before
// each row.
bool WizardImportHost::stopRequested() const {
    return !progress_.pbStop->isEnabled();
}

void WizardImportHost::countersChanged(const import::CardCounters& counters) {
    progress_.showCounters(counters);
}

void WizardImportHost::remarkAdded(const QString& line, int remarkCount) {
    report_.appendRemark(line);
    progress_.showRemarkCount(remarkCount);
}

void WizardImportHost::progress(int rowsHandled, int rowsPresent) {
    progress_.showProgress(rowsHandled, rowsPresent);
}

void WizardImportHost::processEvents() {
    QCoreApplication::processEvents();
}

bool WizardImportHost::askOverwrite(const QString& question, bool& forAll) {
    return AskOverwrite(question, forAll);
}

}  // namespace wizard
