#include "wizard/report_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "wizard/header_band.h"
#include "wizard/widget_factory.h"

namespace wizard {

ReportPage::ReportPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("P3"));

    laReport = NewLabel("Отчёт о проделанной работе:", "laReport", this);
    meReport = new QPlainTextEdit(this);
    meReport->setObjectName(QStringLiteral("meReport"));
    meReport->setReadOnly(true);
    meReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    meReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The page's own background: the memo is for reading, not for typing.
    QPalette palette = meReport->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    meReport->setPalette(palette);
    laReport->setBuddy(meReport);

    pbReportCopy = NewButton("Копировать", "pbReportCopy", this);
    pbReportSave = NewButton("Сохранить...", "pbReportSave", this);
    pbExit3 = NewButton("Закрыть", "pbExit3", this);
    pbExit3->setDefault(true);

    auto* memoButtons = new QHBoxLayout;
    memoButtons->addWidget(pbReportCopy);
    memoButtons->addWidget(pbReportSave);
    memoButtons->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(pbExit3);

    auto* page = new QVBoxLayout(this);
    page->addWidget(laReport);
    page->addWidget(meReport, 1);
    page->addLayout(memoButtons);
    page->addWidget(NewSeparator(this));
    page->addLayout(bottom);
}

void ReportPage::appendRemark(const QString& line) {
    meReport->appendPlainText(line);
}

void ReportPage::showReport(const QString& report) {
    QString lines = report;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    meReport->setPlainText(lines);
    // The report is read from its first line.
    meReport->moveCursor(QTextCursor::Start);
}

}  // namespace wizard
