/*
 * The main wizard window: a fixed-size window scaled to the screen's DPI that stacks four pages
 * (login, fields, progress, report) and switches between them with showPage, which re-arms a click
 * guard on the start button. Every button handler runs through RunGuarded, and Enter and Escape go
 * to the current page's default and cancel buttons. Closing first asks FormCloseQuery, which
 * during the run only offers to stop it, then FormClose saves the settings and journals a logout.
 * FormCreate fills page 1 from the saved settings.
 */
#include "wizard/main_form.h"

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
#include "journal/journal.h"
#include "support/dialogs/message_boxes.h"
#include "wizard/click_guard.h"
#include "wizard/data_module.h"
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
constexpr int kFormPointSize = 8;

// Rounds pixels times dpi over 96 to the nearest integer: at 144 dpi the 592-pixel width becomes
// 888. Without a screen the design DPI is used, so the value comes back unchanged.
int Scaled(int pixels, const QScreen* screen) {
    const double dpi = screen ? screen->logicalDotsPerInchX() : kDesignDpi;
    return static_cast<int>(std::lround(pixels * dpi / kDesignDpi));
}

// The two fixed families are tried in order, with the base font's own family as the fallback; the
// size is always 8 points.
QFont FormFont(const QFont& base) {
    QFont font = base;
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), base.family()});
    font.setPointSize(kFormPointSize);
    return font;
}

}  // namespace

// A fixed-size window with a system menu, minimise and close boxes but no maximise box.
TfmMain::TfmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QString::fromUtf8(msg::kFormCaption));
    setFont(FormFont(font()));

    PC = new QStackedWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    P1 = new LoginPage(PC);
    P11 = new FieldsPage(PC);
    P2 = new ProgressPage(PC);
    P3 = new ReportPage(PC);
    // Pages are added in this order, so the stack indices run login, fields, progress, report.
    for (QWidget* page : {static_cast<QWidget*>(P1), static_cast<QWidget*>(P11),
                          static_cast<QWidget*>(P2), static_cast<QWidget*>(P3)})
        PC->addWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PC);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // The size is fixed to the scaled client area, then the window is centred on the primary
    // screen's available area; with no screen it stays where it is.
    setFixedSize(Scaled(kClientWidth, screen), Scaled(kClientHeight, screen));
    if (screen) move(screen->availableGeometry().center() - rect().center());

    // The start button stands where Next of page 1 does.
    startGuard_ = new ClickGuard(P11->Button1, this);
    connectHandlers();
    // FormCreate comes last because its showPage call arms startGuard_, which must already exist.
    FormCreate();
}

TfmMain::~TfmMain() = default;

void TfmMain::connectHandlers() {
    // Wraps a member handler in a lambda that calls it through RunGuarded, so each button handler
    // below runs under the same guard.
    auto guarded = [this](void (TfmMain::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(P1->pbNext, &QPushButton::clicked, this, guarded(&TfmMain::pbNextClick));
    connect(P11->Button1, &QPushButton::clicked, this, guarded(&TfmMain::pbNextClick));
    connect(P1->pbFile, &QPushButton::clicked, this, guarded(&TfmMain::pbFileClick));
    connect(P2->pbStop, &QPushButton::clicked, this, guarded(&TfmMain::pbStopClick));
    connect(P1->pbExit1, &QPushButton::clicked, this, guarded(&TfmMain::pbExit1Click));
    connect(P11->Button2, &QPushButton::clicked, this, guarded(&TfmMain::pbExit1Click));
    connect(P3->pbExit3, &QPushButton::clicked, this, guarded(&TfmMain::pbExit1Click));
    connect(P11->bCheckAll, &QPushButton::clicked, this, guarded(&TfmMain::bCheckAllClick));
    connect(P11->bUncheckAll, &QPushButton::clicked, this, guarded(&TfmMain::bUncheckAllClick));
    connect(P3->pbReportCopy, &QPushButton::clicked, this, guarded(&TfmMain::pbReportCopyClick));
    connect(P3->pbReportSave, &QPushButton::clicked, this, guarded(&TfmMain::pbReportSaveClick));
    // Each call of the lambda reads the file name, login, the connection string (empty when there
    // is no data module) and the current time.
    AddMarkedCopyButton(*P3, state_, [this] {
        return import::MarkedCopyInfo{P1->edFile->text(), P1->edLogin->text(),
                                      dm_ ? dm_->dbMain.options().connectionString : QString(),
                                      QDateTime::currentDateTime()};
    });
}

// Shows page 1 with the login field focused, then fills login, file name and keep-data choice from
// the saved settings.
void TfmMain::FormCreate() {
    showPage(P1, P1->edLogin);
    P1->edLogin->setText(settings::GetLastLogin());
    P1->edFile->setText(settings::LoadFileName());
    P1->cbKeepData->setChecked(settings::LoadKeepData());
}

// Every page switch re-arms the start guard when it exists; focus is set after the switch so it
// lands on a widget of the visible page.
void TfmMain::showPage(QWidget* page, QWidget* focus) {
    PC->setCurrentWidget(page);
    if (startGuard_) startGuard_->arm();
    if (focus) focus->setFocus();
}

// Any page other than the first three falls through to the report page's buttons.
PageButtons TfmMain::currentButtons() const {
    QWidget* page = PC->currentWidget();
    if (page == P1) return P1->buttons();
    if (page == P11) return P11->buttons();
    if (page == P2) return P2->buttons();
    return P3->buttons();
}

// Only unmodified Return or Enter (keypad included) and Escape are redirected; any other key or
// modifier goes to the base handler. When the target button is hidden or disabled, the key is
// still accepted but nothing is clicked.
void TfmMain::keyPressEvent(QKeyEvent* event) {
    const PageButtons buttons = currentButtons();
    QPushButton* target = nullptr;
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
    if (target->isVisible() && target->isEnabled()) target->click();
    event->accept();
}

// Confirmation disables the stop button; a refusal leaves everything as it was.
void TfmMain::pbStopClick() {
    if (dialogs::ConfirmBox(QString::fromUtf8(msg::kConfirmStop))) P2->pbStop->setEnabled(false);
}

// close() goes through closeEvent, so the exit buttons get the same confirmation as the window's
// close box.
void TfmMain::pbExit1Click() {
    close();
}

void TfmMain::bCheckAllClick() {
    P11->setAllChecked(true);
}

void TfmMain::bUncheckAllClick() {
    P11->setAllChecked(false);
}

// closing turns true only after FormClose has returned inside RunGuarded; otherwise the event is
// ignored and the window stays open.
void TfmMain::closeEvent(QCloseEvent* event) {
    bool closing = false;
    RunGuarded([&] {
        bool canClose = true;
        FormCloseQuery(canClose);
        if (!canClose) return;
        FormClose();
        closing = true;
    });
    if (closing)
        event->accept();
    else
        event->ignore();
}

// Outside the run page, the answer is the operator's yes or no to the close confirmation.
void TfmMain::FormCloseQuery(bool& canClose) {
    // During the run closing only offers to stop it; the window stays open
    // and shows the report when the run has ended.
    if (PC->currentWidget() == P2) {
        canClose = false;
        pbStopClick();
        return;
    }
    canClose = dialogs::ConfirmBox(QString::fromUtf8(msg::kConfirmClose));
}

// Settings are saved on every close; the logout goes to the journal only when the current page is
// not page 1, so a close from the login page writes none.
void TfmMain::FormClose() {
    settings::SaveKeepData(P1->cbKeepData->isChecked());
    settings::SaveFileName(P1->edFile->text());
    if (PC->currentWidget() != P1) {
        journal::WriteEvent(dm_->dbMain, QString::fromUtf8(journal::kLogout), QString(),
                            {QString::fromUtf8(journal::kLogoutDetail)});
    }
}

}  // namespace wizard
