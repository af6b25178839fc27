// The program drives the Qt driver's own connection handle with the SQLite
// library it links. A second copy of SQLite in the program would share that
// handle without sharing the driver's locks and global state, so the memory
// the driver's statements take must show in the program's library's counter.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "db/sqlite_statements.h"

namespace {

TEST(OneSqlite, TheDriverAndTheProgramUseOneLibrary) {
    if (sqlite3_compileoption_used("DEFAULT_MEMSTATUS=0")) {
        GTEST_SKIP() << "this SQLite keeps no memory counter";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QStringLiteral("one-sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.filePath(QStringLiteral("one.db")));
        ASSERT_TRUE(db.open());
        ASSERT_NE(db::sqlite::HandleOf(db.driver()->handle()), nullptr);

        const sqlite3_int64 before = sqlite3_memory_used();
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT randomblob(4000000)")));
        ASSERT_TRUE(query.next());
        const sqlite3_int64 during = sqlite3_memory_used();
        EXPECT_GE(during - before, 4000000)
            << "the program's SQLite counted " << before << " bytes before and " << during
            << " while the driver held a 4 MB value: the driver uses another SQLite";
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace
