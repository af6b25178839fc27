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

    PageButtons buttons() const { return {nextButton(), closeButton()}; }

    // Ticks or clears every item, from the first to the last.
    void setAllChecked(bool checked);
    bool isItemChecked(int item) const;

    QLabel* fieldsLabel() const { return fieldsLabel_; }
    QListWidget* fieldList() const { return fieldList_; }
    QPushButton* checkAllButton() const { return checkAllButton_; }
    QPushButton* uncheckAllButton() const { return uncheckAllButton_; }
    QPushButton* nextButton() const { return nextButton_; }
    QPushButton* closeButton() const { return closeButton_; }

private:
    QLabel* fieldsLabel_ = nullptr;
    QListWidget* fieldList_ = nullptr;
    QPushButton* checkAllButton_ = nullptr;
    QPushButton* uncheckAllButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace wizard
