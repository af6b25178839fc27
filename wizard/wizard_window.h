#pragma once

#include <QString>
#include <QWidget>

#include "import/run.h"
#include "wizard/page_buttons.h"

class QStackedWidget;

namespace wizard {

class ClickGuard;
class DataModule;
class LoginPage;
class FieldsPage;
class ProgressPage;
class ReportPage;

// The wizard window (object name "fmMain"): four pages in a fixed order, no way back.
class WizardWindow : public QWidget {
    Q_OBJECT
public:
    // Creating the window loads its settings; the data module comes after it.
    explicit WizardWindow(QWidget* parent = nullptr);
    ~WizardWindow() override;

    void setDataModule(DataModule* dataModule) { dataModule_ = dataModule; }

    QStackedWidget* pages() const { return pages_; }
    LoginPage* loginPage() const { return loginPage_; }
    FieldsPage* fieldsPage() const { return fieldsPage_; }
    ProgressPage* progressPage() const { return progressPage_; }
    ReportPage* reportPage() const { return reportPage_; }

    // Counters, remarks and the remembered overwrite answer of the run.
    const import::RunState& runState() const { return state_; }
    // The work report as the memo holds it, CR LF line ends.
    const QString& reportText() const { return report_; }

    void loadSettings();
    void onNext();
    void onBrowse();
    void onStop();
    void onClose();
    void onCheckAll();
    void onUncheckAll();
    void confirmClose(bool& canClose);
    void onClosed();
    void onCopyReport();
    void onSaveReport();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void nextOnLoginPage();
    void nextOnFieldsPage();
    void showPage(QWidget* page, QWidget* focus);
    PageButtons currentButtons() const;
    void connectHandlers();

    QStackedWidget* pages_ = nullptr;
    LoginPage* loginPage_ = nullptr;
    FieldsPage* fieldsPage_ = nullptr;
    ProgressPage* progressPage_ = nullptr;
    ReportPage* reportPage_ = nullptr;
    DataModule* dataModule_ = nullptr;
    ClickGuard* startGuard_ = nullptr;
    import::RunState state_;
    // The run's host while the import runs.
    const import::ImportHost* runningHost_ = nullptr;
    QString report_;
};

}  // namespace wizard
