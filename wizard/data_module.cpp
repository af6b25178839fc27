/*
 * Makes a new open or save dialog for each call, and configures the connection from the stored
 * settings. Each FileDialog value owns an icon provider and the dialog that uses it. The choose
 * functions show a dialog, read the chosen file and let the dialog be destroyed on return, while
 * the save path is remembered in the module for the next call.
 */
#include "wizard/data_module.h"

#include <QDir>
#include <QFileDialog>
#include <memory>

#include "app/settings.h"
#include "wizard/login_prompt.h"
#include "wizard/name_only_icons.h"
#include "wizard/sql_wait_cursor.h"

namespace wizard {

namespace {

// A file dialog for one showing with what it lists its files with; the
// dialog goes first.
struct FileDialog {
    // Declared before the dialog, so it is destroyed after it: members go in reverse order, and
    // the dialog refers to this provider for as long as it lives.
    std::unique_ptr<NameOnlyIconProvider> icons = std::make_unique<NameOnlyIconProvider>();
    std::unique_ptr<QFileDialog> dialog = std::make_unique<QFileDialog>();

    FileDialog() {
        dialog->setIconProvider(icons.get());
        dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons);
    }
    // Lets callers use the wrapper as if it were a pointer to the dialog.
    QFileDialog* operator->() const { return dialog.get(); }
};

FileDialog NewOpenDialog() {
    FileDialog dialog;
    dialog->setObjectName(QStringLiteral("OpenDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(QStringLiteral("XLS"));
    // The description is shown as it stands; the masks follow it.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(QStringLiteral("Файлы Microsoft Excel (*.xls, *.xlsx) (*.xls *.xlsx)"));
    // Returned by value; both unique_ptr members move with it, so the dialog and its provider stay
    // paired.
    return dialog;
}

FileDialog NewSaveDialog() {
    FileDialog dialog;
    dialog->setObjectName(QStringLiteral("SaveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // No extension is added and an existing file is replaced without asking.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(
        {QStringLiteral("Текстовые файлы (*.txt) (*.txt)"), QStringLiteral("Все файлы (*.*) (*)")});
    return dialog;
}

}  // namespace

DataModule::DataModule() = default;
DataModule::~DataModule() = default;

void DataModule::configureConnection() {
    settings::LoadConnectionSettings(connection);
    connection.setExecuteHooks(BeginSqlWait, EndSqlWait);
    connection.setLoginPrompt(PromptDatabaseLogin);
}

}  // namespace wizard

namespace wizard {

QString DataModule::chooseInputFile(const QString& current) {
    const FileDialog dialog = NewOpenDialog();
    dialog->selectFile(current);
    // Cancel or an empty selection gives a null QString.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
    // The open path is converted to native separators; the report path below is kept as the dialog
    // gives it.
    return QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
}

QString DataModule::chooseReportFile() {
    const FileDialog dialog = NewSaveDialog();
    // The first call proposes report.txt; later calls propose the full path last accepted, even if
    // that file was never written.
    dialog->selectFile(lastReportFile_.isEmpty() ? QStringLiteral("report.txt") : lastReportFile_);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
    lastReportFile_ = dialog->selectedFiles().constFirst();
    return lastReportFile_;
}

}  // namespace wizard
