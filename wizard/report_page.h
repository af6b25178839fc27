#pragma once

#include <QWidget>

#include "wizard/page_buttons.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace wizard {

// The report page. Its memo gathers the remarks during the run and shows the
// work report afterwards.
class ReportPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportPage(QWidget* parent = nullptr);

    PageButtons buttons() const { return {closeButton(), nullptr}; }

    void appendRemark(const QString& line);
    // Replaces the memo's text; CR LF line ends are shown as lines.
    void showReport(const QString& report);

    QLabel* reportLabel() const { return reportLabel_; }
    QPlainTextEdit* reportEdit() const { return reportEdit_; }
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* closeButton() const { return closeButton_; }

private:
    QLabel* reportLabel_ = nullptr;
    QPlainTextEdit* reportEdit_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace wizard
