#pragma once

// What the benchmark programs share: running a program and taking its
// resource usage, printing figures, and a fresh host database.

#include <QDir>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct ChildResult {
    int status = -1;
    double seconds = 0;
    double userSeconds = 0;
    double systemSeconds = 0;
    long peakKb = 0;
    // Seconds from the start to the moment `watch` first said yes; -1 never.
    double watchedSeconds = -1;
    double cpuSeconds() const { return userSeconds + systemSeconds; }
};

double Since(Clock::time_point start);

// Runs a program with its standard output sent to a file and takes its
// resource usage (that of the children it waited for included). While it
// runs, `watch` is asked every few milliseconds until it says yes; then
// `stopSignal`, when not 0, is sent to the program.
ChildResult RunChild(const QStringList& args, const QString& stdoutPath,
                     const std::function<bool()>& watch = {}, int stopSignal = 0);

void Print(const QString& line);
QString Fixed(double value, int decimals);
double Median(std::vector<double> values);

QString SqliteConnection(const QString& database);

// A fresh host database as init-db makes it, with the commissariats the
// generated rows name (codes 1 to 20). Prints why when it cannot.
bool FreshDatabase(const QString& cli, const QString& passwordFile, const QDir& dir,
                   const QString& database);

}  // namespace bench
