// The stand-alone host database.

#include <gtest/gtest.h>

#include "common/test_db.h"
#include "db/query.h"
#include "db/schema.h"
#include "db/statements.h"
#include "support/error.h"

namespace {

// The fixture holds no state; each test builds its own database for the engine in GetParam().
class SchemaTest : public testing::TestWithParam<test::Engine> {};

TEST_P(SchemaTest, HasEveryHostTableAndTheAdminUser) {
    test::TestDatabase database(GetParam(), "секрет");
    // A new host database must have 18 host tables and one ADMIN user with both rights and a
    // 32-character HASH.
    EXPECT_EQ(db::schema::ExistingHostTables(database.connection()).size(), 18);
    const QList<QVariantMap> users = database.rows("SELECT * FROM USERS");
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0]["LOGIN"].toString(), QString("ADMIN"));
    EXPECT_TRUE(users[0]["RLOGIN"].toBool());
    EXPECT_TRUE(users[0]["RIMPORT"].toBool());
    EXPECT_EQ(users[0]["HASH"].toString().size(), 32);
}

// CreateHostDatabase on a database whose tables exist must throw naming USERS, and comparing the
// dump from before with the one after shows that not even the KUZ row changed.
TEST_P(SchemaTest, RefusesWhenTheTablesExistAndChangesNothing) {
    test::TestDatabase database(GetParam());
    database.exec("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (1, 'есть')");
    const QString before = database.dump();
    try {
        db::schema::CreateHostDatabase(database.connection(), "другой");
        FAIL() << "created over existing tables";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("USERS")) << e.what();
    }
    EXPECT_EQ(database.dump(), before);
}

TEST_P(SchemaTest, DependentRowsAreAcceptedBeforeTheirPerson) {
    test::TestDatabase database(GetParam());
    db::Query q(database.connection());
    const std::pair<const char*, const char*> dependents[] = {
        {db::sql::SelectAddr, db::col::AddrId},
        {db::sql::SelectPhones, db::col::PhId},
        {db::sql::SelectEduc, db::col::EdqId},
    };
    // ADDR, PHONES and EDUC each take a row with key 1 for person 77 while PERSON has no such
    // person.
    for (const auto& [statement, key] : dependents) {
        q.open(statement);
        q.append();
        q.set(key, 1);
        q.set(db::col::PersId, 77);
        q.post();
    }
    q.open(db::sql::SelectAppointment);
    q.append();
    q.set(db::col::AppPersId, 77);
    q.post();
    // PERSON stays empty, yet the appointment for person 77 is stored, so dependent rows need no
    // person row first.
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM PERSON").toInt(), 0);
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM Appointment WHERE Pers_ID = 77").toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaTest, testing::ValuesIn(test::AllEngines()),
                         test::EngineParamName);

}  // namespace
