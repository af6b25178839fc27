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

    PageButtons buttons() const { return {pbNext, pbExit1}; }

    QLabel* laLogin;
    QLineEdit* edLogin;
    QLabel* laPsw;
    QLineEdit* edPsw;
    QLabel* laFile;
    QLineEdit* edFile;
    QPushButton* pbFile;
    QPushButton* pbExit1;
    QPushButton* pbNext;
    QCheckBox* cbKeepData;
};

}  // namespace wizard
