#pragma once

#include <QString>
#include <QWidget>

#include "import/run.h"
#include "wizard/page_buttons.h"

class QStackedWidget;

namespace wizard {

class ClickGuard;
class TdmMain;
class LoginPage;
class FieldsPage;
class ProgressPage;
class ReportPage;

// The wizard window fmMain: four pages in a fixed order, no way back.
class TfmMain : public QWidget {
    Q_OBJECT
public:
    // Creating the form runs FormCreate; the data module comes after it.
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    void setDataModule(TdmMain* dataModule) { dm_ = dataModule; }

    QStackedWidget* PC;
    LoginPage* P1;
    FieldsPage* P11;
    ProgressPage* P2;
    ReportPage* P3;

    // Counters, remarks and the remembered overwrite answer of the run.
    const import::RunState& runState() const { return state_; }
    // The work report as the memo holds it, CR LF line ends.
    const QString& reportText() const { return report_; }

    void FormCreate();
    void pbNextClick();
    void pbFileClick();
    void pbStopClick();
    void pbExit1Click();
    void bCheckAllClick();
    void bUncheckAllClick();
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void pbReportCopyClick();
    void pbReportSaveClick();
    void BuildReport();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void nextOnLoginPage();
    void nextOnFieldsPage();
    void runImport();
    void showPage(QWidget* page, QWidget* focus);
    PageButtons currentButtons() const;
    void connectHandlers();

    TdmMain* dm_ = nullptr;
    ClickGuard* startGuard_ = nullptr;
    import::RunState state_;
    QString report_;
};

}  // namespace wizard
