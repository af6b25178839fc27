// sheetintake-cli init-db --connection STRING [--admin-password-file F]
// Creates a stand-alone host database: the host's tables and the user ADMIN.

#include <QFile>
#include <QTextStream>
#include <optional>

#include "app/cli/arguments.h"
#include "app/cli/commands.h"
#include "db/connection.h"
#include "db/schema.h"
#include "support/error.h"

namespace cli {

namespace {

// Prints the problem, then the usage line, and returns the nothing-ran code.
int Usage(const QString& problem) {
    QTextStream err(stderr);
    err << problem << Qt::endl
        << QStringLiteral(
               "Использование: sheetintake-cli init-db --connection СТРОКА "
               "[--admin-password-file ФАЙЛ]")
        << Qt::endl;
    return kExitNothingRan;
}

// The password is the file's first line, without its line end.
bool ReadPassword(const QString& path, QString& password, QString& problem) {
    // The whole file is read, text up to the first LF is kept, and a trailing CR is dropped. For
    // example, "secret\r\nmore" gives "secret". An empty file gives an empty password and still
    // succeeds.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem =
            QStringLiteral("Не удалось прочитать файл пароля %1: %2").arg(path, file.errorString());
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    const qsizetype end = text.indexOf(u'\n');
    if (end >= 0) text.truncate(end);
    if (text.endsWith(u'\r')) text.chop(1);
    password = text;
    return true;
}

}  // namespace

int InitDb(const QStringList& args) {
    const QCommandLineOption connectionOption(QStringLiteral("connection"), QString(),
                                              QStringLiteral("СТРОКА"));
    const QCommandLineOption passwordOption(QStringLiteral("admin-password-file"), QString(),
                                            QStringLiteral("ФАЙЛ"));
    QCommandLineParser parser;
    if (const std::optional<ArgumentFault> fault =
            ParseArguments(parser, {connectionOption, passwordOption}, args)) {
        // Every fault kind is reported with the whole argument as typed, "=value" included; for
        // example, a trailing "--connection" is reported as "--connection".
        return Usage(QStringLiteral("Неизвестный или неполный параметр: %1").arg(fault->typed));
    }
    // The command takes no positional arguments; the first one is reported.
    if (!parser.positionalArguments().isEmpty()) {
        return Usage(QStringLiteral("Неизвестный или неполный параметр: %1")
                         .arg(parser.positionalArguments().constFirst()));
    }
    // Only presence is checked, so "--connection=" passes with an empty string.
    if (!parser.isSet(connectionOption))
        return Usage(QStringLiteral("Не задана строка подключения (--connection)."));
    const QString connectionString = parser.value(connectionOption);
    // Empty when the option is not given; then no file is read and an empty password is passed on.
    const QString passwordFile = parser.value(passwordOption);

    QString password;
    if (!passwordFile.isEmpty()) {
        QString problem;
        if (!ReadPassword(passwordFile, password, problem)) return Usage(problem);
    }

    try {
        db::Connection connection;
        // Fresh options with only the connection string set; saved settings are not read here.
        db::ConnectionOptions options;
        options.connectionString = connectionString;
        connection.configure(options);
        db::schema::CreateHostDatabase(connection, password);
    } catch (const AppError& e) {
        QTextStream(stderr) << QStringLiteral("База данных не создана: ") << e.message()
                            << Qt::endl;
        return kExitRunError;
    }
    QTextStream(stdout) << QStringLiteral("База данных создана: %1 таблиц, пользователь ADMIN.")
                               .arg(db::schema::HostTables().size())
                        << Qt::endl;
    // Reached only when CreateHostDatabase threw no AppError.
    return kExitOk;
}

}  // namespace cli
