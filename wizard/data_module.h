#pragma once

#include <QString>
#include <memory>

#include "app/import_session.h"
#include "db/connection.h"

namespace wizard {

// The data module: the one host-database connection, for the whole life of
// the program, and the two file dialogs. A file dialog is made for its one
// showing and destroyed after it: a dialog that lives on keeps watching its
// folder and opening the files there, and opening and closing the host
// database's file drops the locks the connection holds on it.
class DataModule {
public:
    DataModule();
    ~DataModule();
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;

    // Configures the connection from the settings without opening it, and
    // hooks the SQL-wait cursor and the login prompt to it.
    void configureConnection();

    db::Connection connection;
    // The operator's session on that connection: login, run, exit.
    ImportSession session{connection};

    // Runs the open dialog at the given file and its folder; the chosen file,
    // or a null text when the operator cancels.
    QString chooseInputFile(const QString& current);
    // Runs the save dialog, which proposes "report.txt" the first time and
    // then the name last chosen; the chosen file, or a null text.
    QString chooseReportFile();

private:
    QString lastReportFile_;
};

}  // namespace wizard
