// Statements kept prepared for reuse, lookup literals bound as values, and
// appended rows that read back only their key: the results stay those of a
// statement prepared afresh every time.

#include <gtest/gtest.h>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "common/test_db.h"
#include "db/bound_literals.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/schema.h"
#include "db/statements.h"
#include "support/error.h"

namespace {

using db::Query;

struct LiteralCase {
    const char* sql;
    const char* text;  // nullptr: nothing taken out
    QVariantList values;
};

TEST(BindLiterals, TakesOutOnlyValuesComparedInTheWhereClause) {
    const LiteralCase cases[] = {
        {"SELECT * FROM KUZ WHERE UZ_NAME='МГУ'", "SELECT * FROM KUZ WHERE UZ_NAME=?", {"МГУ"}},
        {"SELECT * FROM PERSON WHERE PSP_SER like '1%2%3' AND PSP_NUM='00012'",
         "SELECT * FROM PERSON WHERE PSP_SER like ? AND PSP_NUM=?",
         {"1%2%3", "00012"}},
        {"Delete from Educ        where Type = 1 and Pers_id=42",
         "Delete from Educ        where Type = ? and Pers_id=?",
         {qlonglong(1), qlonglong(42)}},
        {"SELECT * FROM KUZ WHERE UZ_NAME='д''Артаньян'",
         "SELECT * FROM KUZ WHERE UZ_NAME=?",
         {"д'Артаньян"}},
        {"SELECT * FROM KUZ WHERE UZ_NAME=''", "SELECT * FROM KUZ WHERE UZ_NAME=?", {""}},
        {"select * from KUZ where UZ_ID >= 3 and UZ_ID<>4",
         "select * from KUZ where UZ_ID >= ? and UZ_ID<>?",
         {qlonglong(3), qlonglong(4)}},
        // Text that looks like a marker or a keyword stays text.
        {"SELECT * FROM KUZ WHERE UZ_NAME='где :name и WHERE x=1'",
         "SELECT * FROM KUZ WHERE UZ_NAME=?",
         {"где :name и WHERE x=1"}},
        // Before WHERE, after other operators, in lists, negative, with a
        // fraction or too long for an integer: left as they stand.
        {"SELECT 'a' = 'a' FROM KUZ", nullptr, {}},
        {"UPDATE KUZ SET UZ_NAME = 'x' WHERE UZ_ID = 5",
         "UPDATE KUZ SET UZ_NAME = 'x' WHERE UZ_ID = ?",
         {qlonglong(5)}},
        {"SELECT * FROM KUZ WHERE UZ_ID IN (1, 2)", nullptr, {}},
        {"SELECT * FROM KUZ WHERE UZ_ID = -1", nullptr, {}},
        {"SELECT * FROM KUZ WHERE UZ_ID = 1.5", nullptr, {}},
        {"SELECT * FROM KUZ WHERE UZ_ID = 1e3", nullptr, {}},
        {"SELECT * FROM KUZ WHERE UZ_ID = 1234567890123456789", nullptr, {}},
        {"SELECT * FROM KUZ WHERE UZ_NAME = \"UZ_NAME\"", nullptr, {}},
        {"SELECT * FROM KUZ WHERE UZ_NAME LIKE 'a%' ESCAPE '\\'",
         "SELECT * FROM KUZ WHERE UZ_NAME LIKE ? ESCAPE '\\'",
         {"a%"}},
        // Statements of other kinds, own markers, comments, open quotes.
        {"INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (1, 'x')", nullptr, {}},
        {"CREATE TABLE T (A INTEGER CHECK (A = 1))", nullptr, {}},
        {"SELECT * FROM KUZ WHERE UZ_NAME = :name AND UZ_ID = 1", nullptr, {}},
        {"SELECT * FROM KUZ WHERE UZ_ID = ? AND UZ_NAME = 'x'", nullptr, {}},
        {"SELECT * FROM KUZ WHERE UZ_ID = 1 -- comment", nullptr, {}},
        {"SELECT * FROM KUZ WHERE UZ_NAME = 'open", nullptr, {}},
        {"SELECT MAX(UZ_ID) FROM KUZ", nullptr, {}},
    };
    for (const LiteralCase& c : cases) {
        db::BoundLiterals out;
        const bool taken = db::BindLiterals(QString::fromUtf8(c.sql), out);
        ASSERT_EQ(taken, c.text != nullptr) << c.sql << "\n gave: " << out.text.toStdString();
        if (!taken) continue;
        EXPECT_EQ(out.text, QString::fromUtf8(c.text)) << c.sql;
        EXPECT_EQ(out.values, c.values) << c.sql;
        for (qsizetype i = 0; i < out.values.size() && i < c.values.size(); ++i) {
            EXPECT_EQ(out.values[i].typeId(), c.values[i].typeId()) << c.sql << " value " << i;
        }
    }
}

class StatementReuseTest : public testing::TestWithParam<test::Engine> {
protected:
    test::TestDatabase database{GetParam()};
    db::Connection& conn() { return database.connection(); }
};

TEST_P(StatementReuseTest, TheSameStatementOpenTwiceReadsTwoIndependentRowSets) {
    for (int i = 1; i <= 3; ++i) {
        database.exec(QString("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (%1, 'u%1')").arg(i));
    }
    Query outer(conn());
    Query inner(conn());
    QStringList pairs;
    for (outer.open("SELECT * FROM KUZ ORDER BY UZ_ID"); !outer.eof(); outer.next()) {
        for (inner.open("SELECT * FROM KUZ ORDER BY UZ_ID"); !inner.eof(); inner.next()) {
            pairs.append(outer.asText("UZ_NAME") + inner.asText("UZ_NAME"));
        }
    }
    EXPECT_EQ(pairs, (QStringList{"u1u1", "u1u2", "u1u3", "u2u1", "u2u2", "u2u3", "u3u1", "u3u2",
                                  "u3u3"}));
}

TEST_P(StatementReuseTest, LookupsWithDifferentValuesFindTheirOwnRows) {
    const QStringList names = {"МГУ", "д'Артаньян", "", "100", "a%b", "Курсы :name"};
    Query q(conn());
    for (int i = 0; i < names.size(); ++i) {
        q.open(db::sql::SelectInstitutions);
        q.append();
        q.set("UZ_ID", i + 1);
        q.set("UZ_NAME", names[i]);
        q.post();
    }
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < names.size(); ++i) {
            q.open(db::sql::SelectInstitutionByName + db::QuotedText(names[i]));
            ASSERT_FALSE(q.isEmpty()) << names[i].toStdString();
            EXPECT_EQ(q.asInteger("UZ_ID"), i + 1) << names[i].toStdString();
            q.open(db::WithKey("SELECT * FROM KUZ WHERE UZ_ID=", i + 1));
            EXPECT_EQ(q.asText("UZ_NAME"), names[i]);
        }
    }
    // A text holding only digits is compared as text, as the literal was.
    q.open(db::sql::SelectInstitutionByName + db::QuotedText("0100"));
    EXPECT_TRUE(q.isEmpty());
}

TEST_P(StatementReuseTest, AFailedStatementLeavesItsPreparedFormUsable) {
    database.exec("INSERT INTO KPOST (POST_ID, POST_NAME) VALUES (1, 'Токарь')");
    Query q(conn());
    auto add = [&](int key) {
        q.open(db::sql::SelectKPost);
        q.append();
        q.set("POST_ID", key);
        q.set("POST_NAME", QString("должность %1").arg(key));
        q.post();
    };
    try {
        add(1);
        ADD_FAILURE() << "a duplicate key was stored";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("INSERT INTO KPOST")) << e.what();
    }
    EXPECT_NO_THROW(add(2));
    EXPECT_THROW(add(2), DbError);
    EXPECT_NO_THROW(add(3));
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM KPOST").toInt(), 3);
}

TEST_P(StatementReuseTest, AnAppendedRowReadsItsDefaultsFromTheTable) {
    Query q(conn());
    q.open(db::sql::SelectInstitutions);  // the table's columns are known from here on
    q.close();
    // Another program gives the table a column with a default.
    database.exec("ALTER TABLE KUZ ADD COLUMN NOTE VARCHAR(20) DEFAULT 'нет'");
    q.open(db::sql::MaxInstitutionId);  // a statement runs on the connection in between
    q.open(db::sql::SelectInstitutions);
    q.append();
    q.set("UZ_ID", 5);
    q.set("UZ_NAME", QString("новый"));
    q.post();
    EXPECT_EQ(q.asInteger("UZ_ID"), 5);
    EXPECT_EQ(q.asText("UZ_NAME"), QString("новый"));
    EXPECT_EQ(q.asText("NOTE"), QString("нет"));

    // The generated key of a new appointment, then a column not set.
    q.open(db::sql::SelectAppointment);
    q.append();
    q.set("Pers_ID", 7);
    q.set("IN_DATE", QDate(2021, 3, 4));
    q.post();
    const int id = q.asInteger("ID");
    EXPECT_GT(id, 0);
    EXPECT_FALSE(q.value("POST_ID").isValid());
    EXPECT_EQ(q.asInteger("Pers_ID"), 7);
    EXPECT_EQ(q.asText("IN_DATE"), QString("2021-03-04"));
    // Editing the stored row changes it by its key.
    q.edit();
    q.set("POST_ID", 11);
    q.post();
    EXPECT_EQ(
        database.scalar(QString("SELECT POST_ID FROM Appointment WHERE ID = %1").arg(id)).toInt(),
        11);
}

TEST_P(StatementReuseTest, ARowSetOpenWhenTheConnectionClosesEndsWithoutHarm) {
    for (int i = 1; i <= 3; ++i) {
        database.exec(QString("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (%1, 'u%1')").arg(i));
    }
    Query q(conn());
    q.open("SELECT * FROM KUZ ORDER BY UZ_ID");
    EXPECT_EQ(q.asInteger("UZ_ID"), 1);
    conn().close();
    try {
        while (!q.eof()) q.next();
    } catch (const DbError&) {
        // Either way the row set is over; nothing may crash.
    }
    q.open(db::sql::MaxInstitutionId);
    EXPECT_EQ(q.fieldInteger(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementReuseTest, testing::ValuesIn(test::AllEngines()),
                         test::EngineParamName);

// SQLite's journal: a database made by the program keeps a write-ahead log
// and commits without a disk wait of its own; a database in another mode is
// left in it, with the engine's default sync level.
TEST(SqliteJournal, NewDatabasesLogAheadOthersKeepTheirMode) {
    QTemporaryDir dir;
    struct Case {
        bool made;
        const char* mode;
        int synchronous;  // 1 NORMAL, 2 FULL
    };
    for (const Case c : {Case{true, "wal", 1}, Case{false, "delete", 2}}) {
        const QString path = dir.filePath(c.made ? "made.db" : "other.db");
        db::Connection connection;
        connection.configure({"Provider=SQLite;Data Source=" + path});
        if (c.made) {
            db::schema::CreateHostDatabase(connection, "x");
        } else {
            {
                QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other_program");
                other.setDatabaseName(path);
                ASSERT_TRUE(other.open());
                QSqlQuery(other).exec("CREATE TABLE KUZ (UZ_ID INTEGER PRIMARY KEY, UZ_NAME TEXT)");
                other.close();
            }
            QSqlDatabase::removeDatabase("other_program");
        }
        connection.close();
        Query q(connection);
        q.open("PRAGMA journal_mode");
        EXPECT_EQ(q.asText("journal_mode"), QString(c.mode)) << path.toStdString();
        q.open("PRAGMA synchronous");
        EXPECT_EQ(q.fieldInteger(), c.synchronous) << path.toStdString();
    }
}

}  // namespace
