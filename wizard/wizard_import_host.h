#pragma once

#include <QElapsedTimer>

#include "import/import_host.h"

namespace wizard {

class LoginPage;
class FieldsPage;
class ProgressPage;
class ReportPage;

// What the import run takes from the window: the file field, the field
// list, the keep-data box and the Stop button; what it gives back: the
// counters, the remarks, the progress and the overwrite question.
// The counters and the bar are drawn at most every kRedrawMs and at the
// end (finish): drawing them for every row would cost more than the rows.
class WizardImportHost : public import::ImportHost {
public:
    WizardImportHost(const LoginPage& login, const FieldsPage& fields, ProgressPage& progress,
                     ReportPage& report);

    QString fileName() const override;
    bool isItemChecked(int item) const override;
    bool keepData() const override;
    bool stopRequested() const override;

    void countersChanged(const import::CardCounters& counters) override;
    void remarkAdded(const QString& line, int remarkCount) override;
    void progress(const import::RunProgress& progress) override;
    void processEvents() override;
    bool askOverwrite(const QString& question, bool& forAll) override;
    void databaseWaiting(bool waiting) override;

    // Shows what the last values were; called when the run has ended.
    void finish();

    static constexpr int kRedrawMs = 75;

private:
    const LoginPage& login_;
    const FieldsPage& fields_;
    ProgressPage& progress_;
    ReportPage& report_;

    void redraw();
    void redrawSoon();

    import::CardCounters counters_;
    int remarkCount_ = 0;
    import::RunProgress runProgress_;
    bool pending_ = false;
    QElapsedTimer sinceRedraw_;
};

}  // namespace wizard
