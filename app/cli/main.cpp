#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "app/cli/commands.h"

namespace {

const QString kUsage = QStringLiteral(
    "Использование:\n"
    "  sheetintake-cli init-db --connection СТРОКА [--admin-password-file ФАЙЛ]\n"
    "  sheetintake-cli cells [--rows ПЕРВАЯ-ПОСЛЕДНЯЯ] ФАЙЛ\n"
    "  sheetintake-cli import [параметры] ФАЙЛ\n"
    "  sheetintake-cli template ФАЙЛ.xlsx\n");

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

#ifdef Q_OS_WIN
// Everything the commands print is UTF-8; a Windows console shows it only in
// the UTF-8 code page. The console's own page comes back at exit.
class Utf8Console {
public:
    Utf8Console() : previous_(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
    ~Utf8Console() {
        if (previous_ != 0) SetConsoleOutputCP(previous_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT previous_;
};
#endif

bool AsksForHelp(const QString& arg) {
    return arg == u"--help" || arg == u"-h" || arg == u"help";
}

// Help asked for is no error: the usage goes to standard output, exit 0.
int PrintHelp(const QString& command) {
    QString text = kUsage;
    if (command == u"import") text = cli::ImportUsage();
    QTextStream(stdout) << text;
    return cli::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef Q_OS_WIN
    const Utf8Console console;
#endif
    QCoreApplication app(argc, argv);
    // The command's name comes first; all after it is the command's own.
    const QStringList raw = app.arguments();
    if (raw.size() > 1 && AsksForHelp(raw[1])) return PrintHelp(raw.value(2));
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    QStringList args;
    if (parser.parse(app.arguments())) args = parser.positionalArguments();
    if (!args.isEmpty()) {
        const QString name = args.takeFirst();
        const qsizetype end = args.indexOf(QStringLiteral("--"));
        for (qsizetype i = 0; i < (end < 0 ? args.size() : end); ++i) {
            if (args[i] == u"--help" || args[i] == u"-h") return PrintHelp(name);
        }
        for (const Command& command : kCommands) {
            if (name == QLatin1String(command.name)) return command.run(args);
        }
    }
    QTextStream(stderr) << kUsage;
    return cli::kExitNothingRan;
}
