#pragma once

#include <QWidget>

#include "import/import_host.h"
#include "wizard/page_buttons.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace wizard {

// The progress page: counters while the import runs, and Stop.
class ProgressPage : public QWidget {
    Q_OBJECT
public:
    explicit ProgressPage(QWidget* parent = nullptr);

    PageButtons buttons() const { return {nullptr, pbStop}; }

    void showCounters(const import::CardCounters& counters);
    void showRemarkCount(int count);
    void showProgress(int rowsHandled, int rowsPresent);
    // The database is locked by another program and the run waits for it.
    void showDatabaseWaiting(bool waiting);

    QLabel* laProcess;
    QLabel* laLine;
    QLabel* laEmpty;
    QLabel* laAdd;
    QLabel* laOverride;
    QLabel* laIgnoreDuplicate;
    QLabel* laEducation;
    QLabel* laPost;
    QLabel* laDepartment;
    QLabel* laRemark;
    QLabel* laDatabaseWaiting;
    QProgressBar* pbRows;
    QPushButton* pbStop;
};

}  // namespace wizard
