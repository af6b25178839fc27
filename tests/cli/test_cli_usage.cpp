#include <gtest/gtest.h>
#include <QProcess>

// An unknown or missing command is a usage error: exit 2, usage on stderr.
TEST(CliUsage, UnknownCommandIsUsageError) {
    for (const QStringList& args : {QStringList{}, QStringList{"no-such-command"}}) {
        QProcess p;
        p.start(SI_CLI_PATH, args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("sheetintake-cli"));
    }
}
