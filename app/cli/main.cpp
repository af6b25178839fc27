#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "app/cli/commands.h"

namespace {

const char* const kUsage =
    "Использование:\n"
    "  sheetintake-cli init-db --connection СТРОКА [--admin-password-file ФАЙЛ]\n"
    "  sheetintake-cli cells [--rows ПЕРВАЯ-ПОСЛЕДНЯЯ] ФАЙЛ\n"
    "  sheetintake-cli import [параметры] ФАЙЛ\n"
    "  sheetintake-cli template ФАЙЛ.xlsx\n";

struct Command {
    const char* name;
    int (*run)(const QStringList&);
};

const Command kCommands[] = {
    {"init-db", cli::InitDb},
    {"cells", cli::Cells},
    {"import", cli::Import},
    {"template", cli::Template},
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty()) {
        QTextStream(stderr) << QString::fromUtf8(kUsage);
        return cli::kExitNothingRan;
    }
    const QString name = args.takeFirst();
    for (const Command& command : kCommands) {
        if (name == QLatin1String(command.name)) return command.run(args);
    }
    QTextStream(stderr) << QString::fromUtf8(kUsage);
    return cli::kExitNothingRan;
}
