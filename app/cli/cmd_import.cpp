// sheetintake-cli import: the wizard's import run without windows.

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#define SI_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define SI_ISATTY(fd) isatty(fd)
#endif

#include "app/cli/commands.h"
#include "app/login_check.h"
#include "app/settings.h"
#include "db/busy_wait.h"
#include "db/connection.h"
#include "import/database_wait.h"
#include "import/marked_copy.h"
#include "import/run.h"
#include "journal/journal.h"
#include "sheet/columns.h"
#include "sheet/workbook.h"
#include "support/ansi.h"
#include "support/error.h"

namespace cli {

namespace {

const char* const kImportUsage =
    "Использование: sheetintake-cli import [параметры] ФАЙЛ\n"
    "  --connection СТРОКА         строка подключения (по умолчанию из настроек)\n"
    "  --login ИМЯ                 системное имя пользователя (по умолчанию последнее)\n"
    "  --password-file ФАЙЛ        пароль в первой строке файла; \"-\" - стандартный ввод\n"
    "  --skip N,N,...              номера столбцов, которые не загружаются\n"
    "  --duplicates skip|overwrite ответ на все вопросы о дубликатах (по умолчанию skip)\n"
    "  --keep-data                 сохранять данные при перезаписи карточек\n"
    "  --dry-run                   выполнить всё и отменить все изменения\n"
    "  --report ФАЙЛ               сохранить отчёт (Windows-1251, CR LF)\n"
    "  --marked-copy ФАЙЛ.xlsx     сохранить размеченную книгу (замечания и результат строк)\n";

const char* const kFileNotFound = "Входной файл не найден!";
const char* const kCannotOpenFile = "Не удалось открыть файл электронной таблицы!";

void PrintErr(const QString& text) {
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

int UsageError(const QString& message) {
    if (!message.isEmpty()) PrintErr(message);
    PrintErr(QString::fromUtf8(kImportUsage).trimmed());
    return kExitNothingRan;
}

struct ImportOptions {
    std::optional<QString> connection;
    std::optional<QString> login;
    std::optional<QString> passwordFile;
    QSet<int> skippedItems;
    import::DuplicateAnswer duplicates = import::DuplicateAnswer::Skip;
    bool keepData = false;
    bool dryRun = false;
    std::optional<QString> reportFile;
    std::optional<QString> markedCopy;
    QString file;
};

// Parses the options; an error message when they are not usable.
std::optional<QString> ParseOptions(const QStringList& args, ImportOptions& options) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        // "--name value" or "--name=value".
        QString arg = args[i];
        std::optional<QString> inlineValue;
        if (arg.startsWith(u"--") && arg.contains(u'=')) {
            inlineValue = arg.mid(arg.indexOf(u'=') + 1);
            arg = arg.left(arg.indexOf(u'='));
        }
        QString v;
        if (arg == u"--connection" || arg == u"--login" || arg == u"--password-file" ||
            arg == u"--skip" || arg == u"--duplicates" || arg == u"--report" ||
            arg == u"--marked-copy") {
            if (inlineValue) {
                v = *inlineValue;
            } else if (i + 1 < args.size()) {
                v = args[++i];
            } else {
                return QStringLiteral("Параметру %1 нужно значение.").arg(arg);
            }
        } else if (inlineValue && (arg == u"--keep-data" || arg == u"--dry-run")) {
            return QStringLiteral("Параметр %1 не принимает значения.").arg(arg);
        }
        if (arg == u"--connection") {
            options.connection = v;
        } else if (arg == u"--login") {
            options.login = v;
        } else if (arg == u"--password-file") {
            options.passwordFile = v;
        } else if (arg == u"--report") {
            options.reportFile = v;
        } else if (arg == u"--marked-copy") {
            options.markedCopy = v;
        } else if (arg == u"--duplicates") {
            if (v == u"skip") {
                options.duplicates = import::DuplicateAnswer::Skip;
            } else if (v == u"overwrite") {
                options.duplicates = import::DuplicateAnswer::Overwrite;
            } else {
                return QStringLiteral(
                    "Параметр --duplicates принимает значения skip или overwrite.");
            }
        } else if (arg == u"--skip") {
            for (const QString& part : v.split(u',')) {
                bool ok = false;
                const int column = part.trimmed().toInt(&ok);
                if (!ok || column < 1 || column > sheet::kColumnCount) {
                    return QStringLiteral("Неверный номер столбца в --skip: \"%1\".").arg(part);
                }
                const std::optional<int> item = sheet::FieldListItem(column);
                if (!item) {
                    return QStringLiteral(
                               "Столбец %1 (\"%2\") загружается всегда, его нельзя пропустить.")
                        .arg(column)
                        .arg(sheet::ColumnCaption(column));
                }
                options.skippedItems.insert(*item);
            }
        } else if (arg == u"--keep-data") {
            options.keepData = true;
        } else if (arg == u"--dry-run") {
            options.dryRun = true;
        } else if (arg.startsWith(u"--")) {
            return QStringLiteral("Неизвестный параметр: %1").arg(arg);
        } else if (options.file.isEmpty()) {
            options.file = arg;
        } else {
            return QStringLiteral("Лишний аргумент: %1").arg(arg);
        }
    }
    if (options.file.isEmpty()) return QStringLiteral("Не указан входной файл.");
    return std::nullopt;
}

// The first line of the password file ("-" is standard input).
std::optional<QString> ReadPassword(const QString& path) {
    QFile file;
    bool opened = false;
    if (path == u"-") {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) return std::nullopt;
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

std::atomic<bool> g_stopRequested{false};

// The first Ctrl+C stops the run after the row in hand; a second one ends
// the program at once (the open row's transaction is then never committed).
// SIGTERM (logout, shutdown) is taken the same way, so the report and the
// journal's exit event are still written.
extern "C" void OnInterrupt(int signal) {
    g_stopRequested = true;
    std::signal(signal, SIG_DFL);
}

// The import run's window, made of the command's options.
class CliHost : public import::ImportHost {
public:
    explicit CliHost(const ImportOptions& options)
        : options_(options), showProgress_(SI_ISATTY(2) != 0) {}

    QString fileName() const override { return options_.file; }
    bool isItemChecked(int item) const override { return !options_.skippedItems.contains(item); }
    bool keepData() const override { return options_.keepData; }
    bool stopRequested() const override { return g_stopRequested; }
    void countersChanged(const import::CardCounters&) override {}
    void remarkAdded(const QString&, int) override {}
    void progress(const import::RunProgress& progress) override {
        if (!showProgress_) return;
        // Rows against the rows the sheet says it holds, else the share of
        // the sheet read; blanks cover a longer line shown before.
        const QString line = progress.rowsPresent >= 0
                                 ? QStringLiteral("\rОбработано строк: %1 из %2      ")
                                       .arg(progress.rowsHandled)
                                       .arg(progress.rowsPresent)
                                 : QStringLiteral("\rОбработано строк: %1 (%2%)      ")
                                       .arg(progress.rowsHandled)
                                       .arg(progress.share * 100 / import::RunProgress::kWhole);
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
        progressShown_ = true;
    }
    void processEvents() override {}
    void databaseWaiting(bool waiting) override {
        if (!waiting) return;
        endProgressLine();
        progressShown_ = false;
        PrintErr(QString::fromUtf8(import::kDatabaseWaiting));
    }
    // The remembered answer is set from --duplicates, so this is a fallback.
    bool askOverwrite(const QString&, bool& forAll) override {
        forAll = true;
        return options_.duplicates == import::DuplicateAnswer::Overwrite;
    }
    void endProgressLine() {
        if (progressShown_) std::fputc('\n', stderr);
    }

private:
    const ImportOptions& options_;
    bool showProgress_;
    bool progressShown_ = false;
};

// A journal event; a database locked by another program is told as the run
// tells it, instead of a silent wait.
void WriteJournalEvent(db::Connection& connection, import::ImportHost& host, const QString& event,
                       const QString& object, const QStringList& details) {
    import::DatabaseWait wait(host, connection.options().commandTimeoutSec);
    std::optional<db::BusyWait> busy;
    try {
        busy.emplace(connection, [&wait] { return wait.keepWaiting(); });
    } catch (const AppError&) {
        // The journal reports an unusable connection itself.
    }
    journal::WriteEvent(connection, event, object, details);
}

// The report is written a line at a time: a run with many remarks never
// holds its whole text.
void PrintReport(const import::RunState& state) {
    import::WriteReport(state, [](const QString& line) {
        const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
});
std::fflush(stdout);
}  // namespace

bool WriteReportFile(const QString& path, const import::RunState& state, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString();
        return false;
    }
    bool written = true;
    import::WriteReport(state, [&](const QString& line) {
        const QByteArray bytes = ToAnsi(line + QStringLiteral("\r\n"));
    written = written && file.write(bytes) == bytes.size();
});
if (!written || !file.flush()) {
    error = file.errorString();
    return false;
}
return true;
}  // namespace cli

}  // namespace

int Import(const QStringList& args) {
    ImportOptions options;
    if (const std::optional<QString> error = ParseOptions(args, options)) {
        return UsageError(*error);
    }

    QString password;
    if (options.passwordFile) {
        const std::optional<QString> read = ReadPassword(*options.passwordFile);
        if (!read) {
            PrintErr(
                QStringLiteral("Не удалось прочитать файл пароля: %1").arg(*options.passwordFile));
            return kExitNothingRan;
        }
        password = *read;
    }

    // The checks of the first wizard page: the file, a trial open, the login.
    const QFileInfo info(options.file);
    if (!info.exists() || !info.isFile()) {
        PrintErr(QString::fromUtf8(kFileNotFound));
        return kExitNothingRan;
    }
    try {
        sheet::OpenWorkbook(options.file);
    } catch (const AppError& e) {
        PrintErr(QString::fromUtf8(kCannotOpenFile));
        PrintErr(e.message());
        return kExitNothingRan;
    }

    journal::SetNotifier([](const QString&, const QString& text) { PrintErr(text); });

    db::Connection connection;
    if (options.connection) {
        db::ConnectionOptions connectionOptions = settings::ReadConnectionOptions();
        connectionOptions.connectionString = *options.connection;
        connectionOptions.prompt = false;
        connection.configure(connectionOptions);
        settings::ApplyDatabasePassword(connection);
    } else {
        settings::LoadConnectionSettings(connection);
    }
    // No one to ask: the connection string's own credentials are used.
    connection.setLoginPrompt([](QString&, QString&) { return true; });

    const QString login = options.login.value_or(settings::GetLastLogin()).toUpper();
    const LoginResult result = CheckLogin(connection, login, password);
    if (result.outcome != LoginOutcome::Passed) {
        PrintErr(LoginMessage(result.outcome));
        if (!result.engineMessage.isEmpty()) PrintErr(result.engineMessage);
        return kExitNothingRan;
    }

    import::RunState state;
    state.duplicateAnswer = options.duplicates;
    CliHost host(options);
    g_stopRequested = false;
    auto previousHandler = std::signal(SIGINT, OnInterrupt);
#ifdef Q_OS_UNIX
    auto previousTerminate = std::signal(SIGTERM, OnInterrupt);
#endif

    if (!options.dryRun) {
        WriteJournalEvent(connection, host, QString::fromUtf8(journal::kLogin),
                          QString::fromUtf8(journal::kLoginObject), {});
    }
    std::optional<QString> runError;
    try {
        import::RunImport(connection, host, state, import::RunOptions{options.dryRun});
    } catch (const AppError& e) {
        runError = e.message();
    } catch (const std::exception& e) {
        runError = QString::fromLocal8Bit(e.what());
    }
    std::signal(SIGINT, previousHandler);
#ifdef Q_OS_UNIX
    std::signal(SIGTERM, previousTerminate);
#endif
    host.endProgressLine();

    if (!options.dryRun) {
        WriteJournalEvent(connection, host, QString::fromUtf8(journal::kLogout), QString(),
                          {QString::fromUtf8(journal::kLogoutDetail)});
    }

    if (runError) {
        state.stopCause = *runError;
    } else if (g_stopRequested) {
        state.stopCause = QStringLiteral("прервана по Ctrl+C");
    }
    PrintReport(state);

    int status = kExitOk;
    if (runError) {
        PrintErr(*runError);
        status = kExitRunError;
    } else if (!state.reachedEndOfData) {
        PrintErr(QStringLiteral("Импорт остановлен до конца данных."));
        status = kExitRunError;
    }
    if (options.reportFile) {
        QString error;
        if (!WriteReportFile(*options.reportFile, state, error)) {
            PrintErr(QStringLiteral("Не удалось сохранить отчёт в файле \"%1\": %2")
                         .arg(*options.reportFile, error));
            status = kExitRunError;
        }
    }
    if (options.markedCopy) {
        try {
            import::WriteMarkedCopy(*options.markedCopy, state,
                                    {options.file, login, connection.options().connectionString,
                                     QDateTime::currentDateTime()});
        } catch (const AppError& e) {
            PrintErr(e.message());
            status = kExitRunError;
        }
    }
    return status;
}

}  // namespace cli
