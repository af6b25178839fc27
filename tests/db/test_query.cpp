// The five ways the program uses the host connection, on every engine.

#include <gtest/gtest.h>
#include <QDate>

#include "common/test_db.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/statements.h"
#include "support/error.h"

namespace {

using db::Query;

// gtest builds a new fixture for every test and engine, so each test starts from its own
// test::TestDatabase made for the engine in GetParam(), and conn() always hands out that
// database's one connection.
class QueryTest : public testing::TestWithParam<test::Engine> {
protected:
    test::TestDatabase database{GetParam()};
    db::Connection& conn() { return database.connection(); }
};

// Text for failure messages.
std::string Str(const QVariant& v) {
    // QVariant::toString gives the value's text form, so a failed date comparison prints the
    // stored value rather than nothing useful.
    return v.toString().toStdString();
}

TEST_P(QueryTest, ReadsColumnsByNameWhateverTheLetterCase) {
    database.exec("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (7, 'МГУ')");
    Query q(conn());
    q.open("SELECT * FROM KUZ WHERE UZ_NAME='МГУ'");
    ASSERT_FALSE(q.isEmpty());
    ASSERT_FALSE(q.eof());
    // Each spelling of the same column must give the same value, so lookups by name cannot depend
    // on the letter case the engine reports.
    for (const char* name : {"UZ_ID", "uz_id", "Uz_Id"}) EXPECT_EQ(q.asInteger(name), 7) << name;
    EXPECT_EQ(q.asText("uz_name"), QString("МГУ"));
    EXPECT_EQ(q.value("UZ_ID").toInt(), 7);
    // Only one row matches, so a single next() must reach the end.
    q.next();
    EXPECT_TRUE(q.eof());
}

// Only Login and PERS_ID are set, so every other column of these rows is NULL.
TEST_P(QueryTest, NullReadsAsZeroEmptyTextFalseAndInvalidValue) {
    database.exec("INSERT INTO USERS (Login) VALUES ('NOBODY')");
    database.exec("INSERT INTO PERSON (PERS_ID) VALUES (1)");
    Query users(conn(), Query::Params::On);
    users.open("SELECT * FROM USERS WHERE Login='NOBODY'");
    EXPECT_EQ(users.asText("HASH"), QString(""));
    // QString("") compares equal to a null QString, so this second check is what proves asText
    // turns NULL into non-null empty text.
    EXPECT_FALSE(users.asText("HASH").isNull());
    EXPECT_FALSE(users.asBool("rLogin"));
    EXPECT_FALSE(users.asBool("rImport"));

    Query person(conn());
    person.open("SELECT * FROM PERSON Where Pers_Id = 1");
    // A NULL integer column reads as 0 through asInteger, while value() keeps the NULL as an
    // invalid QVariant.
    EXPECT_EQ(person.asInteger("WRNG_ID"), 0);
    EXPECT_FALSE(person.value("BIRTHDAY").isValid());
    EXPECT_FALSE(person.value("FAM").isValid());
}

// A query that matches nothing is still open, and reading a column with no current row throws
// DbError rather than returning a default.
TEST_P(QueryTest, EmptyRowSetIsEmptyAndAtEnd) {
    Query q(conn());
    q.open("SELECT * FROM KUZ WHERE UZ_NAME='нет такого'");
    EXPECT_TRUE(q.isOpen());
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.value("UZ_ID"), DbError);
}

// Between reads of `rows`, a second Query on the same connection runs a delete and a select; the
// collected keys must still come out 1 to 5 in order.
TEST_P(QueryTest, RowsAreReadInOrderWhileOtherStatementsRun) {
    for (int i = 1; i <= 5; ++i) {
        database.exec(QString("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (%1, 'u%1')").arg(i));
    }
    Query rows(conn());
    rows.open("SELECT * FROM KUZ ORDER BY UZ_ID");
    Query other(conn());
    QList<int> seen;
    while (!rows.eof()) {
        seen.append(rows.asInteger("UZ_ID"));
        // Another statement object writes between the reads, as the import
        // run does with its two statement objects.
        other.exec(db::WithKey("Delete from Addr        where Pers_id=", seen.last()));
        // All five KUZ rows exist before the loop, so every pass must read 5 here.
        other.open(db::sql::MaxInstitutionId);
        EXPECT_EQ(other.fieldInteger(), 5);
        rows.next();
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4, 5}));
}

// Columns never set stay at their default on insert, while a column set to an invalid QVariant is
// stored as NULL.
TEST_P(QueryTest, AppendStoresOnlyTheSetColumnsWithTheirTypes) {
    Query q(conn());
    q.open(db::sql::SelectPerson);
    q.append();
    q.set("PERS_ID", 12);
    q.set("FAM", QString("О'Брайен"));
    q.set("MALE", 1);
    q.set("BIRTHDAY", QDate(1980, 2, 29));
    q.set("PSP_NUM", QString("000123"));
    q.set("WRNG_ID", QVariant());
    q.set("INN", QString());  // a null QString is empty text
    // While the row is being added, a set column reads back what was set.
    EXPECT_EQ(q.asText("fam"), QString("О'Брайен"));
    EXPECT_EQ(q.value("birthday").toDate(), QDate(1980, 2, 29));
    // After post the row set holds the stored row, so the key reads back as 12.
    q.post();
    EXPECT_EQ(q.asInteger("PERS_ID"), 12);

    const QList<QVariantMap> rows = database.rows("SELECT * FROM PERSON");
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap& r = rows[0];
    EXPECT_EQ(r["FAM"].toString(), QString("О'Брайен"));
    EXPECT_EQ(r["PSP_NUM"].toString(), QString("000123"));
    EXPECT_EQ(r["BIRTHDAY"].toDate(), QDate(1980, 2, 29)) << Str(r["BIRTHDAY"]);
    EXPECT_FALSE(r["WRNG_ID"].isValid());
    EXPECT_FALSE(r["OTCH"].isValid()) << "a column not set keeps its default";
    EXPECT_TRUE(r["INN"].isValid());
    EXPECT_EQ(r["INN"].toString(), QString(""));

    // On SQLite the storage class of each value is checked: integers as integer, the date as ISO
    // text 1980-02-29, and PSP_NUM as text so its leading zeros survive; on the other engine
    // BIRTHDAY must be a real date column.
    if (test::Storage(GetParam()) == test::Engine::SQLite) {
        const QList<QVariantMap> types = database.rows(
            "SELECT typeof(PERS_ID) AS a, typeof(MALE) AS b, typeof(BIRTHDAY) AS c, "
            "typeof(PSP_NUM) AS d, BIRTHDAY AS e FROM PERSON");
        EXPECT_EQ(types[0]["A"].toString(), QString("integer"));
        EXPECT_EQ(types[0]["B"].toString(), QString("integer"));
        EXPECT_EQ(types[0]["C"].toString(), QString("text"));
        EXPECT_EQ(types[0]["D"].toString(), QString("text"));
        EXPECT_EQ(types[0]["E"].toString(), QString("1980-02-29"));
    } else {
        EXPECT_EQ(database.scalar("SELECT pg_typeof(BIRTHDAY)::text FROM PERSON").toString(),
                  QString("date"));
    }
}

// One row set is reused for three append and post rounds; the first row gets PH_TYPE 1 and the
// other two get 2.
TEST_P(QueryTest, SeveralRowsAreAddedThroughOneRowSet) {
    Query q(conn());
    q.open(db::sql::SelectPhones);
    for (int i = 1; i <= 3; ++i) {
        q.append();
        q.set("PH_ID", i);
        q.set("PERS_ID", 9);
        q.set("PH_NUMBER", QString("+7 %1").arg(i));
        q.set("PH_TYPE", i == 1 ? 1 : 2);
        q.post();
    }
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM PHONES WHERE PERS_ID = 9").toInt(), 3);
    EXPECT_EQ(database.scalar("SELECT PH_NUMBER FROM PHONES WHERE PH_ID = 3").toString(),
              QString("+7 3"));
}

TEST_P(QueryTest, DeferredRowsAreStoredByTheNextStatementOrByClosing) {
    // PostgreSQL holds them back to store them together; the others at once.
    Query q(conn());
    q.setDeferredInserts(true);
    q.open(db::sql::SelectPhones);
    auto add = [&](int key, const QVariant& number) {
        q.append();
        q.set("PH_ID", key);
        q.set("PERS_ID", 9);
        if (number.isValid()) q.set("PH_NUMBER", number);
        q.post();
    };
    add(1, QString("+7 1"));
    add(2, QString("+7 2"));
    // An invalid number means PH_NUMBER is never set for key 3.
    add(3, {});
    // A column the row did not set reads as stored.
    EXPECT_EQ(q.asInteger("PH_TYPE"), 0);
    // Running this count is a statement on the connection, so any held-back rows must be stored by
    // then and all three are counted.
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM PHONES").toInt(), 3);
    add(4, QString("+7 4"));
    // Closing stores row 4, which was still held back.
    q.close();
    EXPECT_EQ(database.scalar("SELECT PH_NUMBER FROM PHONES WHERE PH_ID = 4").toString(),
              QString("+7 4"));

    // A row the database refuses fails, at the latest when the query closes.
    q.open(db::sql::SelectPhones);
    // Row 5 is fine but key 1 is already stored, so DbError must come either from post or at the
    // latest from close.
    EXPECT_THROW(
        {
            add(5, QString("+7 5"));
            add(1, QString("+7 1"));
            q.close();
        },
        DbError);
}

TEST_P(QueryTest, QueuedRowsGoWithTheNextStatementAndTheirRefusalFailsIt) {
    // PostgreSQL sends them with the next statement run on the connection;
    // the others store them when the query closes.
    Query q(conn());
    q.setDeferredInserts(true);
    q.setQueuedInserts(true);
    auto add = [&](int key, const QString& number) {
        q.append();
        q.set("PH_ID", key);
        q.set("PERS_ID", 9);
        q.set("PH_NUMBER", number);
        q.post();
    };
    q.open(db::sql::SelectPhones);
    // A quote and a question mark inside the values must arrive unchanged, so queued rows cannot
    // be spliced in a way that reads them as quoting or markers.
    add(1, QString("+7 'один'"));
    add(2, QString("+7 ? 2"));
    q.close();
    // runQueued makes the queued rows go out before the checks read them back.
    conn().runQueued();
    EXPECT_EQ(database.scalar("SELECT PH_NUMBER FROM PHONES WHERE PH_ID = 1").toString(),
              QString("+7 'один'"));
    EXPECT_EQ(database.scalar("SELECT PH_NUMBER FROM PHONES WHERE PH_ID = 2").toString(),
              QString("+7 ? 2"));

    // A refused row queued behind one that is stored, before a statement
    // that would succeed: that statement fails.
    Query other(conn());
    other.setDeferredInserts(true);
    other.setQueuedInserts(true);
    other.open(db::sql::SelectPhones);
    q.open(db::sql::SelectPhones);
    // q queues row 3, which would be stored, then `other` queues key 1, which clashes; the later
    // UPDATE, valid on its own, must then fail, or close fails first on engines that store at
    // close.
    EXPECT_THROW(
        {
            add(3, QString("+7 3"));
            q.close();
            other.append();
            other.set("PH_ID", 1);
            other.post();
            other.close();
            Query next(conn());
            next.exec(QStringLiteral("UPDATE PHONES SET PH_TYPE = 0 WHERE PH_ID = 2"));
        },
        DbError);
}

TEST_P(QueryTest, EditUpdatesTheSetColumnsOfTheCurrentRowOnly) {
    database.exec(
        "INSERT INTO ADDR (ADDR_ID, PERS_ID, ADDR_TYPE, POST_CODE, ADDR_STR) VALUES "
        "(1, 5, 0, 111111, 'паспорт'), (2, 5, 1, 222222, 'факт'), (3, 6, 1, 333333, 'другой')");
    Query q(conn());
    // With key 5 this selects the ADDR_TYPE 1 row of person 5, which is ADDR_ID 2; rows 1 and 3
    // must stay untouched.
    q.open(db::WithKey(db::sql::SelectAddrType1, 5));
    ASSERT_FALSE(q.isEmpty());
    q.edit();
    q.set("ADDR_STR", QString("новый: адрес"));
    // Setting an invalid QVariant in edit mode stores NULL in POST_CODE.
    q.set("POST_CODE", QVariant());
    EXPECT_EQ(q.asText("ADDR_STR"), QString("новый: адрес"));
    EXPECT_EQ(q.asInteger("ADDR_TYPE"), 1) << "a column not set reads the stored value";
    q.post();
    EXPECT_EQ(q.asText("ADDR_STR"), QString("новый: адрес"));

    const QList<QVariantMap> rows = database.rows("SELECT * FROM ADDR ORDER BY ADDR_ID");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]["ADDR_STR"].toString(), QString("паспорт"));
    EXPECT_EQ(rows[1]["ADDR_STR"].toString(), QString("новый: адрес"));
    EXPECT_FALSE(rows[1]["POST_CODE"].isValid());
    EXPECT_EQ(rows[1]["ADDR_TYPE"].toInt(), 1);
    EXPECT_EQ(rows[2]["ADDR_STR"].toString(), QString("другой"));
}

TEST_P(QueryTest, GeneratedKeysReadBackRightAfterTheRowIsStored) {
    Query q(conn());
    for (int expected = 1; expected <= 2; ++expected) {
        // The event statement opens an empty row set, and after each post Event_id reads the
        // generated key: 1 on the first round, 2 on the second.
        q.open(db::sql::SelectEventNone);
        EXPECT_TRUE(q.isEmpty());
        q.append();
        q.set("Type", QString("Вход в систему."));
        q.set("Object", QString("SheetIntake"));
        q.set("Who", 0);
        q.post();
        EXPECT_EQ(q.asInteger("Event_id"), expected);
        q.close();
    }
    // The helper's returned id must point back to person 3 through PersonOfAppointment.
    const int id = test::AppendAppointment(conn(), 3, QDate(2020, 1, 2));
    EXPECT_GT(id, 0);
    EXPECT_EQ(test::PersonOfAppointment(database, id), 3);
}

TEST_P(QueryTest, ExecRunsTheHostsDeleteStatements) {
    database.exec(
        "INSERT INTO EDUC (EDQ_ID, PERS_ID, Type) VALUES (1, 4, 1), (2, 4, 2), (3, 5, 1)");
    Query q(conn());
    // Of the three rows, only EDQ_ID 2 belongs to person 4 with type 2, so the count drops from 3
    // to 2; the second delete removes person 4's other row, leaving only person 5's.
    q.exec(db::WithKey(db::sql::DeleteEducType2, 4));
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM EDUC").toInt(), 2);
    q.exec(db::WithKey(db::sql::DeleteEduc, 4));
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM EDUC").toInt(), 1);
}

TEST_P(QueryTest, ColonInsideSplicedTextIsPlainTextWithParametersOff) {
    // With parameters off, colons, a double colon and a question mark inside quoted text must pass
    // through as plain characters.
    const QString name = "Курсы :name и ::cast? 10:30";
    Query q(conn());
    q.exec("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (1, " + db::QuotedText(name) + ")");
    q.open(db::sql::SelectInstitutionByName + db::QuotedText(name));
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.asText("UZ_NAME"), name);
}

TEST_P(QueryTest, NamedParametersBindWithParametersOn) {
    const QString name = "Инженер-механик: 'холодильные' машины";
    Query q(conn(), Query::Params::On);
    // The parameter is set as "Name" here and as "name" before the select; both statements must
    // find their value.
    q.setParam("Name", name);
    q.exec(db::sql::InsertKKval + QString::number(1) + db::sql::InsertNameTail);
    q.setParam("name", name);
    q.open(db::sql::SelectKKvalByName);
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.asInteger("Kval_Id"), 1);
    EXPECT_EQ(q.asInteger("Kval_Flag"), 1);
    EXPECT_EQ(q.asText("Kval_Name"), name);

    Query missing(conn(), Query::Params::On);
    // A fresh query with no parameter value set must fail on a statement that needs one.
    EXPECT_THROW(missing.open(db::sql::SelectKNaprByName), DbError);
}

TEST_P(QueryTest, StatementErrorsCarryTheEnginesMessageAndTheStatement) {
    Query q(conn());
    try {
        q.open("SELECT * FROM NO_SUCH_TABLE");
        FAIL() << "no error";
    } catch (const DbError& e) {
        // The error text must carry both the engine's message, which names the table, and the
        // statement that failed.
        EXPECT_TRUE(e.message().contains("NO_SUCH_TABLE", Qt::CaseInsensitive)) << e.what();
        EXPECT_TRUE(e.message().contains("SELECT * FROM NO_SUCH_TABLE")) << e.what();
    }
    q.open(db::sql::SelectInstitutions);
    EXPECT_THROW(q.value("NO_SUCH_COLUMN"), DbError);
    q.append();
    EXPECT_THROW(q.set("NO_SUCH_COLUMN", 1), DbError);
    q.set("UZ_ID", 1);
    // 101 characters; on PostgreSQL the post must fail because the engine enforces the column's
    // length.
    q.set("UZ_NAME", QString(101, QChar(u'я')));
    if (test::Storage(GetParam()) == test::Engine::PostgreSQL) {
        // The engine enforces the column's length, as the host's does.
        EXPECT_THROW(q.post(), DbError);
    }
}

TEST_P(QueryTest, DuplicateKeyIsADatabaseError) {
    database.exec("INSERT INTO KPOST (POST_ID, POST_NAME) VALUES (1, 'Токарь')");
    Query q(conn());
    q.open(db::sql::SelectKPost);
    q.append();
    q.set("POST_ID", 1);
    // POST_ID 1 already exists, so post must throw.
    EXPECT_THROW(q.post(), DbError);
}

TEST_P(QueryTest, HooksRunAroundEveryStatementEvenWhenItFails) {
    int before = 0;
    int after = 0;
    conn().setExecuteHooks([&] { ++before; }, [&] { ++after; });
    Query q(conn());
    q.open(db::sql::MaxPerson);
    q.exec(db::WithKey(db::sql::DeletePerson, 1));
    EXPECT_THROW(q.exec("DELETE FROM NO_SUCH_TABLE"), DbError);
    // Three statements ran (open, exec, and the failing exec), and the after hook count matching 3
    // shows it also runs when the statement throws.
    EXPECT_EQ(before, 3);
    EXPECT_EQ(after, 3);
}

// Every test in QueryTest runs once per engine from test::AllEngines, named by
// test::EngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, QueryTest, testing::ValuesIn(test::AllEngines()),
                         test::EngineParamName);

}  // namespace
