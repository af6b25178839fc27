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

    PageButtons buttons() const { return {pbExit3, nullptr}; }

    void appendRemark(const QString& line);
    // Replaces the memo's text; CR LF line ends are shown as lines.
    void showReport(const QString& report);

    QLabel* laReport;
    QPlainTextEdit* meReport;
    QPushButton* pbReportCopy;
    QPushButton* pbReportSave;
    QPushButton* pbExit3;
};

}  // namespace wizard
