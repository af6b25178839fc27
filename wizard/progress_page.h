/*
 * Declares the progress page widget. Its constructor builds every label, the rows bar and Stop,
 * and keeps pointers to them. The run reports through showCounters, showRemarkCount, showProgress
 * and showDatabaseWaiting, which only change texts and bar values. The getters hand out the same
 * widgets, which the page owns as their Qt parent.
 */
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

    // No default button, so Enter presses nothing on this page, while Escape goes to Stop.
    PageButtons buttons() const { return {nullptr, stopButton()}; }

    void showCounters(const import::CardCounters& counters);
    void showRemarkCount(int count);
    void showProgress(const import::RunProgress& progress);
    // The database is locked by another program and the run waits for it.
    void showDatabaseWaiting(bool waiting);

    // Each getter returns the widget the constructor made; none is null once the page exists.
    QLabel* statusLabel() const { return statusLabel_; }
    QLabel* rowsReadLabel() const { return rowsReadLabel_; }
    QLabel* rowsSkippedLabel() const { return rowsSkippedLabel_; }
    QLabel* cardsAddedLabel() const { return cardsAddedLabel_; }
    QLabel* cardsOverwrittenLabel() const { return cardsOverwrittenLabel_; }
    QLabel* duplicatesIgnoredLabel() const { return duplicatesIgnoredLabel_; }
    QLabel* institutionsAddedLabel() const { return institutionsAddedLabel_; }
    QLabel* postsAddedLabel() const { return postsAddedLabel_; }
    QLabel* departmentsAddedLabel() const { return departmentsAddedLabel_; }
    QLabel* remarksLabel() const { return remarksLabel_; }
    QLabel* databaseWaitingLabel() const { return databaseWaitingLabel_; }
    QProgressBar* rowsBar() const { return rowsBar_; }
    QPushButton* stopButton() const { return stopButton_; }

private:
    // Null only until the constructor assigns them.
    QLabel* statusLabel_ = nullptr;
    QLabel* rowsReadLabel_ = nullptr;
    QLabel* rowsSkippedLabel_ = nullptr;
    QLabel* cardsAddedLabel_ = nullptr;
    QLabel* cardsOverwrittenLabel_ = nullptr;
    QLabel* duplicatesIgnoredLabel_ = nullptr;
    QLabel* institutionsAddedLabel_ = nullptr;
    QLabel* postsAddedLabel_ = nullptr;
    QLabel* departmentsAddedLabel_ = nullptr;
    QLabel* remarksLabel_ = nullptr;
    QLabel* databaseWaitingLabel_ = nullptr;
    QProgressBar* rowsBar_ = nullptr;
    QPushButton* stopButton_ = nullptr;
};

}  // namespace wizard
