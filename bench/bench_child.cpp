/*
 * Runs the programs a benchmark measures and formats their figures. RunChild forks, points the
 * child's standard output at a file and execs the program, then reaps it with wait4, which yields
 * the wall time, user and system time and peak resident size in one call. An optional watch
 * callback is polled while the child runs and may make RunChild send it a signal. FreshDatabase
 * deletes a SQLite file and its side files, builds it again through the CLI's init-db via
 * RunChild, then opens it with Qt's SQLite driver to add twenty KOVK rows.
 */
#include "bench_child.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

ChildResult RunChild(const QStringList& args, const QString& stdoutPath,
                     const std::function<bool()>& watch, int stopSignal) {
    // argv holds pointers into the byte arrays in `bytes`, so both vectors must stay alive until
    // execv has copied them.
    std::vector<QByteArray> bytes;
    for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);

    const auto start = Clock::now();
    const pid_t pid = fork();
    // In the child: if the output file cannot be opened, the inherited standard output is kept;
    // 127 is the exit status when execv fails.
    if (pid == 0) {
        FILE* out = std::fopen(QFile::encodeName(stdoutPath).constData(), "wb");
        if (out) dup2(fileno(out), STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildResult result;
    int status = 0;
    struct rusage usage {};
    for (;;) {
        // Non-blocking only while a watch exists and has not yet fired (watchedSeconds still -1);
        // otherwise wait4 blocks until the child exits.
        const pid_t done =
            wait4(pid, &status, watch && result.watchedSeconds < 0 ? WNOHANG : 0, &usage);
        if (done == pid) break;
        // The first yes stamps the time and sends stopSignal once; after that the next wait4
        // blocks, so neither happens again.
        if (watch()) {
            result.watchedSeconds = Since(start);
            if (stopSignal) kill(pid, stopSignal);
        } else {
            QThread::msleep(2);
        }
    }
    result.seconds = Since(start);
    // A child ended by a signal, not by exit, reports -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKb = usage.ru_maxrss;
    result.userSeconds = Seconds(usage.ru_utime);
    result.systemSeconds = Seconds(usage.ru_stime);
    return result;
}

void Print(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the two middle values: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives (2
    // + 3) / 2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString SqliteConnection(const QString& database) {
    return QStringLiteral("Provider=SQLite;Data Source=") + database;
}

bool FreshDatabase(const QString& cli, const QString& passwordFile, const QDir& dir,
                   const QString& database) {
    // Side files are removed too, so no WAL or journal from an earlier run is replayed into the
    // new database.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        QFile::remove(database + QLatin1String(suffix));
    }
    const ChildResult init = RunChild({cli, "init-db", "--connection", SqliteConnection(database),
                                       "--admin-password-file", passwordFile},
                                      dir.filePath("init.out"));
    if (init.status != 0) {
        Print(QStringLiteral("init-db failed with status %1").arg(init.status));
        return false;
    }
    {
        // The inner scope destroys db and q before removeDatabase, which Qt requires to have no
        // live handles on the "fresh" connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "fresh");
        db.setDatabaseName(database);
        if (!db.open()) return false;
        QSqlQuery q(db);
        // Codes 1 to 20 match the range the generated workbook writes into column 54.
        for (int code = 1; code <= 20; ++code) {
            q.exec(QStringLiteral("INSERT INTO KOVK (OVK_ID) VALUES (%1)").arg(code));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("fresh");
    return true;
}

}  // namespace bench
