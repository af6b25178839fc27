// Reading benchmark, as ratios and figures measured in one run:
//  - `cells` on a generated workbook against its floor: `unzip -p` of the
//    worksheet part piped into a bare expat pass that counts the cells
//    (si_bench_expat_count), processor time of each, median of R runs;
//  - the time from the start of an import to its first row being visible in
//    the database (the import is then stopped as Ctrl+C stops it);
//  - a whole import of a larger workbook with a remark on every row: its
//    peak memory, time to the first row and rows per second.
//
//   si_bench_reading --cli PATH --counter PATH [--rows N] [--import-rows M]
//                    [--repeat R] [--dir DIR]
//
// Defaults: 100000 rows for `cells` and the first row, 200000 for the whole
// import (0 leaves it out), 3 repeats.

#include <signal.h>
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
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "../bench_child.h"
#include "../bench_workbook.h"

namespace {

using bench::ChildResult;
using bench::Clock;
using bench::Fixed;
using bench::Median;
using bench::Print;
using bench::RunChild;
using bench::Since;

QString Processor(const ChildResult& r) {
    return QStringLiteral("processor %1 s (user %2, system %3), wall %4 s")
        .arg(Fixed(r.cpuSeconds(), 2), Fixed(r.userSeconds, 2), Fixed(r.systemSeconds, 2),
             Fixed(r.seconds, 2));
}

struct Bench {
    QString cli;
    QString counter;
    QDir dir;
    QString password;

    QString connectionOf(const QString& database) const {
        return bench::SqliteConnection(database);
    }

    QString writeWorkbook(int rows, unsigned seed, int remarkEvery = 0) const {
        const QString path = dir.filePath(QStringLiteral("reading-%1.xlsx").arg(rows));
        bench::WorkbookTemplate plan;
        plan.rows = rows;
        plan.seed = seed;
        plan.remarkEvery = remarkEvery;
        const auto start = Clock::now();
        bench::WriteBenchWorkbook(path, plan);
        Print(QStringLiteral("workbook: %1 rows x 60, %2 MB, written in %3 s")
                  .arg(rows)
                  .arg(Fixed(QFileInfo(path).size() / 1048576.0, 1), Fixed(Since(start), 1)));
        return path;
    }

    bool freshDatabase(const QString& database) const {
        return bench::FreshDatabase(cli, password, dir, database);
    }

    // Imports the workbook into a fresh database, watching for the first
    // card; `stopAtFirst` ends the run there (SIGTERM: after the row in hand).
    ChildResult import(const QString& workbook, const QString& database, bool stopAtFirst) const {
        if (!freshDatabase(database)) return {};
        const QString watcher = QStringLiteral("watch");
        bool open = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), watcher);
            db.setDatabaseName(database);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0"));
            open = db.open();
        }
        auto firstCard = [&] {
            if (!open) return false;
            QSqlQuery q(QSqlDatabase::database(watcher, false));
            return q.exec(QStringLiteral("SELECT 1 FROM PERSON LIMIT 1")) && q.next();
        };
        const ChildResult r = RunChild(
            {cli, "import", "--connection", connectionOf(database), "--login", "ADMIN",
             "--password-file", password, "--duplicates", "overwrite", workbook},
            dir.filePath(QStringLiteral("import.out")), firstCard, stopAtFirst ? SIGTERM : 0);
        QSqlDatabase::database(watcher, false).close();
        QSqlDatabase::removeDatabase(watcher);
        return r;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString cli;
    QString counter;
    int rows = 100000;
    int importRows = 200000;
    int repeat = 3;
    QString dirPath;
    bool ok = true;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == u"--cli" && hasValue) {
            cli = args[++i];
        } else if (args[i] == u"--counter" && hasValue) {
            counter = args[++i];
        } else if (args[i] == u"--rows" && hasValue) {
            rows = args[++i].toInt();
        } else if (args[i] == u"--import-rows" && hasValue) {
            importRows = args[++i].toInt();
        } else if (args[i] == u"--repeat" && hasValue) {
            repeat = args[++i].toInt();
        } else if (args[i] == u"--dir" && hasValue) {
            dirPath = args[++i];
        } else {
            ok = false;
        }
    }
    if (!ok || cli.isEmpty() || counter.isEmpty() || rows <= 0 || importRows < 0 || repeat <= 0) {
        std::fprintf(stderr,
                     "usage: si_bench_reading --cli PATH --counter PATH [--rows N] "
                     "[--import-rows M] [--repeat R] [--dir DIR]\n");
        return 2;
    }
    QTemporaryDir temporary;
    Bench bench{cli, counter, QDir(dirPath.isEmpty() ? temporary.path() : dirPath), {}};
    bench.password = bench.dir.filePath(QStringLiteral("password.txt"));
    {
        QFile file(bench.password);
        if (!file.open(QIODevice::WriteOnly)) return 2;
        file.write("bench\n");
    }

    const QString workbook = bench.writeWorkbook(rows, 20240601);
    // The floor: inflating the worksheet part and a bare expat pass over it
    // (the shell's own share is a few milliseconds).
    const QString floorScript = QStringLiteral("unzip -p \"$1\" xl/worksheets/sheet1.xml | \"$2\"");
    std::vector<double> cellsCpu, floorCpu;
    for (int run = 1; run <= repeat; ++run) {
        const QString cellsOut = bench.dir.filePath(QStringLiteral("cells.out"));
        const ChildResult cells = RunChild({cli, "cells", workbook}, QStringLiteral("/dev/null"));
        const ChildResult floor = RunChild({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                            floorScript, QStringLiteral("sh"), workbook, counter},
                                           cellsOut);
        QFile counted(cellsOut);
        const QByteArray count =
            counted.open(QIODevice::ReadOnly) ? counted.readAll().trimmed() : QByteArray("?");
        Print(QStringLiteral("run %1/%2: cells: exit status %3, %4; floor (%5 cells): exit "
                             "status %6, %7")
                  .arg(run)
                  .arg(repeat)
                  .arg(cells.status)
                  .arg(Processor(cells), QString::fromLatin1(count))
                  .arg(floor.status)
                  .arg(Processor(floor)));
        ok = ok && cells.status == 0 && floor.status == 0;
        cellsCpu.push_back(cells.cpuSeconds());
        floorCpu.push_back(floor.cpuSeconds());
    }
    const double cellsMedian = Median(cellsCpu);
    const double floorMedian = Median(floorCpu);
    Print(QStringLiteral("cells on %1 rows x 60: processor %2 s = %3 M cells/s; floor %4 s; "
                         "cells/floor = %5 (medians of %6)")
              .arg(rows)
              .arg(Fixed(cellsMedian, 2), Fixed(rows * 60.0 / cellsMedian / 1e6, 2),
                   Fixed(floorMedian, 2), Fixed(cellsMedian / floorMedian, 2))
              .arg(repeat));

    const QString database = bench.dir.filePath(QStringLiteral("reading.sqlite"));
    const ChildResult first = bench.import(workbook, database, true);
    Print(QStringLiteral("import of %1 rows: first row written after %2 s")
              .arg(rows)
              .arg(first.watchedSeconds < 0 ? QStringLiteral("(none)")
                                            : Fixed(first.watchedSeconds, 2)));
    ok = ok && first.watchedSeconds >= 0;

    if (importRows > 0) {
        QFile::remove(workbook);
        // A remark on every row: what the run holds grows with them.
        const QString big = bench.writeWorkbook(importRows, 20240602, 1);
        const ChildResult whole = bench.import(big, database, false);
        Print(QStringLiteral("import of %1 rows: exit status %2, %3 rows/s, %4; first row "
                             "written after %5 s; peak memory %6 MB")
                  .arg(importRows)
                  .arg(whole.status)
                  .arg(Fixed(importRows / whole.seconds, 0), Processor(whole),
                       Fixed(whole.watchedSeconds, 2), Fixed(whole.peakKb / 1024.0, 1)));
        ok = ok && whole.status == 0;
    }
    return ok ? 0 : 1;
}
