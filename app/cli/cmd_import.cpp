// sheetintake-cli import: the wizard's import run without windows.

#include <QFile>
#include <QSet>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
// Tells whether a file descriptor is a terminal; it is used below to decide on progress output.
#define SI_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define SI_ISATTY(fd) isatty(fd)
#endif

#include "app/cli/arguments.h"
#include "app/cli/commands.h"
#include "app/import_session.h"
#include "app/settings.h"
#include "db/connection.h"
#include "import/database_wait.h"
#include "import/marked_copy.h"
#include "import/run.h"
#include "journal/journal.h"
#include "sheet/columns.h"
#include "support/ansi.h"
#include "support/error.h"

namespace cli {

namespace {

// Only the head is fixed; the option lines come from ImportOptionList through OptionLines.
const QString kImportUsageHead =
    QStringLiteral("Использование: sheetintake-cli import [параметры] ФАЙЛ\n");

namespace opt {
// Each option with a value name takes a value. Its description appears in the usage text.
const QCommandLineOption connection(QStringLiteral("connection"),
                                    QStringLiteral("строка подключения (по умолчанию из настроек)"),
                                    QStringLiteral("СТРОКА"));
const QCommandLineOption login(
    QStringLiteral("login"), QStringLiteral("системное имя пользователя (по умолчанию последнее)"),
    QStringLiteral("ИМЯ"));
const QCommandLineOption passwordFile(
    QStringLiteral("password-file"),
    QStringLiteral("пароль в первой строке файла; \"-\" - стандартный ввод"),
    QStringLiteral("ФАЙЛ"));
const QCommandLineOption skip(QStringLiteral("skip"),
                              QStringLiteral("номера столбцов, которые не загружаются"),
                              QStringLiteral("N,N,..."));
const QCommandLineOption duplicates(
    QStringLiteral("duplicates"),
    QStringLiteral("ответ на все вопросы о дубликатах (по умолчанию skip)"),
    QStringLiteral("skip|overwrite"));
// Without a value name this is a flag, so "--keep-data=1" is refused as an unexpected value.
const QCommandLineOption keepData(QStringLiteral("keep-data"),
                                  QStringLiteral("сохранять данные при перезаписи карточек"));
const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                QStringLiteral("выполнить всё и отменить все изменения"));
const QCommandLineOption report(QStringLiteral("report"),
                                QStringLiteral("сохранить отчёт (Windows-1251, CR LF)"),
                                QStringLiteral("ФАЙЛ"));
const QCommandLineOption markedCopy(
    QStringLiteral("marked-copy"),
    QStringLiteral("сохранить размеченную книгу (замечания и результат строк)"),
    QStringLiteral("ФАЙЛ.xlsx"));
}  // namespace opt

// In the order the usage lists them.
QList<QCommandLineOption> ImportOptionList() {
    // One list serves both parsing and the usage text, so both always show the same options.
    return {opt::connection, opt::login,  opt::passwordFile, opt::skip,      opt::duplicates,
            opt::keepData,   opt::dryRun, opt::report,       opt::markedCopy};
}

// Writes UTF-8 bytes and flushes each message, so it shows at once between progress updates.
void PrintErr(const QString& text) {
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

int UsageError(const QString& message) {
    if (!message.isEmpty()) PrintErr(message);
    // Trimmed because OptionLines ends in a newline and PrintErr adds another.
    PrintErr(ImportUsage().trimmed());
    return kExitNothingRan;
}

// The optional fields tell "not given" apart from "given empty".
struct ImportOptions {
    std::optional<QString> connection;
    std::optional<QString> login;
    std::optional<QString> passwordFile;
    // Holds field-list item numbers, not column numbers; CliHost looks them up by item.
    QSet<int> skippedItems;
    import::DuplicateAnswer duplicates = import::DuplicateAnswer::Skip;
    bool keepData = false;
    bool dryRun = false;
    std::optional<QString> reportFile;
    std::optional<QString> markedCopy;
    QString file;
};

// The remembered answer of --duplicates; false for a word it does not take.
bool ParseDuplicates(const QString& value, import::DuplicateAnswer& answer) {
    // Matched exactly, so "Skip" is refused.
    if (value == u"skip") {
        answer = import::DuplicateAnswer::Skip;
    } else if (value == u"overwrite") {
        answer = import::DuplicateAnswer::Overwrite;
    } else {
        return false;
    }
    return true;
}

// Adds the field-list items of a --skip value; an error message when a
// column is no number, out of range or always loaded.
std::optional<QString> ParseSkip(const QString& value, QSet<int>& skippedItems) {
    // Comma-separated, and each part is trimmed, so "3, 5" works. An empty part, as from a
    // trailing comma, fails toInt and is reported. A repeated column is stored once.
    for (const QString& part : value.split(u',')) {
        bool ok = false;
        const int column = part.trimmed().toInt(&ok);
        if (!ok || column < 1 || column > sheet::kColumnCount) {
            return QStringLiteral("Неверный номер столбца в --skip: \"%1\".").arg(part);
        }
        // A column with no field-list item is always loaded, so skipping it is refused.
        const std::optional<int> item = sheet::FieldListItem(column);
        if (!item) {
            return QStringLiteral("Столбец %1 (\"%2\") загружается всегда, его нельзя пропустить.")
                .arg(column)
                .arg(sheet::ColumnCaption(column));
        }
        skippedItems.insert(*item);
    }
    return std::nullopt;
}

std::optional<QString> OptionalValue(const QCommandLineParser& parser,
                                     const QCommandLineOption& option) {
    // "--login=" gives an empty string here, not nullopt.
    if (!parser.isSet(option)) return std::nullopt;
    return parser.value(option);
}

// Parses the options; an error message when they are not usable.
std::optional<QString> ParseOptions(const QStringList& args, ImportOptions& options) {
    QCommandLineParser parser;
    if (const std::optional<ArgumentFault> fault =
            ParseArguments(parser, ImportOptionList(), args)) {
        switch (fault->kind) {
            case ArgumentFault::Kind::MissingValue:
                return QStringLiteral("Параметру %1 нужно значение.").arg(fault->argument);
            case ArgumentFault::Kind::UnexpectedValue:
                return QStringLiteral("Параметр %1 не принимает значения.").arg(fault->argument);
            case ArgumentFault::Kind::UnknownOption:
                break;
        }
        // UnknownOption and any kind without its own case end up here.
        return QStringLiteral("Неизвестный параметр: %1").arg(fault->argument);
    }
    // A value given twice: each is checked, the last counts.
    for (const QString& value : parser.values(opt::duplicates)) {
        if (!ParseDuplicates(value, options.duplicates)) {
            return QStringLiteral("Параметр --duplicates принимает значения skip или overwrite.");
        }
    }
    // Repeated --skip values add up in one set.
    for (const QString& value : parser.values(opt::skip)) {
        if (std::optional<QString> error = ParseSkip(value, options.skippedItems)) return error;
    }
    // For a repeated option, parser.value returns the last value given.
    options.connection = OptionalValue(parser, opt::connection);
    options.login = OptionalValue(parser, opt::login);
    options.passwordFile = OptionalValue(parser, opt::passwordFile);
    options.reportFile = OptionalValue(parser, opt::report);
    options.markedCopy = OptionalValue(parser, opt::markedCopy);
    options.keepData = parser.isSet(opt::keepData);
    options.dryRun = parser.isSet(opt::dryRun);

    const QStringList files = parser.positionalArguments();
    // Exactly one input file is required.
    if (files.isEmpty()) return QStringLiteral("Не указан входной файл.");
    if (files.size() > 1) return QStringLiteral("Лишний аргумент: %1").arg(files[1]);
    options.file = files.constFirst();
    return std::nullopt;
}

// The first line of the password file ("-" is standard input).
std::optional<QString> ReadPassword(const QString& path) {
    QFile file;
    bool opened = false;
    if (path == u"-") {
        // Wraps the process's stdin, so "-" reads the password from a pipe or the terminal.
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    // An open failure gives nullopt; an empty file gives an empty password.
    if (!opened) return std::nullopt;
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

// Set by the signal handler and read by the run through CliHost::stopRequested; Import clears it
// before each run.
std::atomic<bool> g_stopRequested{false};

// The first Ctrl+C stops the run after the row in hand; a second one ends
// the program at once (the open row's transaction is then never committed).
// SIGTERM (logout, shutdown) is taken the same way, so the report and the
// journal's exit event are still written.
extern "C" void OnInterrupt(int signal) {
    g_stopRequested = true;
    // Restores the default action, so the next signal of the same kind ends the process.
    std::signal(signal, SIG_DFL);
}

// The import run's window, made of the command's options.
class CliHost : public import::ImportHost {
public:
    // options_ is a reference, so the options must outlive the host; in Import both are locals and
    // options is declared first. Progress is shown only when stderr (fd 2) is a terminal, so
    // redirected output gets no \r lines.
    explicit CliHost(const ImportOptions& options)
        : options_(options), showProgress_(SI_ISATTY(2) != 0) {}

    QString fileName() const override { return options_.file; }
    // Every item is loaded unless --skip named its column.
    bool isItemChecked(int item) const override { return !options_.skippedItems.contains(item); }
    bool keepData() const override { return options_.keepData; }
    bool stopRequested() const override { return g_stopRequested; }
    QString stopCause() const override { return QStringLiteral("прервана по Ctrl+C"); }
    // Counters and remarks are not printed while the run goes on; they appear only in the report
    // printed after it.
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
        // The leading \r returns to the start of the line, so each update overwrites the last. The
        // percentage is share * 100 / kWhole; for example, a share of half of kWhole shows 50.
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
        // Marks an open progress line, so the next message starts on a fresh line.
        progressShown_ = true;
    }
    void processEvents() override {}
    // Only the start of a wait is reported. The open progress line is ended first so the message
    // does not run into it. The flag is cleared so no extra newline follows later.
    void databaseWaiting(bool waiting) override {
        if (!waiting) return;
        endProgressLine();
        progressShown_ = false;
        PrintErr(import::kDatabaseWaiting);
    }
    // The remembered answer is set from --duplicates, so this is a fallback.
    bool askOverwrite(const QString&, bool& forAll) override {
        // forAll = true applies this answer to every later duplicate, so the run asks at most
        // once.
        forAll = true;
        return options_.duplicates == import::DuplicateAnswer::Overwrite;
    }
    // Does not clear progressShown_; Import calls it once after the run, and databaseWaiting
    // clears the flag itself.
    void endProgressLine() {
        if (progressShown_) std::fputc('\n', stderr);
    }

private:
    const ImportOptions& options_;
    bool showProgress_;
    bool progressShown_ = false;
};

// The report is printed and saved a line at a time: a run with many remarks
// never holds its whole text.
void PrintReportLine(const QString& line) {
    // Standard output gets UTF-8 with CR LF, while the report file gets the ANSI encoding.
    const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

// On failure, error receives QFile's message and false is returned.
bool WriteReportFile(const QString& path, const import::RunState& state, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString();
        return false;
    }
    bool written = true;
    // Once a write is short, written stays false and later lines are no longer written.
    const auto writeLine = [&](const QString& line) {
        const QByteArray bytes = ToAnsi(line + QStringLiteral("\r\n"));
        written = written && file.write(bytes) == bytes.size();
    };
    import::WriteReport(state, writeLine);
    // Buffered data can fail only when flushed, so the flush is checked as well.
    if (!written || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

// Built from the same option list the parser uses.
QString ImportUsage() {
    return kImportUsageHead + OptionLines(ImportOptionList());
}

int Import(const QStringList& args) {
    ImportOptions options;
    // Bad options print the message and usage, and nothing runs.
    if (const std::optional<QString> error = ParseOptions(args, options)) {
        return UsageError(*error);
    }

    QString password;
    // Without --password-file the password stays empty.
    if (options.passwordFile) {
        const std::optional<QString> read = ReadPassword(*options.passwordFile);
        if (!read) {
            PrintErr(
                QStringLiteral("Не удалось прочитать файл пароля: %1").arg(*options.passwordFile));
            return kExitNothingRan;
        }
        password = *read;
    }

    // Journal notices go to stderr; their first argument is ignored.
    journal::SetNotifier([](const QString&, const QString& text) { PrintErr(text); });

    db::Connection connection;
    if (options.connection) {
        // --connection replaces only the connection string among the saved options. prompt = false
        // keeps any connection dialog from opening.
        db::ConnectionOptions connectionOptions = settings::ReadConnectionOptions();
        connectionOptions.connectionString = *options.connection;
        connectionOptions.prompt = false;
        connection.configure(connectionOptions);
        settings::ApplyDatabasePassword(connection);
    } else {
        // Without --connection, all saved connection settings are used.
        settings::LoadConnectionSettings(connection);
    }
    // No one to ask: the connection string's own credentials are used.
    connection.setLoginPrompt([](QString&, QString&) { return true; });

    // The checks of the first wizard page: the file, a trial open, the login.
    ImportSession session(connection);
    // Each refusal prints its message, then its cause when there is one.
    if (const std::optional<Refusal> refusal = session.checkInputFile(options.file)) {
        PrintErr(refusal->message);
        if (!refusal->cause.isEmpty()) PrintErr(refusal->cause);
        return kExitNothingRan;
    }
    // The login is uppercased; without --login, the last remembered login is used.
    const QString login = options.login.value_or(settings::GetLastLogin()).toUpper();
    const LoginResult result = session.logIn(login, password);
    if (result.outcome != LoginOutcome::Passed) {
        PrintErr(LoginMessage(result.outcome));
        if (!result.engineMessage.isEmpty()) PrintErr(result.engineMessage);
        return kExitNothingRan;
    }

    import::RunState state;
    // Seeds the remembered answer, so askOverwrite is only a fallback.
    state.duplicateAnswer = options.duplicates;
    CliHost host(options);
    // The flag is cleared before the handlers are installed, and the previous handlers are kept
    // for restoring.
    g_stopRequested = false;
    auto previousHandler = std::signal(SIGINT, OnInterrupt);
#ifdef Q_OS_UNIX
    // SIGTERM is hooked only on Unix.
    auto previousTerminate = std::signal(SIGTERM, OnInterrupt);
#endif
    const SessionRun run = session.run(host, state, import::RunOptions{options.dryRun});
    // Restored right after the run, so a signal while the report is written acts as before the
    // run.
    std::signal(SIGINT, previousHandler);
#ifdef Q_OS_UNIX
    std::signal(SIGTERM, previousTerminate);
#endif
    // Ends the progress line before the report goes to stdout.
    host.endProgressLine();
    session.end(&host);

    import::WriteReport(state, PrintReportLine);
    // The report is printed after every run, including stopped or failed ones.
    std::fflush(stdout);

    // A run error, or a stop before the end of the data, gives the run-error code. Failing to save
    // the report or marked copy does too, but each later step is still tried.
    int status = kExitOk;
    if (!run.error.isEmpty()) {
        PrintErr(run.error);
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
    // The marked copy records the input file, the login, the connection string actually used and
    // the current time; its AppError is caught and only changes the status.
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
