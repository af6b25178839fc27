#include "wizard/progress_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "wizard/header_band.h"
#include "wizard/widget_factory.h"

namespace wizard {

namespace {

constexpr int kProcessPointSize = 10;
// Room for the largest count a sheet can give, so that a new value never
// changes a label's size and the page is never laid out again for it.
const char* const kWidestValue = "00000000";
const char* const kDatabaseWaiting = "База данных занята другой программой, ожидание...";

struct CounterRow {
    const char* caption;
    const char* valueName;
    QLabel* ProgressPage::*value;
};

const CounterRow kRows[] = {
    {"считано строк:", "laLine", &ProgressPage::laLine},
    {"пропущено строк:", "laEmpty", &ProgressPage::laEmpty},
    {"добавлено карточек:", "laAdd", &ProgressPage::laAdd},
    {"перезаписано карточек:", "laOverride", &ProgressPage::laOverride},
    {"игнорировано дубликатов:", "laIgnoreDuplicate", &ProgressPage::laIgnoreDuplicate},
    {"добавлено учебных заведений:", "laEducation", &ProgressPage::laEducation},
    {"добавлено должностей:", "laPost", &ProgressPage::laPost},
    {"добавлено подразделений:", "laDepartment", &ProgressPage::laDepartment},
    {"сделано замечаний:", "laRemark", &ProgressPage::laRemark},
};

}  // namespace

ProgressPage::ProgressPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("P2"));

    laProcess = NewWrappedLabel(
        "Идёт процесс считывания данных из входного файла и заполнение картотеки "
        "сотрудников....",
        "laProcess", kProcessPointSize, this);

    auto* counters = new QGridLayout;
    int row = 0;
    for (const CounterRow& counter : kRows) {
        QLabel* caption = NewLabel(counter.caption, "", this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLabel* value = NewLabel("0", counter.valueName, this);
        value->setFixedSize(value->fontMetrics().horizontalAdvance(QLatin1String(kWidestValue)),
                            value->sizeHint().height());
        this->*counter.value = value;
        counters->addWidget(caption, row, 0);
        counters->addWidget(value, row, 1);
        ++row;
    }
    counters->setColumnStretch(0, 1);
    counters->setColumnStretch(1, 1);

    // Rows handled against the rows present in the sheet.
    pbRows = new QProgressBar(this);
    pbRows->setObjectName(QStringLiteral("pbRows"));
    pbRows->setRange(0, 1);
    pbRows->setValue(0);
    pbRows->setFormat(QStringLiteral("0"));

    laDatabaseWaiting = NewLabel("", "laDatabaseWaiting", this);
    // Its place kept while empty, so that showing it lays nothing out again.
    laDatabaseWaiting->setFixedSize(
        laDatabaseWaiting->fontMetrics().horizontalAdvance(QString::fromUtf8(kDatabaseWaiting)) + 8,
        laDatabaseWaiting->fontMetrics().height());

    pbStop = NewButton("Стоп", "pbStop", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(pbStop);
    bottom->addStretch(1);

    auto* page = new QVBoxLayout(this);
    page->addWidget(laProcess);
    page->addLayout(counters);
    page->addWidget(pbRows);
    page->addWidget(laDatabaseWaiting);
    page->addStretch(1);
    page->addWidget(NewSeparator(this));
    page->addLayout(bottom);
}

void ProgressPage::showCounters(const import::CardCounters& c) {
    laLine->setText(QString::number(c.rowsRead));
    laEmpty->setText(QString::number(c.rowsSkipped));
    laAdd->setText(QString::number(c.cardsAdded));
    laOverride->setText(QString::number(c.cardsOverwritten));
    laIgnoreDuplicate->setText(QString::number(c.duplicatesIgnored));
    laEducation->setText(QString::number(c.institutionsAdded));
    laPost->setText(QString::number(c.postsAdded));
    laDepartment->setText(QString::number(c.departmentsAdded));
}

void ProgressPage::showRemarkCount(int count) {
    laRemark->setText(QString::number(count));
}

void ProgressPage::showDatabaseWaiting(bool waiting) {
    laDatabaseWaiting->setText(waiting ? QString::fromUtf8(kDatabaseWaiting) : QString());
}

void ProgressPage::showProgress(int rowsHandled, int rowsPresent) {
    const int maximum = std::max(rowsPresent, 1);
    pbRows->setRange(0, maximum);
    pbRows->setValue(std::clamp(rowsHandled, 0, maximum));
    pbRows->setFormat(QStringLiteral("%1 из %2").arg(rowsHandled).arg(rowsPresent));
}

}  // namespace wizard
