/*
 * Builds the progress page and refreshes it while the import runs. The constructor creates the
 * status text, a two-column grid of nine caption and value label pairs, the rows bar, a waiting
 * line and Stop. It hands them to LayOutPage with no header band and Stop alone on the left. The
 * show methods only set texts and bar values; the value labels and the waiting line keep fixed
 * sizes, so these updates never change the layout.
 */
#include "wizard/progress_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "wizard/page_frame.h"
#include "wizard/widget_factory.h"

namespace wizard {

namespace {

// Point size of the status text, passed to NewWrappedLabel.
constexpr int kProcessPointSize = 10;
// Room for the largest count a sheet can give, so that a new value never
// changes a label's size and the page is never laid out again for it.
const char* const kWidestValue = "00000000";
const QString kDatabaseWaiting =
    QStringLiteral("База данных занята другой программой, ожидание...");

}  // namespace

ProgressPage::ProgressPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("P2"));

    statusLabel_ = NewWrappedLabel(
        "Идёт процесс считывания данных из входного файла и заполнение картотеки "
        "сотрудников....",
        "laProcess", kProcessPointSize, this);

    // Binds a caption, the value label's object name and the member that receives the label, so
    // one loop builds all nine rows.
    struct CounterRow {
        const char* caption;
        const char* valueName;
        QLabel* ProgressPage::*value;
    };

    const CounterRow rows[] = {
        {"считано строк:", "laLine", &ProgressPage::rowsReadLabel_},
        {"пропущено строк:", "laEmpty", &ProgressPage::rowsSkippedLabel_},
        {"добавлено карточек:", "laAdd", &ProgressPage::cardsAddedLabel_},
        {"перезаписано карточек:", "laOverride", &ProgressPage::cardsOverwrittenLabel_},
        {"игнорировано дубликатов:", "laIgnoreDuplicate", &ProgressPage::duplicatesIgnoredLabel_},
        {"добавлено учебных заведений:", "laEducation", &ProgressPage::institutionsAddedLabel_},
        {"добавлено должностей:", "laPost", &ProgressPage::postsAddedLabel_},
        {"добавлено подразделений:", "laDepartment", &ProgressPage::departmentsAddedLabel_},
        {"сделано замечаний:", "laRemark", &ProgressPage::remarksLabel_},
    };

    auto* counters = new QGridLayout;
    int row = 0;
    for (const CounterRow& counter : rows) {
        QLabel* caption = NewLabel(counter.caption, "", this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLabel* value = NewLabel("0", counter.valueName, this);
        // Eight zero digits wide in the label's own font, at the label's natural height.
        value->setFixedSize(value->fontMetrics().horizontalAdvance(QLatin1String(kWidestValue)),
                            value->sizeHint().height());
        // Stores the label through the member pointer; for example, the first row fills
        // rowsReadLabel_.
        this->*counter.value = value;
        counters->addWidget(caption, row, 0);
        counters->addWidget(value, row, 1);
        ++row;
    }
    // Equal stretch splits the width in halves, so the right-aligned captions meet the values in
    // the middle.
    counters->setColumnStretch(0, 1);
    counters->setColumnStretch(1, 1);

    // Rows handled against the rows present in the sheet.
    rowsBar_ = new QProgressBar(this);
    rowsBar_->setObjectName(QStringLiteral("pbRows"));
    // A range of 0..1 at value 0 shows an empty bar with the text 0 until the first showProgress.
    rowsBar_->setRange(0, 1);
    rowsBar_->setValue(0);
    rowsBar_->setFormat(QStringLiteral("0"));

    databaseWaitingLabel_ = NewLabel("", "laDatabaseWaiting", this);
    // Its place kept while empty, so that showing it lays nothing out again.
    databaseWaitingLabel_->setFixedSize(
        databaseWaitingLabel_->fontMetrics().horizontalAdvance(kDatabaseWaiting) + 8,
        databaseWaitingLabel_->fontMetrics().height());

    stopButton_ = NewButton("Стоп", "pbStop", this);
    // No header band, and Stop is the only button, on the left of the row.
    LayOutPage(this, {false, {stopButton_}, {}}, [&](QVBoxLayout* page) {
        page->addWidget(statusLabel_);
        page->addLayout(counters);
        page->addWidget(rowsBar_);
        page->addWidget(databaseWaitingLabel_);
        page->addStretch(1);
    });
}

// Remarks are not among these counters; showRemarkCount sets that label.
void ProgressPage::showCounters(const import::CardCounters& c) {
    rowsReadLabel_->setText(QString::number(c.rowsRead));
    rowsSkippedLabel_->setText(QString::number(c.rowsSkipped));
    cardsAddedLabel_->setText(QString::number(c.cardsAdded));
    cardsOverwrittenLabel_->setText(QString::number(c.cardsOverwritten));
    duplicatesIgnoredLabel_->setText(QString::number(c.duplicatesIgnored));
    institutionsAddedLabel_->setText(QString::number(c.institutionsAdded));
    postsAddedLabel_->setText(QString::number(c.postsAdded));
    departmentsAddedLabel_->setText(QString::number(c.departmentsAdded));
}

void ProgressPage::showRemarkCount(int count) {
    remarksLabel_->setText(QString::number(count));
}

void ProgressPage::showDatabaseWaiting(bool waiting) {
    // An empty text clears the line but keeps its fixed place.
    databaseWaitingLabel_->setText(waiting ? kDatabaseWaiting : QString());
}

// With rowsPresent 500 and rowsHandled 120 the bar reads "120 из 500". With rowsPresent negative
// and share half of kWhole, it reads "120 (50%)", the percentage truncated by integer division.
void ProgressPage::showProgress(const import::RunProgress& progress) {
    rowsBar_->setRange(0, import::RunProgress::kWhole);
    // The range is set on every call, replacing the initial 0..1, and the value is held within
    // 0..kWhole even if share falls outside it.
    rowsBar_->setValue(std::clamp(progress.share, 0, import::RunProgress::kWhole));
    // Rows against the rows the sheet says it holds; a share of the sheet
    // when it does not say.
    rowsBar_->setFormat(
        progress.rowsPresent >= 0
            ? QStringLiteral("%1 из %2").arg(progress.rowsHandled).arg(progress.rowsPresent)
            : QStringLiteral("%1 (%2%)")
                  .arg(progress.rowsHandled)
                  .arg(progress.share * 100 / import::RunProgress::kWhole));
}

}  // namespace wizard
