/*
 * Builds and runs a fixed-size message dialog, placing every child by hand instead of with a
 * layout. Sizes come from the font's average character size, the text wraps at half the primary
 * screen's width, and the buttons sit centred in one row under the icon and text. MessageButtons
 * is a bit set indexed by MessageButton, and the same value indexes kButtons for each button's
 * object name, caption and result code. ShowMessageFormAt creates the form, can move it, and
 * returns what exec gives: the pressed button's result, or Cancel when the form is closed.
 */
#include "wizard/dialogs/message_form.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <array>
#include <cmath>

namespace dialogs {

namespace {

constexpr int kIconSize = 32;
constexpr int kCaptionPadding = 20;
// Averaging over all 52 letters gives the character width that MetricsFor scales from;
// kLetterCount must equal the string's length.
constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kLetterCount = 52;

// TraitsOf indexes this table with the enum value, so the entries must follow the enum's order.
// Help has result None because pressing it emits helpRequested instead of closing the form.
const ButtonTraits kButtons[kMessageButtonCount] = {
    {"Yes", "&Да", result::Yes},
    {"No", "&Нет", result::No},
    {"OK", "OK", result::OK},
    {"Cancel", "Отмена", result::Cancel},
    {"Abort", "&Прервать", result::Abort},
    {"Retry", "П&овторить", result::Retry},
    {"Ignore", "П&ропустить", result::Ignore},
    {"All", "Для &всех", result::All},
    {"NoToAll", "Н&ет для всех", result::NoToAll},
    {"YesToAll", "Д&а для всех", result::YesToAll},
    {"Help", "&Справка", result::None},
    {"Close", "&Закрыть", result::Close},
};

// Measured once per process, in the font of the first dialog that shows the
// button, as the caption widths are meant to be reused by every dialog.
std::array<int, kMessageButtonCount> gButtonWidths{};

// One bit per button, e.g. a count of 12 gives 0x0FFF; fromBits masks off anything above.
constexpr uint16_t kValidBits = (1u << kMessageButtonCount) - 1;

// a*b/c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
    // Computed in double so a*b cannot overflow int. E.g. MulDiv(10, 7, 4) = 17.5 rounds to 18,
    // and MulDiv(8, 7, 4) = 14.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

QStyle::StandardPixmap IconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::mkWarning:
            return QStyle::SP_MessageBoxWarning;
        case MessageKind::mkError:
            return QStyle::SP_MessageBoxCritical;
        case MessageKind::mkInformation:
            return QStyle::SP_MessageBoxInformation;
        case MessageKind::mkConfirmation:
            return QStyle::SP_MessageBoxQuestion;
        case MessageKind::mkCustom:
            break;
    }
    // mkCustom has no icon; HasIcon keeps this value from ever being drawn.
    return QStyle::SP_CustomBase;
}

bool HasIcon(MessageKind kind) {
    return kind != MessageKind::mkCustom;
}

QScreen* Screen() {
    return QGuiApplication::primaryScreen();
}

// A width of zero means not yet measured. The first caller's font fixes the width for the rest of
// the process: the caption's single-line extent, with & taken as a mnemonic marker rather than
// drawn, plus 20 pixels.
int RememberWidth(MessageButton button, const QFontMetrics& metrics) {
    int& width = gButtonWidths[static_cast<int>(button)];
    if (width == 0) {
        const QString caption = QString::fromUtf8(TraitsOf(button).caption);
        const QRect r =
            metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
        width = r.width() + kCaptionPadding;
    }
    return width;
}

// The measures of one dialog, from the average character size.
struct Metrics {
    int horzMargin, vertMargin, horzSpacing, vertSpacing;
    int buttonWidth, buttonHeight, buttonSpacing;
};

// Horizontal values are in quarters of the average width and vertical values in eighths of its
// height. E.g. for 7x16, margins are 14 and 16, spacings 18 and 20, a button is 88x30 and the gap
// between buttons is 7.
Metrics MetricsFor(const QSize& avg) {
    const int w = avg.width();
    const int h = avg.height();
    return Metrics{MulDiv(8, w, 4),  MulDiv(8, h, 8),  MulDiv(10, w, 4), MulDiv(10, h, 8),
                   MulDiv(50, w, 4), MulDiv(15, h, 8), MulDiv(4, w, 4)};
}

}  // namespace

MessageButtons::MessageButtons(std::initializer_list<MessageButton> buttons) {
    // A duplicate button sets the same bit again, so it counts once.
    for (MessageButton b : buttons) bits_ |= static_cast<uint16_t>(1u << static_cast<int>(b));
}

MessageButtons MessageButtons::fromBits(uint16_t bits) {
    MessageButtons set;
    set.bits_ = bits & kValidBits;
    return set;
}

bool MessageButtons::has(MessageButton button) const {
    return (bits_ >> static_cast<int>(button)) & 1u;
}

int MessageButtons::count() const {
    int n = 0;
    // Only the first kMessageButtonCount bits are counted, matching the buttons the creation loop
    // can make.
    for (int i = 0; i < kMessageButtonCount; ++i) n += (bits_ >> i) & 1u;
    return n;
}

const ButtonTraits& TraitsOf(MessageButton button) {
    return kButtons[static_cast<int>(button)];
}

QString KindCaption(MessageKind kind) {
    switch (kind) {
        case MessageKind::mkWarning:
            return QStringLiteral("Предупреждение");
        case MessageKind::mkError:
            return QStringLiteral("Ошибка");
        case MessageKind::mkInformation:
            return QStringLiteral("Информация");
        case MessageKind::mkConfirmation:
            return QStringLiteral("Подтверждение");
        case MessageKind::mkCustom:
            break;
    }
    // mkCustom falls back to the application's display name as the title.
    return QGuiApplication::applicationDisplayName();
}

TMessageForm::TMessageForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    // The platform's message font stands for the system's non-client metrics.
    setFont(QApplication::font("QMessageBox"));
    setLayoutDirection(QGuiApplication::layoutDirection());
}

void TMessageForm::setRoles(QPushButton* defaultButton, QPushButton* cancelButton) {
    defaultButton_ = defaultButton;
    cancelButton_ = cancelButton;
}

void TMessageForm::HelpButtonPressed() {
    emit helpRequested(helpContext_, helpFile_);
}

void TMessageForm::keyPressEvent(QKeyEvent* event) {
    // Escape presses the cancel button; without one it does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // With no cancel button, or a disabled one, nothing happens, but the key is still accepted
        // so QDialog does not reject the form.
        if (cancelButton_ && cancelButton_->isEnabled()) cancelButton_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMessageForm::reject() {
    // The close box and every other reject path return Cancel, whatever buttons are shown, e.g. a
    // Yes/No form closed from its title bar gives Cancel, not No.
    done(result::Cancel);
}

QSize AverageCharSize(const QFont& font) {
    const QFontMetrics metrics(font);
    // Integer division truncates, e.g. a 364-pixel letter run gives an average width of 7.
    return QSize(metrics.horizontalAdvance(QLatin1String(kLetters)) / kLetterCount,
                 metrics.height());
}

int RememberedButtonWidth(MessageButton button) {
    return gButtonWidths[static_cast<int>(button)];
}

std::unique_ptr<TMessageForm> CreateMessageForm(const QString& text, MessageKind kind,
                                                MessageButtons buttons) {
    auto form = std::make_unique<TMessageForm>();
    const QFontMetrics fm(form->font());
    const Metrics m = MetricsFor(AverageCharSize(form->font()));

    // Starts from the metric width. Any shown button whose caption needs more widens every button,
    // so all buttons in the row share one width.
    int buttonWidth = m.buttonWidth;
    for (int i = 0; i < kMessageButtonCount; ++i) {
        const auto b = static_cast<MessageButton>(i);
        if (buttons.has(b)) buttonWidth = std::max(buttonWidth, RememberWidth(b, fm));
    }

    const QRect screen = Screen()->geometry();
    const bool rtl = form->layoutDirection() == Qt::RightToLeft;
    int textFlags = Qt::TextWordWrap | Qt::TextExpandTabs;
    if (rtl) textFlags |= Qt::AlignRight;
    // The wrap width is half the primary screen, e.g. 960 pixels on a 1920-wide screen; the
    // rectangle's height grows to fit the wrapped lines.
    const QRect textRect = fm.boundingRect(QRect(0, 0, screen.width() / 2, 0), textFlags, text);
    const int textWidth = textRect.width();
    const int textHeight = textRect.height();

    int blockWidth = textWidth;
    int blockHeight = textHeight;
    // The icon sits left of the text with horzSpacing between them, and the block is at least the
    // icon's 32 pixels tall.
    if (HasIcon(kind)) {
        blockWidth += kIconSize + m.horzSpacing;
        blockHeight = std::max(blockHeight, kIconSize);
    }

    const int n = buttons.count();
    // E.g. three 88-pixel buttons with a gap of 7 give 3*88 + 2*7 = 278.
    const int rowWidth = n > 0 ? n * buttonWidth + (n - 1) * m.buttonSpacing : 0;
    // The client is as wide as the wider of the text block and the button row, plus a margin on
    // each side.
    const int clientWidth = std::max(blockWidth, rowWidth) + 2 * m.horzMargin;
    const int clientHeight = blockHeight + m.buttonHeight + m.vertSpacing + 2 * m.vertMargin;
    form->setFixedSize(clientWidth, clientHeight);
    // Centred on the primary screen; ShowMessageFormAt can override either axis.
    form->move(screen.x() + screen.width() / 2 - clientWidth / 2,
               screen.y() + screen.height() / 2 - clientHeight / 2);
    form->setWindowTitle(KindCaption(kind));

    if (HasIcon(kind)) {
        auto* image = new QLabel(form.get());
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(form->style()->standardIcon(IconOf(kind)).pixmap(kIconSize, kIconSize));
        image->setGeometry(m.horzMargin, m.vertMargin, kIconSize, kIconSize);
    }

    auto* message = new QLabel(form.get());
    message->setObjectName(QStringLiteral("Message"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setText(text);
    // The text starts after the icon and its spacing, or at the margin when there is no icon.
    // Right-to-left mirrors that position against the client width.
    int left = blockWidth - textWidth + m.horzMargin;
    if (rtl) left = clientWidth - left - textWidth;
    message->setGeometry(left, m.vertMargin, textWidth, textHeight);

    // Default role: OK if shown, else Yes; the Retry fallback only takes effect when Retry is
    // shown. Cancel role: Cancel, else No, else OK, so in an OK-only form Escape presses OK.
    MessageButton defaultKind = MessageButton::btnRetry;
    if (buttons.has(MessageButton::btnOK))
        defaultKind = MessageButton::btnOK;
    else if (buttons.has(MessageButton::btnYes))
        defaultKind = MessageButton::btnYes;
    MessageButton cancelKind = MessageButton::btnOK;
    if (buttons.has(MessageButton::btnCancel))
        cancelKind = MessageButton::btnCancel;
    else if (buttons.has(MessageButton::btnNo))
        cancelKind = MessageButton::btnNo;

    QPushButton* defaultButton = nullptr;
    QPushButton* cancelButton = nullptr;
    // The row starts centred, e.g. a client width of 306 and a row of 278 give x = 14.
    int x = (clientWidth - rowWidth) / 2;
    // Buttons go below the taller of the icon and the text, one vertical spacing further down.
    const int y = blockHeight + m.vertMargin + m.vertSpacing;
    TMessageForm* owner = form.get();
    for (int i = 0; i < kMessageButtonCount; ++i) {
        const auto b = static_cast<MessageButton>(i);
        if (!buttons.has(b)) continue;
        const ButtonTraits& traits = TraitsOf(b);
        auto* button = new QPushButton(QString::fromUtf8(traits.caption), owner);
        button->setObjectName(QLatin1String(traits.name));
        button->setGeometry(x, y, buttonWidth, m.buttonHeight);
        if (b == defaultKind) {
            button->setDefault(true);
            defaultButton = button;
        }
        if (b == cancelKind) cancelButton = button;
        // Help does not close the form; it only emits helpRequested with the stored context and
        // file.
        if (b == MessageButton::btnHelp) {
            QObject::connect(button, &QPushButton::clicked, owner,
                             &TMessageForm::HelpButtonPressed);
        } else {
            // Captured by value, so each button closes the form with its own result code.
            const int code = traits.result;
            QObject::connect(button, &QPushButton::clicked, owner,
                             [owner, code] { owner->done(code); });
        }
        x += buttonWidth + m.buttonSpacing;
    }
    form->setRoles(defaultButton, cancelButton);
    // Initial focus goes to the default button, if there is one.
    if (defaultButton) defaultButton->setFocus();
    return form;
}

int ShowMessageFormAt(const QString& text, MessageKind kind, MessageButtons buttons,
                      int helpContext, int x, int y, const QString& helpFile) {
    std::unique_ptr<TMessageForm> form = CreateMessageForm(text, kind, buttons);
    form->setHelpContext(helpContext);
    form->setHelpFile(helpFile);
    // CreateMessageForm has already centred the form on the screen.
    if (x >= 0) form->move(x, form->y());
    if (y >= 0) form->move(form->x(), y);
    // exec blocks until done() is called; the unique_ptr destroys the form on return.
    return form->exec();
}

int ShowMessageForm(const QString& text, MessageKind kind, MessageButtons buttons,
                    int helpContext) {
    // Passing -1 for both keeps the centred position; no help file is given.
    return ShowMessageFormAt(text, kind, buttons, helpContext, -1, -1, QString());
}

}  // namespace dialogs
