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

// Help asked for is no error: the usage on standard output, exit 0; the
// import's help lists its options.
TEST(CliUsage, HelpGoesToStandardOutput) {
    struct Case {
        QStringList args;
        const char* expected;
    };
    const Case cases[] = {
        {{"--help"}, "sheetintake-cli cells"},
        {{"-h"}, "sheetintake-cli cells"},
        {{"help", "import"}, "--marked-copy"},
        {{"import", "--help"}, "--marked-copy"},
        {{"import", "--dry-run", "-h"}, "--marked-copy"},
        {{"cells", "--help"}, "sheetintake-cli cells"},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(SI_CLI_PATH, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.expected)))
            << c.args.join(' ').toStdString() << ": " << out.toStdString();
        EXPECT_TRUE(p.readAllStandardError().isEmpty()) << c.args.join(' ').toStdString();
    }
}
