/*
 * Adds a button to the report page that saves a marked-up copy of the input workbook. The click
 * runs under RunGuarded: it asks info for the copy's details and proposes a path from the input
 * file. The operator picks a name in a save dialog that uses the name-only icon provider, and the
 * copy is written under a wait cursor and confirmed with a notice. A cancelled dialog writes
 * nothing.
 */
#include "wizard/marked_copy_button.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include "wizard/name_only_icons.h"
#include "wizard/notices.h"
#include "wizard/report_page.h"
#include "wizard/widget_factory.h"

namespace wizard {

namespace {

// The box layout of the page that holds the widget.
QBoxLayout* RowOf(QWidget& page, QWidget* widget) {
    // Returns the first box layout among the page's descendants that holds the widget, or null
    // when none does.
    for (QBoxLayout* row : page.findChildren<QBoxLayout*>()) {
        if (row->indexOf(widget) >= 0) return row;
    }
    return nullptr;
}

// The wait cursor while the copy is written (a large sheet takes seconds).
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Not copyable, so each override the constructor sets is restored exactly once.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void SaveMarkedCopy(QWidget* parent, const import::RunState& state,
                    const import::MarkedCopyInfo& info) {
    const QString proposed = import::MarkedCopyDefaultPath(info.inputFile);
    // Declared first so that it outlives the dialog that lists files with it.
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent, QStringLiteral("Сохранить размеченную книгу"));
    dialog.setIconProvider(&icons);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setObjectName(QStringLiteral("MarkedCopyDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Книга Excel (*.xlsx)"));
    // Appended when the chosen name has no suffix of its own.
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(QFileInfo(proposed).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().constFirst();
    {
        // The scope ends before the notice, and if WriteMarkedCopy throws, the destructor still
        // restores the cursor before RunGuarded shows the error.
        WaitCursor wait;
        import::WriteMarkedCopy(path, state, info);
    }
    ShowNotice(QStringLiteral("Размеченная книга сохранена в файле \"%1\".")
                   .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

}  // namespace

QPushButton* AddMarkedCopyButton(ReportPage& page, const import::RunState& state,
                                 std::function<import::MarkedCopyInfo()> info) {
    QPushButton* button = NewButton("Сохранить размеченную книгу...", "pbMarkedCopy", &page);
    // If Save sits in no box layout, the new button is not inserted into any row.
    if (QBoxLayout* row = RowOf(page, page.saveButton())) {
        row->insertWidget(row->indexOf(page.saveButton()) + 1, button);
    }
    // page and state are captured by reference and must outlive the button; info is copied into
    // the lambda and called only at the click.
    QObject::connect(button, &QPushButton::clicked, &page, [&page, &state, info] {
        RunGuarded([&] { SaveMarkedCopy(&page, state, info()); });
    });
    return button;
}

}  // namespace wizard
