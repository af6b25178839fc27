#pragma once

// The program's own message dialog: Russian captions whatever the system's
// language, laid out from the average character size of the message font.

#include <QDialog>
#include <QSize>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>

class QFont;
class QPushButton;

namespace dialogs {

enum class MessageKind { mkWarning, mkError, mkInformation, mkConfirmation, mkCustom };

// In the order in which the buttons stand in the dialog, left to right.
enum class MessageButton {
    btnYes,
    btnNo,
    btnOK,
    btnCancel,
    btnAbort,
    btnRetry,
    btnIgnore,
    btnAll,
    btnNoToAll,
    btnYesToAll,
    btnHelp,
    btnClose,
};
inline constexpr int kMessageButtonCount = 12;

// Result codes of the modal dialog.
namespace result {
inline constexpr int None = 0;
inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
inline constexpr int Close = 8;
inline constexpr int All = 12;
inline constexpr int NoToAll = 13;
inline constexpr int YesToAll = 14;
}  // namespace result

// A set of buttons, 16 bits wide: bit n stands for the button of value n;
// bits 12 to 15 are never set.
class MessageButtons {
public:
    MessageButtons() = default;
    MessageButtons(std::initializer_list<MessageButton> buttons);
    static MessageButtons fromBits(uint16_t bits);

    uint16_t bits() const { return bits_; }
    bool has(MessageButton button) const;
    int count() const;

private:
    uint16_t bits_ = 0;
};

// The fixed traits of a button: component name, caption with its
// accelerator, result code.
struct ButtonTraits {
    const char* name;
    const char* caption;
    int result;
};
const ButtonTraits& TraitsOf(MessageButton button);

// Window caption of a kind ("Ошибка"...); the application's title for mkCustom.
QString KindCaption(MessageKind kind);

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    // Takes the system's message font.
    explicit TMessageForm(QWidget* parent = nullptr);

    void setHelpContext(int context) { helpContext_ = context; }
    int helpContext() const { return helpContext_; }
    void setHelpFile(const QString& file) { helpFile_ = file; }
    QString helpFile() const { return helpFile_; }

    QPushButton* defaultButton() const { return defaultButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    void setRoles(QPushButton* defaultButton, QPushButton* cancelButton);

signals:
    // There is no help system; whoever has one can listen here.
    void helpRequested(int context, const QString& file);

public slots:
    void HelpButtonPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    // The close box answers Cancel, as the platform does.
    void reject() override;

private:
    int helpContext_ = 0;
    QString helpFile_;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

// Width of the 52 Latin letters divided by 52 (remainder dropped), and the
// font's line height.
QSize AverageCharSize(const QFont& font);

// The remembered pixel width (caption + 20) of a button, 0 until a dialog
// with that button has been built. Shared by every dialog of the process.
int RememberedButtonWidth(MessageButton button);

// A new dialog, not yet shown, with no owner window.
std::unique_ptr<TMessageForm> CreateMessageForm(const QString& text, MessageKind kind,
                                                MessageButtons buttons);

// Shows the dialog modally at (x, y) (a negative coordinate keeps the
// centred one) and returns the result code of the button pressed.
int ShowMessageFormAt(const QString& text, MessageKind kind, MessageButtons buttons,
                      int helpContext, int x, int y, const QString& helpFile);
int ShowMessageForm(const QString& text, MessageKind kind, MessageButtons buttons, int helpContext);

}  // namespace dialogs
