/*
 * Builds the report page: a caption, a read-only memo that does not wrap, Copy and Save on the
 * left under the memo, and Close on the right of the frame's row. During the run appendRemark adds
 * one line at a time; afterwards showReport replaces everything with the finished report.
 */
#include "wizard/report_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "wizard/page_frame.h"
#include "wizard/widget_factory.h"

namespace wizard {

ReportPage::ReportPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("P3"));

    reportLabel_ = NewLabel("Отчёт о проделанной работе:", "laReport", this);
    reportEdit_ = new QPlainTextEdit(this);
    reportEdit_->setObjectName(QStringLiteral("meReport"));
    reportEdit_->setReadOnly(true);
    // With no wrapping and both scroll bars always shown, long report lines scroll sideways and
    // the memo's size does not change with its content.
    reportEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    reportEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reportEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The page's own background: the memo is for reading, not for typing.
    QPalette palette = reportEdit_->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    reportEdit_->setPalette(palette);
    reportLabel_->setBuddy(reportEdit_);

    copyButton_ = NewButton("Копировать", "pbReportCopy", this);
    saveButton_ = NewButton("Сохранить...", "pbReportSave", this);
    closeButton_ = NewButton("Закрыть", "pbExit3", this);
    // Close is the button Enter presses on this page.
    closeButton_->setDefault(true);

    auto* memoButtons = new QHBoxLayout;
    memoButtons->addWidget(copyButton_);
    memoButtons->addWidget(saveButton_);
    memoButtons->addStretch(1);

    LayOutPage(this, {false, {}, {closeButton_}}, [&](QVBoxLayout* page) {
        page->addWidget(reportLabel_);
        // Stretch factor 1 gives the memo all the spare height of the page.
        page->addWidget(reportEdit_, 1);
        page->addLayout(memoButtons);
    });
}

void ReportPage::appendRemark(const QString& line) {
    // appendPlainText adds the line as a new paragraph at the end of the memo.
    reportEdit_->appendPlainText(line);
}

void ReportPage::showReport(const QString& report) {
    QString lines = report;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    reportEdit_->setPlainText(lines);
    // The report is read from its first line.
    reportEdit_->moveCursor(QTextCursor::Start);
}

}  // namespace wizard
