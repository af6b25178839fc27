/*
 * Builds the field page: a checkable list filled from the sheet's field items, all unchecked at
 * first, with two picture buttons beside it to tick or clear every item, and Close and Next handed
 * to the shared page frame. setAllChecked and isItemChecked read and write the check state of
 * those list items by row, and Next is the page's default button.
 */
#include "wizard/fields_page.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "sheet/columns.h"
#include "wizard/page_frame.h"
#include "wizard/widget_factory.h"

namespace wizard {

namespace {

// Edge in pixels of the square icon drawn on each picture button.
constexpr int kGlyphSize = 24;

// Same as a plain factory button, plus an icon loaded from the resource path and drawn at
// kGlyphSize by kGlyphSize.
QPushButton* NewPictureButton(const char* caption, const char* name, const char* image,
                              QWidget* parent) {
    QPushButton* button = NewButton(caption, name, parent);
    button->setIcon(QIcon(QString::fromUtf8(image)));
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    return button;
}

}  // namespace

FieldsPage::FieldsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("P11"));

    fieldsLabel_ = NewLabel("Загружаемые поля", "Label4", this);
    fieldList_ = new QListWidget(this);
    fieldList_->setObjectName(QStringLiteral("lstWorkCols"));
    // Each item can be checked but starts unchecked, so nothing is loaded until the operator ticks
    // it.
    for (const QString& text : sheet::FieldListItems()) {
        auto* item = new QListWidgetItem(text, fieldList_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    fieldsLabel_->setBuddy(fieldList_);
    checkAllButton_ =
        NewPictureButton("Выбрать все", "bCheckAll", ":/wizard/images/check_all.svg", this);
    uncheckAllButton_ =
        NewPictureButton("Снять выбор", "bUncheckAll", ":/wizard/images/uncheck_all.svg", this);
    nextButton_ = NewButton("Далее >>", "Button1", this);
    nextButton_->setDefault(true);
    closeButton_ = NewButton("Закрыть", "Button2", this);

    auto* side = new QVBoxLayout;
    side->addWidget(checkAllButton_);
    // The stretch pushes the check-all button to the top of the list's height and the uncheck-all
    // button to the bottom.
    side->addStretch(1);
    side->addWidget(uncheckAllButton_);

    auto* list = new QGridLayout;
    list->addWidget(fieldsLabel_, 0, 0);
    list->addWidget(fieldList_, 1, 0);
    list->addLayout(side, 1, 1);
    // Only the list column stretches, so the button column keeps its natural width.
    list->setColumnStretch(0, 1);

    // Close and Next go to the frame as its two button groups; the list grid is added with stretch
    // 1, so it takes the page's spare height.
    LayOutPage(this, {true, {closeButton_}, {nextButton_}},
               [&](QVBoxLayout* page) { page->addLayout(list, 1); });

    // Tab runs from the list through the two picture buttons to Close and then Next.
    setTabOrder(fieldList_, checkAllButton_);
    setTabOrder(checkAllButton_, uncheckAllButton_);
    setTabOrder(uncheckAllButton_, closeButton_);
    setTabOrder(closeButton_, nextButton_);
}

void FieldsPage::setAllChecked(bool checked) {
    for (int i = 0; i < fieldList_->count(); ++i)
        fieldList_->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// QListWidget::item gives null for a row out of range, and that counts as unchecked: row 99 of a
// ten-item list returns false.
bool FieldsPage::isItemChecked(int item) const {
    const QListWidgetItem* entry = fieldList_->item(item);
    return entry && entry->checkState() == Qt::Checked;
}

}  // namespace wizard
