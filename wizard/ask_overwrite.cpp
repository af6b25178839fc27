#include "wizard/ask_overwrite.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>

#include "wizard/messages.h"
#include "wizard/notices.h"

namespace wizard {

namespace {

// The check box sits 4 pixels from the left edge with its bottom 4 pixels
// above the client bottom, under the buttons; the layout reserves its height
// in an extra bottom row.
constexpr int kCheckBoxGap = 4;

class OverwriteQuestion : public QMessageBox {
public:
    OverwriteQuestion(const QString& question)
        : QMessageBox(QMessageBox::NoIcon, AppTitle(), question,
                      QMessageBox::Yes | QMessageBox::No) {
        setObjectName(QStringLiteral("dlgOverwrite"));
        setTextFormat(Qt::PlainText);
        button(QMessageBox::Yes)->setText(QStringLiteral("&Да"));
        button(QMessageBox::No)->setText(QStringLiteral("&Нет"));
        setDefaultButton(QMessageBox::Yes);
        setEscapeButton(QMessageBox::No);

        forAll_ = new QCheckBox(msg::kForAll, this);
        forAll_->setObjectName(QStringLiteral("cbForAll"));
        forAll_->adjustSize();
        // Added last: the message box rebuilds its layout when its parts
        // change, which would drop the row.
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            grid->addItem(new QSpacerItem(forAll_->width() + kCheckBoxGap, forAll_->height(),
                                          QSizePolicy::Minimum, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
        }
    }

    bool forAll() const { return forAll_->isChecked(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QMessageBox::resizeEvent(event);
        forAll_->move(kCheckBoxGap, height() - kCheckBoxGap - forAll_->height());
        forAll_->raise();
    }

private:
    QCheckBox* forAll_;
};

}  // namespace

bool AskOverwrite(const QString& question, bool& forAll) {
    OverwriteQuestion box(question);
    box.exec();
    const bool yes = box.clickedButton() == box.button(QMessageBox::Yes);
    forAll = box.forAll();
    return yes;
}

}  // namespace wizard
