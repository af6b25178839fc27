// The program's own message dialog: captions, icons, buttons and their
// result codes, default and cancel roles, and the layout arithmetic.

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "modal_script.h"
#include "qt_print.h"
#include "wizard/dialogs/message_boxes.h"
#include "wizard/dialogs/message_form.h"

using namespace dialogs;
using wiztest::ModalScript;

namespace {

// Rounds half away from zero, as std::lround does, so 17.5 becomes 18. The layout checks below
// expect the form to round its dialog-unit conversions the same way.
int Round(double v) {
    return static_cast<int>(std::lround(v));
}

// Sorts the form's push buttons by x, so the list follows the row as it appears on screen rather
// than the order findChildren returns.
QList<QPushButton*> ButtonsLeftToRight(QWidget* form) {
    QList<QPushButton*> buttons = form->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

// --- kinds ---

struct KindCase {
    MessageKind kind;
    const char* caption;
    // Whether the form should hold a label named Image that is 32 by 32 and carries a pixmap.
    bool icon;
};

class MessageKinds : public testing::TestWithParam<KindCase> {};

// ASSERT_EQ on the icon's presence ends the case early when the icon is missing or unexpected, so
// the size and pixmap checks only run on an icon the table asks for.
TEST_P(MessageKinds, CaptionAndIcon) {
    const KindCase& c = GetParam();
    auto form = CreateMessageForm(QStringLiteral("Текст"), c.kind, {MessageButton::btnOK});
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
    auto* image = form->findChild<QLabel*>(QStringLiteral("Image"));
    ASSERT_EQ(image != nullptr, c.icon);
    if (image) {
        EXPECT_EQ(image->geometry().size(), QSize(32, 32));
        EXPECT_FALSE(image->pixmap().isNull());
    }
}

// Every kind except mkCustom has a fixed caption and an icon. The custom kind takes SheetIntake as
// its caption and shows no image.
INSTANTIATE_TEST_SUITE_P(All, MessageKinds,
                         testing::Values(KindCase{MessageKind::mkWarning, "Предупреждение", true},
                                         KindCase{MessageKind::mkError, "Ошибка", true},
                                         KindCase{MessageKind::mkInformation, "Информация", true},
                                         KindCase{MessageKind::mkConfirmation, "Подтверждение",
                                                  true},
                                         KindCase{MessageKind::mkCustom, "SheetIntake", false}));

// --- buttons: names, captions, result codes ---

struct ButtonCase {
    MessageButton button;
    const char* name;
    const char* caption;
    // The code ShowMessageForm must return when this button is the only one on the form and is
    // pressed.
    int result;
};

class MessageButtonsTable : public testing::TestWithParam<ButtonCase> {};

// Each button is shown alone on a custom form, found by its object name, checked for its caption
// (including the & accelerator marker) and clicked. The form's return value must be that button's
// code.
TEST_P(MessageButtonsTable, PressingGivesItsResultCode) {
    const ButtonCase& c = GetParam();
    ModalScript script;
    script.then([&](QWidget* dialog) {
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
        button->click();
    });
    const int code =
        ShowMessageForm(QStringLiteral("Вопрос"), MessageKind::mkCustom, {c.button}, 0);
    // A pending() of zero shows that the queued action was used up on this one dialog.
    EXPECT_EQ(code, c.result);
    EXPECT_EQ(script.pending(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    All, MessageButtonsTable,
    testing::Values(ButtonCase{MessageButton::btnYes, "Yes", "&Да", 6},
                    ButtonCase{MessageButton::btnNo, "No", "&Нет", 7},
                    ButtonCase{MessageButton::btnOK, "OK", "OK", 1},
                    ButtonCase{MessageButton::btnCancel, "Cancel", "Отмена", 2},
                    ButtonCase{MessageButton::btnAbort, "Abort", "&Прервать", 3},
                    ButtonCase{MessageButton::btnRetry, "Retry", "П&овторить", 4},
                    ButtonCase{MessageButton::btnIgnore, "Ignore", "П&ропустить", 5},
                    ButtonCase{MessageButton::btnAll, "All", "Для &всех", 12},
                    ButtonCase{MessageButton::btnNoToAll, "NoToAll", "Н&ет для всех", 13},
                    ButtonCase{MessageButton::btnYesToAll, "YesToAll", "Д&а для всех", 14},
                    ButtonCase{MessageButton::btnClose, "Close", "&Закрыть", 8}));

// The help context passed as the last argument, 77, must reach the helpRequested signal. After
// Help the form must still be visible; only OK ends it.
TEST(MessageForm, HelpButtonDoesNotClose) {
    ModalScript script;
    int helpCalls = 0;
    script.then([&](QWidget* dialog) {
        auto* form = static_cast<TMessageForm*>(dialog);
        QObject::connect(form, &TMessageForm::helpRequested, [&](int context, const QString&) {
            ++helpCalls;
            EXPECT_EQ(context, 77);
        });
        form->findChild<QPushButton*>(QStringLiteral("Help"))->click();
        EXPECT_TRUE(form->isVisible());
        form->findChild<QPushButton*>(QStringLiteral("OK"))->click();
    });
    const int code = ShowMessageForm(QStringLiteral("Справка?"), MessageKind::mkInformation,
                                     {MessageButton::btnOK, MessageButton::btnHelp}, 77);
    EXPECT_EQ(code, result::OK);
    EXPECT_EQ(helpCalls, 1);
}

TEST(MessageForm, ButtonsStandInTableOrder) {
    // fromBits(0xFFFF) sets every bit, so every button appears, and the row must follow the table
    // order.
    auto form = CreateMessageForm(QStringLiteral("Все"), MessageKind::mkCustom,
                                  MessageButtons::fromBits(0xFFFF));
    QStringList names;
    for (QPushButton* b : ButtonsLeftToRight(form.get())) names << b->objectName();
    EXPECT_EQ(names.join(','), QStringLiteral("Yes,No,OK,Cancel,Abort,Retry,Ignore,All,NoToAll,"
                                              "YesToAll,Help,Close"));
    // Only the low twelve bits survive, turning 0xFFFF into 0x0FFF: one bit for each of the twelve
    // names expected above.
    EXPECT_EQ(MessageButtons::fromBits(0xFFFF).bits(), 0x0FFF);
}

// --- default and cancel roles ---

MessageButtons SetOf(const std::vector<MessageButton>& list) {
    // Starts from an empty set, so an empty list gives no buttons. Each button's bits are ORed in,
    // so a duplicate leaves the set unchanged.
    MessageButtons set;
    for (MessageButton b : list)
        set = MessageButtons::fromBits(set.bits() | MessageButtons{b}.bits());
    return set;
}

struct RoleCase {
    std::vector<MessageButton> buttons;
    const char* defaultName;  // "" for none
    // Object name of the button Escape should act on, or empty when the form has none.
    const char* cancelName;
};

class MessageRoles : public testing::TestWithParam<RoleCase> {};

// Besides the named roles, only the default button may report isDefault, so no other button in the
// row takes Enter.
TEST_P(MessageRoles, DefaultAndCancel) {
    const RoleCase& c = GetParam();
    auto form = CreateMessageForm(QStringLiteral("Роли"), MessageKind::mkWarning, SetOf(c.buttons));
    const QString def = form->defaultButton() ? form->defaultButton()->objectName() : QString();
    const QString cancel = form->cancelButton() ? form->cancelButton()->objectName() : QString();
    EXPECT_EQ(def, QString::fromLatin1(c.defaultName));
    EXPECT_EQ(cancel, QString::fromLatin1(c.cancelName));
    for (QPushButton* b : form->findChildren<QPushButton*>())
        EXPECT_EQ(b->isDefault(), b == form->defaultButton()) << b->objectName().toStdString();
}

// The cases trace the role rules. Yes or OK takes default over No, and Cancel takes the cancel
// role over No. A lone OK fills both roles. Retry is the default among Abort, Retry and Ignore.
// Abort with Ignore, or a lone Close, get neither role.
INSTANTIATE_TEST_SUITE_P(
    All, MessageRoles,
    testing::Values(
        RoleCase{{MessageButton::btnOK}, "OK", "OK"},
        RoleCase{{MessageButton::btnYes, MessageButton::btnNo}, "Yes", "No"},
        RoleCase{{MessageButton::btnYes, MessageButton::btnNo, MessageButton::btnCancel},
                 "Yes",
                 "Cancel"},
        RoleCase{{MessageButton::btnOK, MessageButton::btnCancel}, "OK", "Cancel"},
        RoleCase{{MessageButton::btnOK, MessageButton::btnYes, MessageButton::btnNo}, "OK", "No"},
        RoleCase{{MessageButton::btnAbort, MessageButton::btnRetry, MessageButton::btnIgnore},
                 "Retry",
                 ""},
        RoleCase{{MessageButton::btnAbort, MessageButton::btnIgnore}, "", ""},
        RoleCase{{MessageButton::btnClose}, "", ""}));

// Keys and the close box, through the real dialog.
struct KeyCase {
    const char* label;
    std::vector<MessageButton> buttons;
    // Action the script runs on the open dialog to end it.
    std::function<void(QWidget*)> act;
    int expected;
};

// Each case gets a fresh ModalScript, so no queued action carries into the next dialog. The
// expected codes follow the roles checked above, and the close box gives Cancel even when no
// Cancel button exists.
TEST(MessageForm, EnterEscapeAndCloseBox) {
    auto key = [](Qt::Key k) { return [k](QWidget* dialog) { QTest::keyClick(dialog, k); }; };
    // Escape without a cancel button does nothing; the test then closes the
    // window, which answers Cancel.
    auto escapeThenClose = [](QWidget* dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        dialog->close();
    };
    const KeyCase cases[] = {
        {"error enter", {MessageButton::btnOK}, key(Qt::Key_Return), result::OK},
        {"error escape", {MessageButton::btnOK}, key(Qt::Key_Escape), result::OK},
        {"confirm enter",
         {MessageButton::btnYes, MessageButton::btnNo},
         key(Qt::Key_Return),
         result::Yes},
        {"confirm escape",
         {MessageButton::btnYes, MessageButton::btnNo},
         key(Qt::Key_Escape),
         result::No},
        {"confirm close box",
         {MessageButton::btnYes, MessageButton::btnNo},
         [](QWidget* d) { d->close(); },
         result::Cancel},
        {"retry enter",
         {MessageButton::btnAbort, MessageButton::btnRetry, MessageButton::btnIgnore},
         key(Qt::Key_Return),
         result::Retry},
        {"no cancel escape",
         {MessageButton::btnAbort, MessageButton::btnRetry, MessageButton::btnIgnore},
         escapeThenClose,
         result::Cancel},
    };
    for (const KeyCase& c : cases) {
        ModalScript script;
        script.then(c.act);
        const int code = ShowMessageForm(QStringLiteral("Клавиши"), MessageKind::mkConfirmation,
                                         SetOf(c.buttons), 0);
        EXPECT_EQ(code, c.expected) << c.label;
        EXPECT_TRUE(script.unexpected().isEmpty()) << c.label;
    }
}

// The four dialogs open in turn and the script answers them in the same order. Escape on the last
// confirm presses No, its cancel button, so ConfirmBox gives false just as it does for No.
TEST(MessageBoxes, ErrorBoxAndConfirmBox) {
    ModalScript script;
    script.press(QStringLiteral("OK"))
        .press(QStringLiteral("Yes"))
        .press(QStringLiteral("No"))
        .then([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    ErrorBox(QStringLiteral("Входной файл не найден!"));
    EXPECT_TRUE(ConfirmBox(QStringLiteral("Да?")));
    EXPECT_FALSE(ConfirmBox(QStringLiteral("Нет?")));
    EXPECT_FALSE(ConfirmBox(QStringLiteral("Отмена?")));
    // Four recorded dialogs means no extra box was opened along the way.
    ASSERT_EQ(script.seen().size(), 4);
    EXPECT_EQ(script.seen()[0].title, QStringLiteral("Ошибка"));
    EXPECT_EQ(script.seen()[0].text, QStringLiteral("Входной файл не найден!"));
    EXPECT_EQ(script.seen()[1].title, QStringLiteral("Подтверждение"));
}

// --- layout ---

struct Measures {
    int hm, vm, hs, vs, bw, bh, bs;
};

// Converts dialog units to pixels. Horizontal values are multiplied by the average character width
// over 4, vertical ones by its height over 8. With a 7 by 16 average, 8, 8, 10, 10, 50, 15 and 4
// become 14, 16, 18 (17.5 rounded up), 20, 88, 30 and 7.
Measures MeasuresOf(const QWidget* form) {
    const QSize avg = AverageCharSize(form->font());
    const int w = avg.width(), h = avg.height();
    return {Round(8.0 * w / 4),  Round(8.0 * h / 8),  Round(10.0 * w / 4), Round(10.0 * h / 8),
            Round(50.0 * w / 4), Round(15.0 * h / 8), Round(4.0 * w / 4)};
}

// The width is the advance of the 52 letters divided by 52 with integer division, so an advance of
// 370 gives 7. The height is the font's full line height.
TEST(MessageFormLayout, AverageCharSizeIsTheLettersWidthOver52) {
    QFont font = QApplication::font("QMessageBox");
    const QFontMetrics fm(font);
    const QSize avg = AverageCharSize(font);
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(avg.width(), letters / 52);
    EXPECT_EQ(avg.height(), fm.height());
}

// Checks the whole one-line layout. The icon sits at the margins and the text follows the icon
// plus spacing. OK sits one vertical spacing below the taller of text and icon. The form fits all
// of this with a margin on each side.
TEST(MessageFormLayout, OneLineErrorHasOneCentredOkUnderTheText) {
    auto form = CreateMessageForm(QStringLiteral("Ошибка при обращении к базе данных!"),
                                  MessageKind::mkError, {MessageButton::btnOK});
    const Measures m = MeasuresOf(form.get());
    auto* label = form->findChild<QLabel*>(QStringLiteral("Message"));
    auto* image = form->findChild<QLabel*>(QStringLiteral("Image"));
    auto* ok = form->findChild<QPushButton*>(QStringLiteral("OK"));
    ASSERT_TRUE(label && image && ok);

    EXPECT_EQ(image->pos(), QPoint(m.hm, m.vm));
    EXPECT_EQ(label->x(), m.hm + 32 + m.hs) << "the text starts after the icon and the spacing";
    EXPECT_EQ(label->y(), m.vm);
    // The text block is as tall as the taller of the label and the 32 pixel icon, and as wide as
    // the label, the icon and the spacing between them.
    const int blockHeight = std::max(label->height(), 32);
    const int blockWidth = label->width() + 32 + m.hs;
    EXPECT_EQ(ok->y(), blockHeight + m.vm + m.vs);
    EXPECT_EQ(ok->height(), m.bh);
    EXPECT_GE(ok->width(), m.bw);
    // Integer division: a 301 pixel wide form with an 88 pixel button puts the button at x = 106.
    EXPECT_EQ(ok->x(), (form->width() - ok->width()) / 2) << "centred";
    EXPECT_EQ(form->width(), std::max(blockWidth, ok->width()) + 2 * m.hm);
    EXPECT_EQ(form->height(), blockHeight + m.bh + m.vs + 2 * m.vm);
    // Equal minimum and maximum sizes pin the form to the computed size.
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "a dialog is not resizable";
}

TEST(MessageFormLayout, ButtonRowIsCentredWithSpacing) {
    auto form =
        CreateMessageForm(QStringLiteral("Коротко"), MessageKind::mkConfirmation,
                          {MessageButton::btnYes, MessageButton::btnNo, MessageButton::btnCancel});
    const Measures m = MeasuresOf(form.get());
    const QList<QPushButton*> row = ButtonsLeftToRight(form.get());
    ASSERT_EQ(row.size(), 3);
    for (int i = 1; i < row.size(); ++i) {
        // Each button starts one button width plus the gap after the previous one. Three 88 pixel
        // buttons with a 7 pixel gap span 278 pixels.
        EXPECT_EQ(row[i]->x() - row[i - 1]->x(), row[0]->width() + m.bs);
        EXPECT_EQ(row[i]->y(), row[0]->y());
        EXPECT_EQ(row[i]->width(), row[0]->width());
    }
    const int rowWidth = 3 * row[0]->width() + 2 * m.bs;
    // The row as a whole is centred the same way as a single button.
    EXPECT_EQ(row[0]->x(), (form->width() - rowWidth) / 2);
}

TEST(MessageFormLayout, ShortTextWithIconGetsA32PixelBlock) {
    auto form =
        CreateMessageForm(QStringLiteral("Да"), MessageKind::mkInformation, {MessageButton::btnOK});
    const Measures m = MeasuresOf(form.get());
    auto* label = form->findChild<QLabel*>(QStringLiteral("Message"));
    // This makes sure the icon, not the text, sets the block height before the button's y is
    // checked.
    ASSERT_LT(label->height(), 32);
    EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("OK"))->y(), 32 + m.vm + m.vs);
}

TEST(MessageFormLayout, CustomKindHasNoIconAndTextAtTheMargin) {
    auto form = CreateMessageForm(QStringLiteral("Без значка"), MessageKind::mkCustom,
                                  {MessageButton::btnOK});
    const Measures m = MeasuresOf(form.get());
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Image")), nullptr);
    // Without an icon the text starts at the left margin instead of after the icon and spacing.
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Message"))->x(), m.hm);
}

// Twenty repeats make a text far wider than the limit. The label must stop at half the primary
// screen's width, yet come close to it (over three quarters of that limit), and wrap to more than
// three lines.
TEST(MessageFormLayout, LongTextWrapsAtHalfTheScreenWidth) {
    const QString sentence = QStringLiteral("Находящиеся в строке паспортные данные уже есть. ");
    auto form =
        CreateMessageForm(sentence.repeated(20), MessageKind::mkWarning, {MessageButton::btnOK});
    auto* label = form->findChild<QLabel*>(QStringLiteral("Message"));
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    EXPECT_LE(label->width(), half);
    EXPECT_GT(label->width(), half * 3 / 4);
    EXPECT_GT(label->height(), 3 * QFontMetrics(form->font()).height());
    EXPECT_TRUE(label->wordWrap());
}

// RememberedButtonWidth gives a width kept for each button, taken from its caption. The button's
// width is the larger of that and the standard button width.
TEST(MessageFormLayout, ButtonWidthRisesToTheRememberedCaptionWidth) {
    auto first = CreateMessageForm(QStringLiteral("x"), MessageKind::mkCustom,
                                   {MessageButton::btnNoToAll, MessageButton::btnYesToAll});
    const int remembered = std::max(RememberedButtonWidth(MessageButton::btnNoToAll),
                                    RememberedButtonWidth(MessageButton::btnYesToAll));
    // More than 20 pixels shows the captions were measured and not left at zero.
    ASSERT_GT(remembered, 20);
    const QPushButton* button = first->findChild<QPushButton*>(QStringLiteral("NoToAll"));
    EXPECT_EQ(button->width(), std::max(MeasuresOf(first.get()).bw, remembered));

    // The widths are remembered for the process: a dialog built later in
    // another font keeps them.
    const int noToAll = RememberedButtonWidth(MessageButton::btnNoToAll);
    const QFont saved = QApplication::font("QMessageBox");
    QFont large = saved;
    // Tripling the point size would give wider captions if they were measured again.
    large.setPointSize(saved.pointSize() * 3);
    QApplication::setFont(large, "QMessageBox");
    auto later =
        CreateMessageForm(QStringLiteral("x"), MessageKind::mkCustom, {MessageButton::btnNoToAll});
    // The font is restored before any check, so a failed expectation cannot leave the larger font
    // in place for later tests.
    QApplication::setFont(saved, "QMessageBox");
    EXPECT_EQ(RememberedButtonWidth(MessageButton::btnNoToAll), noToAll);
    EXPECT_EQ(later->findChild<QPushButton*>(QStringLiteral("NoToAll"))->width(),
              std::max(MeasuresOf(later.get()).bw, noToAll));
}

// The dialog records its position while open and ends itself with done. The two numbers passed to
// ShowMessageFormAt must become its top-left corner.
TEST(MessageFormLayout, ShownAtTheGivenPlace) {
    ModalScript script;
    QPoint where;
    script.then([&](QWidget* d) {
        where = d->pos();
        static_cast<QDialog*>(d)->done(result::OK);
    });
    ShowMessageFormAt(QStringLiteral("Здесь"), MessageKind::mkCustom, {MessageButton::btnOK}, 0, 10,
                      20, QString());
    EXPECT_EQ(where, QPoint(10, 20));
}

}  // namespace
