/*
 * Builds the wizard window: a fixed-size window centred on the primary screen, stacking the login,
 * fields, progress and report pages, with their buttons wired to the window's handlers through
 * RunGuarded. Enter and Escape press the current page's default and cancel buttons. Closing asks
 * for confirmation, except during the run, where it only offers to stop it. A confirmed close
 * saves the file name and keep-data choice and ends the data module's session. The constructor
 * loads settings before any data module is set, so dataModule_ is checked wherever it may still be
 * null.
 */
#include "wizard/wizard_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/settings.h"
#include "wizard/click_guard.h"
#include "wizard/data_module.h"
#include "wizard/dialogs/message_boxes.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard/marked_copy_button.h"
#include "wizard/messages.h"
#include "wizard/notices.h"
#include "wizard/progress_page.h"
#include "wizard/report_page.h"

namespace wizard {

namespace {

// The client area at 96 dots per inch; it grows with the screen's.
constexpr int kClientWidth = 592;
constexpr int kClientHeight = 366;
constexpr double kDesignDpi = 96.0;
// The form font size in points.
constexpr int kFormPointSize = 8;

// Scales a design size by the screen's logical DPI: 592 at 144 DPI gives 592 * 144 / 96 = 888.
// Without a screen, the size stays unchanged.
int Scaled(int pixels, const QScreen* screen) {
    const double dpi = screen ? screen->logicalDotsPerInchX() : kDesignDpi;
    return static_cast<int>(std::lround(pixels * dpi / kDesignDpi));
}

// The base family is last in the list, so a font is still named when neither of the first two is
// installed.
QFont FormFont(const QFont& base) {
    QFont font = base;
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), base.family()});
    font.setPointSize(kFormPointSize);
    return font;
}

}  // namespace

WizardWindow::WizardWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(msg::kFormCaption);
    setFont(FormFont(font()));

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("PC"));
    loginPage_ = new LoginPage(pages_);
    fieldsPage_ = new FieldsPage(pages_);
    progressPage_ = new ProgressPage(pages_);
    reportPage_ = new ReportPage(pages_);
    // The order of adding is the page order; the login page, added first, is the current page
    // until showPage changes it.
    for (QWidget* page : {static_cast<QWidget*>(loginPage_), static_cast<QWidget*>(fieldsPage_),
                          static_cast<QWidget*>(progressPage_), static_cast<QWidget*>(reportPage_)})
        pages_->addWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    const QScreen* screen = QGuiApplication::primaryScreen();
    setFixedSize(Scaled(kClientWidth, screen), Scaled(kClientHeight, screen));
    // rect() already has the fixed size here, so the window is centred by its final size.
    if (screen) move(screen->availableGeometry().center() - rect().center());

    // The start button stands where Next of page 1 does.
    startGuard_ = new ClickGuard(fieldsPage_->nextButton(), this);
    // The guard must exist first: loadSettings calls showPage, which arms it.
    connectHandlers();
    loadSettings();
}

WizardWindow::~WizardWindow() = default;

void WizardWindow::connectHandlers() {
    // Wraps a member handler so that each button's handler runs inside RunGuarded.
    auto guarded = [this](void (WizardWindow::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(loginPage_->nextButton(), &QPushButton::clicked, this, guarded(&WizardWindow::onNext));
    connect(fieldsPage_->nextButton(), &QPushButton::clicked, this, guarded(&WizardWindow::onNext));
    connect(loginPage_->browseButton(), &QPushButton::clicked, this,
            guarded(&WizardWindow::onBrowse));
    connect(progressPage_->stopButton(), &QPushButton::clicked, this,
            guarded(&WizardWindow::onStop));
    connect(loginPage_->closeButton(), &QPushButton::clicked, this,
            guarded(&WizardWindow::onClose));
    connect(fieldsPage_->closeButton(), &QPushButton::clicked, this,
            guarded(&WizardWindow::onClose));
    connect(reportPage_->closeButton(), &QPushButton::clicked, this,
            guarded(&WizardWindow::onClose));
    connect(fieldsPage_->checkAllButton(), &QPushButton::clicked, this,
            guarded(&WizardWindow::onCheckAll));
    connect(fieldsPage_->uncheckAllButton(), &QPushButton::clicked, this,
            guarded(&WizardWindow::onUncheckAll));
    connect(reportPage_->copyButton(), &QPushButton::clicked, this,
            guarded(&WizardWindow::onCopyReport));
    connect(reportPage_->saveButton(), &QPushButton::clicked, this,
            guarded(&WizardWindow::onSaveReport));
    // The lambda reads the fields and the connection when it is called, not now; dataModule_ may
    // still be null at that time.
    AddMarkedCopyButton(*reportPage_, state_, [this] {
        return import::MarkedCopyInfo{
            loginPage_->fileEdit()->text(), loginPage_->loginEdit()->text(),
            dataModule_ ? dataModule_->connection.options().connectionString : QString(),
            QDateTime::currentDateTime()};
    });
}

void WizardWindow::loadSettings() {
    showPage(loginPage_, loginPage_->loginEdit());
    loginPage_->loginEdit()->setText(settings::GetLastLogin());
    loginPage_->fileEdit()->setText(settings::LoadFileName());
    loginPage_->keepDataCheck()->setChecked(settings::LoadKeepData());
}

void WizardWindow::showPage(QWidget* page, QWidget* focus) {
    pages_->setCurrentWidget(page);
    // Rearmed on every page change, so the start button's guard starts again for each page shown.
    if (startGuard_) startGuard_->arm();
    if (focus) focus->setFocus();
}

PageButtons WizardWindow::currentButtons() const {
    QWidget* page = pages_->currentWidget();
    if (page == loginPage_) return loginPage_->buttons();
    if (page == fieldsPage_) return fieldsPage_->buttons();
    if (page == progressPage_) return progressPage_->buttons();
    // Any page not matched above, the report page included, falls through to the report page's
    // buttons.
    return reportPage_->buttons();
}

void WizardWindow::keyPressEvent(QKeyEvent* event) {
    const PageButtons buttons = currentButtons();
    QPushButton* target = nullptr;
    // Only unmodified or keypad keys count; Shift+Enter and the like go to the base handler.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            target = buttons.defaultButton;
        else if (event->key() == Qt::Key_Escape)
            target = buttons.cancelButton;
    }
    if (!target) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The key is accepted even when the target is hidden or disabled, so it does nothing further.
    if (target->isVisible() && target->isEnabled()) target->click();
    event->accept();
}

void WizardWindow::onStop() {
    // The rows the run holds are committed before the question waits.
    if (runningHost_) runningHost_->beforeQuestion();
    // The disabled Stop button is the signal that the host's stopRequested reports to the run.
    if (dialogs::ConfirmBox(msg::kConfirmStop)) progressPage_->stopButton()->setEnabled(false);
}

void WizardWindow::onClose() {
    close();
}

void WizardWindow::onCheckAll() {
    fieldsPage_->setAllChecked(true);
}

void WizardWindow::onUncheckAll() {
    fieldsPage_->setAllChecked(false);
}

void WizardWindow::closeEvent(QCloseEvent* event) {
    bool closing = false;
    // closing becomes true only after onClosed has returned, so the close event is accepted only
    // then.
    RunGuarded([&] {
        bool canClose = true;
        confirmClose(canClose);
        if (!canClose) return;
        onClosed();
        closing = true;
    });
    if (closing)
        event->accept();
    else
        event->ignore();
}

void WizardWindow::confirmClose(bool& canClose) {
    // During the run closing only offers to stop it; the window stays open
    // and shows the report when the run has ended.
    if (pages_->currentWidget() == progressPage_) {
        // Refusing here keeps the window open while onStop asks whether to stop the run.
        canClose = false;
        onStop();
        return;
    }
    canClose = dialogs::ConfirmBox(msg::kConfirmClose);
}

void WizardWindow::onClosed() {
    settings::SaveKeepData(loginPage_->keepDataCheck()->isChecked());
    settings::SaveFileName(loginPage_->fileEdit()->text());
    // The settings above are saved even when no data module was ever set.
    if (dataModule_) dataModule_->session.end();
}

}  // namespace wizard
