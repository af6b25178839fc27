#pragma once

#include <QString>
#include <memory>

#include "db/connection.h"

namespace wizard {

// The data module: the one host-database connection, for the whole life of
// the program, and the two file dialogs. A file dialog is made for its one
// showing and destroyed after it: a dialog that lives on keeps watching its
// folder and opening the files there, and opening and closing the host
// database's file drops the locks the connection holds on it.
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

    // Runs the open dialog at the given file and its folder; the chosen file,
    // or a null text when the operator cancels.
    QString ChooseInputFile(const QString& current);
    // Runs the save dialog, which proposes "report.txt" the first time and
    // then the name last chosen; the chosen file, or a null text.
    QString ChooseReportFile();

private:
    QString lastReportFile_;
};

}  // namespace wizard
