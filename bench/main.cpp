// Import benchmark: generates a fully filled workbook, makes a fresh SQLite
// host database with init-db and imports the workbook through the CLI,
// printing rows per second and the import's peak memory.
//
//   si_bench_workbook --cli PATH [--rows N] [--dir DIR]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_workbook.h"

namespace {

struct ChildResult {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKb = 0;
};

// Runs a program with its standard output sent to a file; waits for it and
// takes its resource usage.
ChildResult RunChild(const QStringList& args, const QString& stdoutPath) {
    std::vector<QByteArray> bytes;
    for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* out = std::fopen(QFile::encodeName(stdoutPath).constData(), "wb");
        if (out) dup2(fileno(out), STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildResult result;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKb = usage.ru_maxrss;
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return result;
}

void Print(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString cli;
    int rows = 10000;
    QString dirPath;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--cli") cli = args[i + 1];
        if (args[i] == u"--rows") rows = args[i + 1].toInt();
        if (args[i] == u"--dir") dirPath = args[i + 1];
    }
    if (cli.isEmpty() || rows <= 0) {
        std::fprintf(stderr, "usage: si_bench_workbook --cli PATH [--rows N] [--dir DIR]\n");
        return 2;
    }
    QTemporaryDir temporary;
    const QDir dir(dirPath.isEmpty() ? temporary.path() : dirPath);
    const QString workbook = dir.filePath(QStringLiteral("bench-%1.xlsx").arg(rows));
    const QString database = dir.filePath(QStringLiteral("bench-%1.sqlite").arg(rows));
    const QString password = dir.filePath(QStringLiteral("password.txt"));
    const QString report = dir.filePath(QStringLiteral("report-%1.txt").arg(rows));
    const QString connection = QStringLiteral("Provider=SQLite;Data Source=") + database;

    auto start = std::chrono::steady_clock::now();
    bench::WorkbookSpec spec;
    spec.rows = rows;
    bench::WriteBenchWorkbook(workbook, spec);
    const double generateSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Print(QStringLiteral("workbook: %1 rows, %2 MB, written in %3 s")
              .arg(rows)
              .arg(QFileInfo(workbook).size() / 1048576.0, 0, 'f', 1)
              .arg(generateSeconds, 0, 'f', 1));

    QFile::remove(database);
    {
        QFile file(password);
        if (!file.open(QIODevice::WriteOnly)) return 2;
        file.write("bench\n");
    }
    const ChildResult init =
        RunChild({cli, "init-db", "--connection", connection, "--admin-password-file", password},
                 dir.filePath("init.out"));
    if (init.status != 0) {
        Print(QStringLiteral("init-db failed with status %1").arg(init.status));
        return 1;
    }
    {
        // Commissariats the rows name (codes 1 to 20).
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bench");
        db.setDatabaseName(database);
        if (!db.open()) return 1;
        QSqlQuery q(db);
        for (int code = 1; code <= 20; ++code) {
            q.exec(QStringLiteral("INSERT INTO KOVK (OVK_ID) VALUES (%1)").arg(code));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("bench");

    const ChildResult import =
        RunChild({cli, "import", "--connection", connection, "--login", "ADMIN", "--password-file",
                  password, "--duplicates", "overwrite", "--report", report, workbook},
                 dir.filePath(QStringLiteral("import-%1.out").arg(rows)));
    Print(QStringLiteral("import: exit status %1, %2 s, %3 rows/s, peak memory %4 MB")
              .arg(import.status)
              .arg(import.seconds, 0, 'f', 1)
              .arg(rows / import.seconds, 0, 'f', 0)
              .arg(import.peakKb / 1024.0, 0, 'f', 1));
    // Processor time is what the machine's other work disturbs least; the
    // difference to the wall time is mostly waiting for the disk.
    Print(QStringLiteral("  processor time %1 s (%2 rows per processor second)")
              .arg(import.cpuSeconds, 0, 'f', 1)
              .arg(rows / import.cpuSeconds, 0, 'f', 0));
    QFile out(dir.filePath(QStringLiteral("import-%1.out").arg(rows)));
    if (out.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(out.readAll()).split(QStringLiteral("\r\n"));
        for (int i = 2; i < 10 && i < lines.size(); ++i) Print(QStringLiteral("  ") + lines[i]);
        int remarks = 0;
        for (int i = 13; i < lines.size(); ++i) {
            if (!lines[i].isEmpty() && lines[i] != QStringLiteral("Без замечаний.")) ++remarks;
        }
        Print(QStringLiteral("  замечаний: %1").arg(remarks));
    }
    Print(QStringLiteral("database: %1 MB").arg(QFileInfo(database).size() / 1048576.0, 0, 'f', 1));
    return import.status == 0 ? 0 : 1;
}
