/*
 * Declares page 1: a widget that creates its labels, edits, buttons and check box and hands each
 * one out through a getter. buttons() pairs Next with Close in the PageButtons that the main form
 * reads for Enter and Escape.
 */
#pragma once

#include <QWidget>

#include "wizard/page_buttons.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace wizard {

// Page 1: login, password, input file, keep-data choice.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget* parent = nullptr);

    // Built anew on each call from the current pointers, Next first and Close second.
    PageButtons buttons() const { return {nextButton(), closeButton()}; }

    QLabel* loginLabel() const { return loginLabel_; }
    QLineEdit* loginEdit() const { return loginEdit_; }
    QLabel* passwordLabel() const { return passwordLabel_; }
    QLineEdit* passwordEdit() const { return passwordEdit_; }
    QLabel* fileLabel() const { return fileLabel_; }
    QLineEdit* fileEdit() const { return fileEdit_; }
    QPushButton* browseButton() const { return browseButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QPushButton* nextButton() const { return nextButton_; }
    QCheckBox* keepDataCheck() const { return keepDataCheck_; }

private:
    // All null until the constructor builds them; the page owns the widgets through Qt parenting.
    QLabel* loginLabel_ = nullptr;
    QLineEdit* loginEdit_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLineEdit* fileEdit_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QCheckBox* keepDataCheck_ = nullptr;
};

}  // namespace wizard
