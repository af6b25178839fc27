#include "wizard/fields_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "sheet/columns.h"
#include "wizard/header_band.h"
#include "wizard/widget_factory.h"

namespace wizard {

namespace {

constexpr int kGlyphSize = 24;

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

    Label4 = NewLabel("Загружаемые поля", "Label4", this);
    lstWorkCols = new QListWidget(this);
    lstWorkCols->setObjectName(QStringLiteral("lstWorkCols"));
    for (const QString& text : sheet::FieldListItems()) {
        auto* item = new QListWidgetItem(text, lstWorkCols);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    Label4->setBuddy(lstWorkCols);
    bCheckAll = NewPictureButton("Выбрать все", "bCheckAll", ":/wizard/images/check_all.svg", this);
    bUncheckAll =
        NewPictureButton("Снять выбор", "bUncheckAll", ":/wizard/images/uncheck_all.svg", this);
    Button1 = NewButton("Далее >>", "Button1", this);
    Button1->setDefault(true);
    Button2 = NewButton("Закрыть", "Button2", this);

    auto* side = new QVBoxLayout;
    side->addWidget(bCheckAll);
    side->addStretch(1);
    side->addWidget(bUncheckAll);

    auto* list = new QGridLayout;
    list->addWidget(Label4, 0, 0);
    list->addWidget(lstWorkCols, 1, 0);
    list->addLayout(side, 1, 1);
    list->setColumnStretch(0, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button2);
    bottom->addStretch(1);
    bottom->addWidget(Button1);

    auto* page = new QVBoxLayout(this);
    page->addWidget(new HeaderBand(this));
    page->addLayout(list, 1);
    page->addWidget(NewSeparator(this));
    page->addLayout(bottom);

    setTabOrder(lstWorkCols, bCheckAll);
    setTabOrder(bCheckAll, bUncheckAll);
    setTabOrder(bUncheckAll, Button2);
    setTabOrder(Button2, Button1);
}

void FieldsPage::setAllChecked(bool checked) {
    for (int i = 0; i < lstWorkCols->count(); ++i)
        lstWorkCols->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool FieldsPage::isItemChecked(int item) const {
    const QListWidgetItem* entry = lstWorkCols->item(item);
    return entry && entry->checkState() == Qt::Checked;
}

}  // namespace wizard
