#include "wizard/data_module.h"

#include <QDir>
#include <QFileDialog>

#include "app/settings.h"
#include "wizard/login_prompt.h"
#include "wizard/sql_wait_cursor.h"

namespace wizard {

namespace {

std::unique_ptr<QFileDialog> NewOpenDialog() {
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setObjectName(QStringLiteral("OpenDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(QStringLiteral("XLS"));
    // The description is shown as it stands; the masks follow it.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(QStringLiteral("Файлы Microsoft Excel (*.xls, *.xlsx) (*.xls *.xlsx)"));
    return dialog;
}

std::unique_ptr<QFileDialog> NewSaveDialog() {
    auto dialog = std::make_unique<QFileDialog>();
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

TdmMain::TdmMain() = default;
TdmMain::~TdmMain() = default;

void TdmMain::DataModuleCreate() {
    settings::LoadConnectionSettings(dbMain);
    dbMain.setExecuteHooks(BeginSqlWait, EndSqlWait);
    dbMain.setLoginPrompt(PromptDatabaseLogin);
}

QFileDialog& TdmMain::OpenDialog() {
    if (!openDialog_) openDialog_ = NewOpenDialog();
    return *openDialog_;
}

QFileDialog& TdmMain::SaveDialog() {
    if (!saveDialog_) saveDialog_ = NewSaveDialog();
    return *saveDialog_;
}

}  // namespace wizard

namespace wizard {

QString TdmMain::ChooseInputFile(const QString& current) {
    QFileDialog& dialog = OpenDialog();
    dialog.selectFile(current);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

QString TdmMain::ChooseReportFile() {
    QFileDialog& dialog = SaveDialog();
    dialog.selectFile(lastReportFile_.isEmpty() ? QStringLiteral("report.txt") : lastReportFile_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    lastReportFile_ = dialog.selectedFiles().constFirst();
    return lastReportFile_;
}

}  // namespace wizard
