#pragma once

#include <QWidget>

#include "wizard/page_buttons.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace wizard {

// The field page: which optional columns are loaded.
class FieldsPage : public QWidget {
    Q_OBJECT
public:
    explicit FieldsPage(QWidget* parent = nullptr);

    PageButtons buttons() const { return {Button1, Button2}; }

    // Ticks or clears every item, from the first to the last.
    void setAllChecked(bool checked);
    bool isItemChecked(int item) const;

    QLabel* Label4;
    QListWidget* lstWorkCols;
    QPushButton* bCheckAll;
    QPushButton* bUncheckAll;
    QPushButton* Button1;
    QPushButton* Button2;
};

}  // namespace wizard
