// The file dialogs and the host database: on Linux closing any descriptor of
// a file drops every POSIX lock the process holds on it, so nothing of the
// wizard may open the database file while its connection is open. Another
// process reads the locks (/proc/locks) and writes beside the run.

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "modal_script.h"
#include "qt_print.h"
#include "wizard/data_module.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard_fixture.h"

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace wiztest {
namespace {

#ifdef Q_OS_LINUX

// The POSIX locks the process holds on the file, as "READ 1073741826 1073742335",
// read by another process from /proc/locks.
QStringList LocksOf(const QString& file, qint64 pid) {
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0) return {QStringLiteral("no file")};
    const QString inode = QString::number(info.st_ino);
    QProcess cat;
    cat.start(QStringLiteral("cat"), {QStringLiteral("/proc/locks")});
    if (!cat.waitForFinished(10000)) return {QStringLiteral("cat /proc/locks failed")};
    QStringList locks;
    for (const QString& line : QString::fromLatin1(cat.readAllStandardOutput()).split(u'\n')) {
        QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        f.removeAll(QStringLiteral("->"));  // a waiting lock
        if (f.size() < 8 || f[1] != u"POSIX" || f[4] != QString::number(pid)) continue;
        if (f[5].section(u':', 2) != inode) continue;
        locks << QStringList{f[3], f[6], f[7]}.join(u' ');
    }
    locks.sort();
    return locks;
}

// Writes 20 rows, one transaction each, while the import writes its own.
const char* const kWriter = R"py(
import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], timeout=60, isolation_level=None)
for i in range(20):
    c.execute("BEGIN IMMEDIATE")
    c.execute("INSERT INTO Scratch VALUES (?)", (i,))
    c.execute("COMMIT")
    time.sleep(0.03)
c.close()
)py";

const char* const kCheck = R"py(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1], timeout=60)
print(c.execute("PRAGMA integrity_check").fetchone()[0])
print(c.execute("SELECT COUNT(*) FROM Scratch").fetchone()[0])
print(c.execute("SELECT COUNT(*) FROM PERSON").fetchone()[0])
)py";

class FileDialogLock : public WizardTest {};

TEST_F(FileDialogLock, DatabaseKeepsItsLockThroughTheFileDialog) {
    useDatabase(test::Engine::SQLite);
    const QString database = db().sqlitePath();
    db().exec(QStringLiteral("CREATE TABLE Scratch (n INTEGER)"));
    QList<test::SheetRow> rows;
    for (int i = 1; i <= 300; ++i) rows << test::Card(i);
    const QString file = writeSheet(QStringLiteral("in.xlsx"), rows);
    start();

    // A wrong password opens the connection and leaves page 1 up.
    ModalScript script;
    script.press(QStringLiteral("OK"));
    pressNext(file, QStringLiteral("не тот"));
    ASSERT_TRUE(onPage("P1"));
    const qint64 pid = QCoreApplication::applicationPid();
    const QStringList held = LocksOf(database, pid);
    ASSERT_FALSE(held.isEmpty()) << "the open connection holds the database's lock";

    // The open dialog lists the database's folder for a while and is left
    // with Cancel; whatever of it could linger gets time too.
    form().loginPage()->fileEdit()->setText(database);
    script.then([](QWidget* dialog) {
        EXPECT_TRUE(qobject_cast<QDialog*>(dialog)) << Describe(dialog).type.toStdString();
        QTest::qWait(1200);
        if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
    });
    form().loginPage()->browseButton()->click();
    QTest::qWait(2500);
    EXPECT_EQ(LocksOf(database, pid), held);

    // Another program writes while the import runs; the database stays whole
    // and holds both sides' rows.
    form().loginPage()->fileEdit()->setText(file);
    pressNext(file, kPassword);
    ASSERT_TRUE(onPage("P11"));
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kWriter), database});
    ASSERT_TRUE(writer.waitForStarted());
    pressStart();
    // The run pumps events, so the writer may have been seen ending already.
    if (writer.state() != QProcess::NotRunning) {
        ASSERT_TRUE(writer.waitForFinished(60000));
    }
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_TRUE(onPage("P3"));
    EXPECT_EQ(LocksOf(database, pid), held);

    QProcess check;
    check.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    check.start(QStringLiteral("python3"),
                {QStringLiteral("-c"), QString::fromUtf8(kCheck), database});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(check.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("ok"), QStringLiteral("20"), QStringLiteral("300")}));
    EXPECT_TRUE(script.unexpected().isEmpty());
}

#endif

}  // namespace
}  // namespace wiztest
