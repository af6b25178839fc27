#pragma once

#include <QString>
#include <memory>

#include "db/connection.h"

class QFileDialog;

namespace wizard {

// The data module: the one host-database connection and the two file
// dialogs, for the whole life of the program.
class TdmMain {
public:
    TdmMain();
    ~TdmMain();
    TdmMain(const TdmMain&) = delete;
    TdmMain& operator=(const TdmMain&) = delete;

    // Configures the connection from the settings without opening it, and
    // hooks the SQL-wait cursor and the login prompt to it.
    void DataModuleCreate();

    db::Connection dbMain;

    QFileDialog& OpenDialog();
    QFileDialog& SaveDialog();

    // Runs the open dialog at the given file and its folder; the chosen file,
    // or a null text when the operator cancels.
    QString ChooseInputFile(const QString& current);
    // Runs the save dialog, which proposes "report.txt" the first time and
    // then the name last chosen; the chosen file, or a null text.
    QString ChooseReportFile();

private:
    std::unique_ptr<QFileDialog> openDialog_;
    std::unique_ptr<QFileDialog> saveDialog_;
    QString lastReportFile_;
};

}  // namespace wizard
