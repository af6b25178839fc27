/*
 * Adapts the wizard's pages to the import run's host interface: inputs are read live from the
 * login and field pages, results are stored and drawn on the progress page at a limited rate. Each
 * countersChanged, remarkAdded and progress call stores its value, sets pending_ and asks
 * redrawSoon, which draws only if kRedrawMs have passed since the last draw. finish,
 * databaseWaiting and askOverwrite draw any pending values before the operator looks at the page.
 */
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
    return login_.fileEdit()->text();
}

bool WizardImportHost::isItemChecked(int item) const {
    return fields_.isItemChecked(item);
}

bool WizardImportHost::keepData() const {
    return login_.keepDataCheck()->isChecked();
}

// Stop is confirmed by disabling the button; the run looks at it before
// each row.
bool WizardImportHost::stopRequested() const {
    return !progress_.stopButton()->isEnabled();
}

void WizardImportHost::countersChanged(const import::CardCounters& counters) {
    counters_ = counters;
    redrawSoon();
}

void WizardImportHost::remarkAdded(const QString& line, int remarkCount) {
    // Remark lines reach the report at once; only their count waits for the next redraw.
    report_.appendRemark(line);
    remarkCount_ = remarkCount;
    redrawSoon();
}

void WizardImportHost::progress(const import::RunProgress& progress) {
    runProgress_ = progress;
    redrawSoon();
}

void WizardImportHost::redrawSoon() {
    pending_ = true;
    // An invalid timer means nothing has been drawn yet, so the first update draws at once. With
    // updates at 0, 30 and 80 ms, draws happen at 0 and 80; the 30 ms values stay pending until
    // then.
    if (!sinceRedraw_.isValid() || sinceRedraw_.elapsed() >= kRedrawMs) redraw();
}

void WizardImportHost::redraw() {
    progress_.showCounters(counters_);
    progress_.showRemarkCount(remarkCount_);
    progress_.showProgress(runProgress_);
    pending_ = false;
    // Restarting here rather than in redrawSoon measures the interval from the last real draw.
    sinceRedraw_.start();
}

void WizardImportHost::finish() {
    if (pending_) redraw();
    // The waiting notice is cleared even if the run ended during a wait.
    progress_.showDatabaseWaiting(false);
}

void WizardImportHost::databaseWaiting(bool waiting) {
    progress_.showDatabaseWaiting(waiting);
    // The counters of the rows before the wait are shown with the notice.
    if (waiting && pending_) redraw();
}

void WizardImportHost::processEvents() {
    // Lets clicks such as Stop be handled while the run holds the event loop.
    QCoreApplication::processEvents();
}

bool WizardImportHost::askOverwrite(const QString& question, bool& forAll) {
    // The operator answers looking at the counts of the rows before.
    if (pending_) redraw();
    return AskOverwrite(question, forAll);
}

}  // namespace wizard
