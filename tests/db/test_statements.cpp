// Quoted text, the maximum-plus-one rule and lookup-or-add.

#include <gtest/gtest.h>
#include <QDate>

#include "common/test_db.h"
#include "db/query.h"
#include "db/reference_book.h"
#include "db/statements.h"
#include "support/error.h"

namespace {

// QuotedText encloses the text in single quotes and doubles every quote inside it. For example,
// "a'b" becomes 'a''b', and two quotes become six characters: the outer pair plus two doubled
// quotes. A backslash gets no special handling, so only the quote after it is doubled. Empty text
// still gives a pair of quotes.
TEST(QuotedText, EnclosesAndDoublesSingleQuotes) {
    const std::pair<QString, QString> cases[] = {
        {"", "''"},
        {"abc", "'abc'"},
        {"a'b", "'a''b'"},
        {"''", "''''''"},
        {"'", "''''"},
        {"\\'", "'\\'''"},
        {"д'Артаньян", "'д''Артаньян'"},
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(db::QuotedText(text), quoted) << text.toStdString();
}

// WithKey appends the key in decimal directly after the statement, with no separator. The
// statement must therefore already end with its "=". A negative key keeps its sign, giving
// OVK_ID=-3.
TEST(WithKey, AppendsTheDecimalKey) {
    EXPECT_EQ(db::WithKey(db::sql::DeletePerson, 42),
              QString("Delete from Person      where Pers_id=42"));
    EXPECT_EQ(db::WithKey(db::sql::SelectKovkById, -3),
              QString("SELECT * FROM KOVK WHERE OVK_ID=-3"));
}

// Table names match in any letter case, but the returned column keeps its own spelling ("PERS_ID"
// against "Event_id"). An unknown table gives an empty string instead of failing.
TEST(KeyColumnOf, KnowsTheTablesWhateverTheLetterCase) {
    EXPECT_EQ(db::KeyColumnOf("Person"), QString("PERS_ID"));
    EXPECT_EQ(db::KeyColumnOf("event"), QString("Event_id"));
    EXPECT_EQ(db::KeyColumnOf("Langs"), QString());
    EXPECT_TRUE(db::HasGeneratedKey("APPOINTMENT"));
    EXPECT_FALSE(db::HasGeneratedKey("PERSON"));
}

// Each test instance builds its own TestDatabase for the engine it is given, so no test sees
// another's rows.
class StatementsTest : public testing::TestWithParam<test::Engine> {
protected:
    test::TestDatabase database{GetParam()};
    db::Connection& conn() { return database.connection(); }
};

// Text that survives being spliced into a statement and found again.
TEST_P(StatementsTest, QuotedTextIsFoundAgainOnEveryEngine) {
    // The values hold quotes, backslashes, LIKE wildcards, a colon-prefixed name and a question
    // mark that drivers can read as parameters. They also hold comment markers, a statement
    // separator, a line break, padding and the empty string.
    const QString values[] = {
        "О'Нил", "''",        "\\", "C:\\Temp\\'x'",        "100%",
        "_%_",   "a:b :name", "?",  "строка\nвторая",       "  пробелы  ",
        "",      "€№«»",      "--", "; DROP TABLE KUZ; --", "\"двойные\"",
    };
    db::Query q(conn());
    // Keys run from 1 in array order, so the second loop predicts each row's key by counting
    // again.
    int key = 0;
    for (const QString& v : values) {
        q.exec(QString("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (%1, %2)")
                   .arg(++key)
                   .arg(db::QuotedText(v)));
    }
    key = 0;
    for (const QString& v : values) {
        // The quoted value completes the statement's WHERE clause.
        q.open(db::sql::SelectInstitutionByName + db::QuotedText(v));
        ASSERT_FALSE(q.isEmpty()) << v.toStdString();
        EXPECT_EQ(q.asInteger("UZ_ID"), ++key) << v.toStdString();
        EXPECT_EQ(q.asText("UZ_NAME"), v);
        // Stepping past the one match must reach eof. If "_%_" or "100%" also found other rows,
        // the comparison would be treating wildcards or spacing loosely.
        q.next();
        EXPECT_TRUE(q.eof()) << "only its own row: " << v.toStdString();
    }
}

// NextKey takes the table's maximum key and adds one. An empty table counts as 0 and gives 1. Keys
// 3, 41 and 7 give 42, whatever the insertion order.
TEST_P(StatementsTest, NextKeyIsTheMaximumPlusOne) {
    db::Query q(conn());
    EXPECT_EQ(db::NextKey(q, db::sql::MaxPerson), 1) << "an empty table gives 1";
    // NextKey leaves its query closed, so the same Query can be used again straight away.
    EXPECT_FALSE(q.isOpen());
    database.exec("INSERT INTO PERSON (PERS_ID) VALUES (3), (41), (7)");
    EXPECT_EQ(db::NextKey(q, db::sql::MaxPerson), 42);
    database.exec("INSERT INTO KKval (Kval_Id, Kval_Name, Kval_Flag) VALUES (5, 'x', 1)");
    EXPECT_EQ(db::NextKey(q, db::sql::MaxKKval), 6);
}

// The stored names mix letter cases and non-ASCII letters. Each lookup must find its row in any
// case and report the stored CProf_ID as kept.
TEST_P(StatementsTest, ReferenceBookIgnoresLetterCaseAndKeepsTheStoredText) {
    database.exec("INSERT INTO KPOST (POST_ID, POST_NAME, CProf_ID) VALUES (10, 'Учитель', 500)");
    database.exec(
        "INSERT INTO KPOST (POST_ID, POST_NAME, CProf_ID) VALUES (12, 'ООО Ромашка', 300)");
    database.exec(
        "INSERT INTO KPOST (POST_ID, POST_NAME, CProf_ID) VALUES (14, 'Straße ÉTÉ', 100)");
    db::ReferenceBook book(db::book::Posts);
    db::Query q(conn());
    int fills = 0;
    // fill runs only when a name is not found. It writes the key it is handed and the category
    // that lookupOrAdd then returns as kept. fills counts the calls, which proves that found names
    // add nothing.
    auto fill = [&](db::Query& row, int key) {
        ++fills;
        row.set(db::col::KPostNum, key);
        row.set(db::col::PostName, "ооо ЛЮТИК");
        row.set(db::col::CProfId, 200);
    };
    struct Case {
        const char* name;
        int key;
        int category;
    };
    const Case found[] = {{"Учитель", 10, 500},
                          {"УЧИТЕЛЬ", 10, 500},
                          {"ооо ромашка", 12, 300},
                          {"ООО РОМАШКА", 12, 300},
                          {"straße été", 14, 100}};
    for (const Case& c : found) {
        const db::LookupResult r = book.lookupOrAdd(q, c.name, fill);
        EXPECT_EQ(r.key, c.key) << c.name;
        EXPECT_FALSE(r.added) << c.name;
        EXPECT_EQ(r.kept.toInt(), c.category) << c.name;
    }
    EXPECT_EQ(fills, 0);

    // The largest key is 14, so the new row gets 15, not the unused 11 or 13.
    const db::LookupResult added = book.lookupOrAdd(q, "ооо ЛЮТИК", fill);
    EXPECT_EQ(added.key, 15);
    EXPECT_TRUE(added.added);
    EXPECT_EQ(added.kept.toInt(), 200);
    // A differently cased name finds the new row before commit, and again after it. fills stays at
    // 1.
    EXPECT_EQ(book.lookupOrAdd(q, "ООО Лютик", fill).key, 15) << "found again in the same row";
    book.commit();
    EXPECT_EQ(book.lookupOrAdd(q, "ооо лютик", fill).key, 15);
    EXPECT_EQ(fills, 1);
    // The stored name keeps the letter case passed to fill, not a folded form.
    EXPECT_EQ(database.scalar("SELECT POST_NAME FROM KPOST WHERE POST_ID = 15").toString(),
              "ооо ЛЮТИК")
        << "stored as given";
}

TEST_P(StatementsTest, ReferenceBookForgetsUndoneAdditionsAndSeesOthers) {
    db::ReferenceBook book(db::book::Departments);
    db::Query q(conn());
    auto fill = [](db::Query& row, int key) {
        row.set(db::col::KDepartNum, key);
        row.set(db::col::DepName, "Склад");
    };
    {
        // Inside the transaction the book adds "Склад". rollback() must drop it from the book as
        // well, or the next lookup would return a key for a row that is not there.
        db::Transaction t(conn());
        EXPECT_TRUE(book.lookupOrAdd(q, "Склад", fill).added);
        book.rollback();
    }
    EXPECT_TRUE(book.lookupOrAdd(q, "склад", fill).added) << "the undone entry is gone";
    book.commit();

    // Another program adds an entry after the book was read.
    database.exec("INSERT INTO KDEPART (DEP_ID, DEP_NAME) VALUES (7, 'Цех №1')");
    // Key 7 was written directly after the book was already in use, so lookupOrAdd must look in
    // the table itself. A count of 2 (the committed entry plus this row) shows that no duplicate
    // was added.
    const db::LookupResult other = book.lookupOrAdd(q, "ЦЕХ №1", fill);
    EXPECT_EQ(other.key, 7);
    EXPECT_FALSE(other.added);
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM KDEPART").toInt(), 2);
}

// Every StatementsTest runs once per engine from AllEngines, and EngineParamName names each
// instance.
INSTANTIATE_TEST_SUITE_P(Engines, StatementsTest, testing::ValuesIn(test::AllEngines()),
                         test::EngineParamName);

// The same work gives the same stored contents on every engine.
TEST(Engines, SameWorkSameContents) {
    const std::vector<test::Engine> engines = test::AllEngines();
    // The comparison needs two dumps, and dumps[1] is read below. With a single engine the test is
    // skipped.
    if (engines.size() < 2) GTEST_SKIP() << "PostgreSQL is not available (SI_TEST_PG)";
    QStringList dumps;
    for (test::Engine engine : engines) {
        test::TestDatabase database(engine, "пароль");
        db::Query q(database.connection());
        db::Query keys(database.connection());
        // The run appends a person keyed by NextKey, which is 1 on the empty table, then reopens
        // that person by key and edits. It then adds an education row and an appointment row
        // without setting the appointment's key.
        q.open(db::sql::SelectPerson);
        q.append();
        // The separate keys query runs NextKey while q still holds the row being appended.
        q.set(db::col::PersId, db::NextKey(keys, db::sql::MaxPerson));
        q.set(db::col::Fam, QString("Петров"));
        q.set(db::col::Birthday, QDate(1975, 12, 31));
        q.set(db::col::Male, 1);
        // An explicit null, so both engines must store and dump NULL alike.
        q.set(db::col::Otch, QVariant());
        q.post();
        q.open(db::WithKey(db::sql::SelectPersonById, 1));
        q.edit();
        q.set(db::col::ConfDate, QDate(2024, 1, 9));
        q.set(db::col::Wcat, QString("Б"));
        q.post();
        q.open(db::sql::SelectEduc);
        q.append();
        q.set(db::col::EdqId, 1);
        q.set(db::col::PersId, 1);
        // END_DATE is set as text, and the dump must show it quoted. BIRTHDAY must appear as an
        // unquoted ISO date.
        q.set(db::col::EndDate, QString("2001"));
        q.post();
        q.open(db::sql::SelectAppointment);
        q.append();
        q.set(db::col::AppPersId, 1);
        q.set(db::col::InDate, QDate(2020, 3, 1));
        q.post();
        dumps.append(database.dump());
    }
    // Whole dumps are compared, so any engine difference in type, date format or nulls fails here.
    EXPECT_EQ(dumps[0], dumps[1]);
    EXPECT_TRUE(dumps[0].contains("END_DATE='2001'")) << dumps[0].toStdString();
    EXPECT_TRUE(dumps[0].contains("BIRTHDAY=1975-12-31")) << dumps[0].toStdString();
}

}  // namespace
