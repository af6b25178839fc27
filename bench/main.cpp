// Import benchmark: generates a fully filled workbook, makes a fresh SQLite
// host database with init-db and imports the workbook through the CLI,
// printing rows per second (wall and processor time) and the import's peak
// memory.
//
//   si_bench_workbook --cli PATH [--rows N] [--repeat R] [--then-rows M]
//                     [--first-number K] [--dir DIR] [--prepare-only] [--gui PATH]
//
// --gui also imports the workbook through the wizard (si_bench_gui, the real
// window offscreen) after each CLI import, into a fresh database, and prints
// the GUI/CLI ratio of the medians.
// --repeat imports the same workbook R times, each into a fresh database, and
// prints the median: the machine is shared, so single runs wander.
// --then-rows imports a second workbook of M new cards into the database the
// last run filled, to show the cost per row once the tables have grown.
// --first-number makes the passport numbers start at K (default 100000).
// --prepare-only leaves the workbook, the fresh database and the password
// file in DIR and prints the import command line, for profiling the import
// alone.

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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_child.h"
#include "bench_workbook.h"

namespace {

using bench::ChildResult;
using bench::Fixed;
using bench::Median;
using bench::Print;
using bench::RunChild;

// One line of figures for an import of `rows` rows.
QString Figures(const ChildResult& r, int rows) {
    // Processor time is what the machine's other work disturbs least; the
    // difference to the wall time is mostly waiting for the disk.
    return QStringLiteral(
               "%1 s, %2 rows/s; processor %3 s (user %4, system %5), %6 rows per processor "
               "second; peak memory %7 MB")
        .arg(Fixed(r.seconds, 2), Fixed(rows / r.seconds, 0), Fixed(r.cpuSeconds(), 2),
             Fixed(r.userSeconds, 2), Fixed(r.systemSeconds, 2), Fixed(rows / r.cpuSeconds(), 0),
             Fixed(r.peakKb / 1024.0, 1));
}

struct Bench {
    QString cli;
    QString gui;
    QDir dir;
    QString password;

    QString connectionOf(const QString& database) const {
        return bench::SqliteConnection(database);
    }

    QString writeWorkbook(const QString& name, const bench::WorkbookTemplate& plan) const {
        const QString path = dir.filePath(name);
        const auto start = std::chrono::steady_clock::now();
        bench::WriteBenchWorkbook(path, plan);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Print(QStringLiteral("workbook: %1 rows, %2 MB, written in %3 s")
                  .arg(plan.rows)
                  .arg(Fixed(QFileInfo(path).size() / 1048576.0, 1), Fixed(seconds, 1)));
        return path;
    }

    bool freshDatabase(const QString& database) const {
        return bench::FreshDatabase(cli, password, dir, database);
    }

    QStringList importCommand(const QString& database, const QString& workbook,
                              const QString& report) const {
        return {cli,
                "import",
                "--connection",
                connectionOf(database),
                "--login",
                "ADMIN",
                "--password-file",
                password,
                "--duplicates",
                "overwrite",
                "--report",
                report,
                workbook};
    }

    // The same import through the wizard's window.
    ChildResult importInWindow(const QString& database, const QString& workbook, int rows,
                               const QString& label) const {
        const QString report = dir.filePath(QStringLiteral("report-gui-%1.txt").arg(rows));
        const ChildResult r = RunChild({gui, "--connection", connectionOf(database), "--password",
                                        "bench", "--workbook", workbook, "--report", report},
                                       dir.filePath(QStringLiteral("gui-%1.out").arg(rows)));
        Print(QStringLiteral("%1: exit status %2, %3")
                  .arg(label)
                  .arg(r.status)
                  .arg(Figures(r, rows)));
        return r;
    }

    // Runs an import; prints its figures and, when asked, the report's
    // counters.
    ChildResult import(const QString& database, const QString& workbook, int rows,
                       const QString& label, bool counters) const {
        const QString report = dir.filePath(QStringLiteral("report-%1.txt").arg(rows));
        const QString out = dir.filePath(QStringLiteral("import-%1.out").arg(rows));
        const ChildResult r = RunChild(importCommand(database, workbook, report), out);
        Print(QStringLiteral("%1: exit status %2, %3")
                  .arg(label)
                  .arg(r.status)
                  .arg(Figures(r, rows)));
        QFile file(out);
        if (counters && file.open(QIODevice::ReadOnly)) {
            const QStringList lines =
                QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
            for (int i = 2; i < 10 && i < lines.size(); ++i) Print(QStringLiteral("  ") + lines[i]);
            int remarks = 0;
            for (int i = 13; i < lines.size(); ++i) {
                if (!lines[i].isEmpty() && lines[i] != QStringLiteral("Без замечаний.")) ++remarks;
            }
            Print(QStringLiteral("  замечаний: %1").arg(remarks));
        }
        return r;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString cli;
    int rows = 10000;
    int repeat = 1;
    int thenRows = 0;
    int firstNumber = bench::WorkbookTemplate().firstPassportNumber;
    QString dirPath;
    QString gui;
    bool prepareOnly = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == u"--prepare-only") {
            prepareOnly = true;
        } else if (args[i] == u"--cli" && hasValue) {
            cli = args[++i];
        } else if (args[i] == u"--rows" && hasValue) {
            rows = args[++i].toInt();
        } else if (args[i] == u"--repeat" && hasValue) {
            repeat = args[++i].toInt();
        } else if (args[i] == u"--then-rows" && hasValue) {
            thenRows = args[++i].toInt();
        } else if (args[i] == u"--first-number" && hasValue) {
            firstNumber = args[++i].toInt();
        } else if (args[i] == u"--gui" && hasValue) {
            gui = args[++i];
        } else if (args[i] == u"--dir" && hasValue) {
            dirPath = args[++i];
        } else {
            rows = 0;
        }
    }
    if (cli.isEmpty() || rows <= 0 || repeat <= 0 || thenRows < 0 ||
        (prepareOnly && dirPath.isEmpty())) {
        std::fprintf(stderr,
                     "usage: si_bench_workbook --cli PATH [--rows N] [--repeat R] [--then-rows M] "
                     "[--first-number K] [--dir DIR] [--prepare-only] [--gui PATH]\n");
        return 2;
    }
    QTemporaryDir temporary;
    Bench bench{cli, gui, QDir(dirPath.isEmpty() ? temporary.path() : dirPath), QString()};
    bench.password = bench.dir.filePath(QStringLiteral("password.txt"));
    {
        QFile file(bench.password);
        if (!file.open(QIODevice::WriteOnly)) return 2;
        file.write("bench\n");
    }

    bench::WorkbookTemplate plan;
    plan.rows = rows;
    plan.firstPassportNumber = firstNumber;
    const QString workbook = bench.writeWorkbook(QStringLiteral("bench-%1.xlsx").arg(rows), plan);
    const QString database = bench.dir.filePath(QStringLiteral("bench-%1.sqlite").arg(rows));

    if (prepareOnly) {
        if (!bench.freshDatabase(database)) return 1;
        const QString report = bench.dir.filePath(QStringLiteral("report-%1.txt").arg(rows));
        Print(QStringLiteral("import command: '") +
              bench.importCommand(database, workbook, report).join(QStringLiteral("' '")) + u'\'');
        return 0;
    }

    std::vector<double> wall;
    std::vector<double> processor;
    std::vector<double> cliSeconds, cliProcessor, guiSeconds, guiProcessor;
    long peakKb = 0;
    bool ok = true;
    for (int run = 1; run <= repeat; ++run) {
        if (!bench.freshDatabase(database)) return 1;
        const ChildResult r =
            bench.import(database, workbook, rows,
                         QStringLiteral("import %1/%2").arg(run).arg(repeat), run == repeat);
        ok = ok && r.status == 0;
        wall.push_back(rows / r.seconds);
        processor.push_back(rows / r.cpuSeconds());
        peakKb = std::max(peakKb, r.peakKb);
        if (!gui.isEmpty()) {
            // Interleaved, so that both meet the same load of the machine.
            if (!bench.freshDatabase(database)) return 1;
            const ChildResult w = bench.importInWindow(
                database, workbook, rows, QStringLiteral("wizard %1/%2").arg(run).arg(repeat));
            ok = ok && w.status == 0;
            cliSeconds.push_back(r.seconds);
            cliProcessor.push_back(r.cpuSeconds());
            guiSeconds.push_back(w.seconds);
            guiProcessor.push_back(w.cpuSeconds());
        }
    }
    if (!gui.isEmpty()) {
        Print(QStringLiteral("GUI/CLI on %1 rows (medians of %2): wall %3 s / %4 s = %5; "
                             "processor %6 s / %7 s = %8")
                  .arg(rows)
                  .arg(repeat)
                  .arg(Fixed(Median(guiSeconds), 2), Fixed(Median(cliSeconds), 2),
                       Fixed(Median(guiSeconds) / Median(cliSeconds), 2),
                       Fixed(Median(guiProcessor), 2), Fixed(Median(cliProcessor), 2),
                       Fixed(Median(guiProcessor) / Median(cliProcessor), 2)));
    }
    if (repeat > 1) {
        Print(QStringLiteral("median of %1: %2 rows/s, %3 rows per processor second; highest peak "
                             "memory %4 MB")
                  .arg(repeat)
                  .arg(Fixed(Median(wall), 0), Fixed(Median(processor), 0),
                       Fixed(peakKb / 1024.0, 1)));
    }
    Print(QStringLiteral("database: %1 MB").arg(Fixed(QFileInfo(database).size() / 1048576.0, 1)));

    if (thenRows > 0 && ok) {
        bench::WorkbookTemplate more;
        more.rows = thenRows;
        more.seed = plan.seed + 1;
        more.firstPassportNumber = plan.firstPassportNumber + rows;
        const QString second =
            bench.writeWorkbook(QStringLiteral("bench-more-%1.xlsx").arg(thenRows), more);
        const ChildResult r = bench.import(
            database, second, thenRows,
            QStringLiteral("then %1 new cards into the %2 already stored").arg(thenRows).arg(rows),
            false);
        ok = r.status == 0;
    }
    return ok ? 0 : 1;
}
