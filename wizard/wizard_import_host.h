#pragma once

#include "import/import_host.h"

namespace wizard {

class LoginPage;
class FieldsPage;
class ProgressPage;
class ReportPage;

// What the import run takes from the window: the file field, the field
// list, the keep-data box and the Stop button; what it gives back: the
// counters, the remarks, the progress and the overwrite question.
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
    void progress(int rowsHandled, int rowsPresent) override;
    void processEvents() override;
    bool askOverwrite(const QString& question, bool& forAll) override;

private:
    const LoginPage& login_;
    const FieldsPage& fields_;
    ProgressPage& progress_;
    ReportPage& report_;
};

}  // namespace wizard
