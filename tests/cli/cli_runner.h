#pragma once

// Runs the real sheetintake-cli binary with a settings store of its own.

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

#include <gtest/gtest.h>

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace test {

struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString errText() const { return QString::fromUtf8(err); }
    QString outText() const { return QString::fromUtf8(out); }
};

// Waits for a started run to end and takes what it printed.
inline CliResult FinishCli(QProcess& p) {
    EXPECT_TRUE(p.waitForFinished(300000));
    CliResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The settings store lives under XDG_CONFIG_HOME, which points into a folder
// of the test's own, so a run can be checked for never writing it.
inline CliResult RunCli(const QStringList& args, const QString& configHome,
                        const QByteArray& input = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SI_CLI_PATH), args);
    EXPECT_TRUE(p.waitForStarted(30000));
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    return FinishCli(p);
}

// Files under a folder, recursively.
inline QStringList FilesUnder(const QString& path) {
    QStringList out;
    QDir dir(path);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isDir()) {
            out += FilesUnder(info.filePath());
        } else {
            out.append(info.filePath());
        }
    }
    return out;
}

}  // namespace test
