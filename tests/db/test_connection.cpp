// Connection strings, opening, timeouts, the login prompt and transactions.

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "common/test_db.h"
#include "db/connection.h"
#include "db/connection_string.h"
#include "db/query.h"
#include "db/statements.h"
#include "support/error.h"

namespace {

// `parts` is the expected key/value list in order; `ok` is whether the text parses.
struct ParseCase {
    const char* text;
    QList<std::pair<QString, QString>> parts;  // empty with ok=false: malformed
    bool ok;
};

class ConnectionStringParse : public testing::TestWithParam<ParseCase> {};

TEST_P(ConnectionStringParse, Parses) {
    const db::ConnectionString cs(QString::fromUtf8(GetParam().text));
    // On a mismatch the parser's own error text is printed with the input.
    ASSERT_EQ(cs.ok(), GetParam().ok) << GetParam().text << ": " << cs.error().toStdString();
    QList<std::pair<QString, QString>> parts;
    for (const db::ConnectionStringPart& p : cs.parts()) parts.append({p.key, p.value});
    EXPECT_EQ(parts, GetParam().parts) << GetParam().text;
}

// The cases cover these rules. Spaces around keys and values are trimmed and empty segments
// skipped. Doubled quotes escape a quote: "a;b""c" gives a;b"c. "==" in a key is a literal '='.
// Braces keep ';' and '}}' is one '}'. An empty string parses with no parts. A key without '=', an
// empty key, an unclosed quote or brace, or text after a closing quote fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionStringParse,
    testing::Values(ParseCase{"Provider=SQLite;Data Source=/tmp/a.db",
                              {{"Provider", "SQLite"}, {"Data Source", "/tmp/a.db"}},
                              true},
                    ParseCase{"  provider = SQLite ; ; Data Source = /tmp/a b.db ;",
                              {{"provider", "SQLite"}, {"Data Source", "/tmp/a b.db"}},
                              true},
                    ParseCase{"Password=\"a;b\"\"c\";User ID='o''k'",
                              {{"Password", "a;b\"c"}, {"User ID", "o'k"}},
                              true},
                    ParseCase{
                        "Data Source=\"  пробелы  \"", {{"Data Source", "  пробелы  "}}, true},
                    ParseCase{"Key==Name=v", {{"Key=Name", "v"}}, true},
                    ParseCase{"Driver={PostgreSQL Unicode};PWD={a;b}}c=}",
                              {{"Driver", "PostgreSQL Unicode"}, {"PWD", "a;b}c="}},
                              true},
                    ParseCase{"PWD={unclosed;X=1", {}, false},
                    ParseCase{"Empty=;Next=1", {{"Empty", ""}, {"Next", "1"}}, true},
                    ParseCase{"", {}, true}, ParseCase{"Provider", {}, false},
                    ParseCase{"=value", {}, false}, ParseCase{"Password=\"unclosed", {}, false},
                    ParseCase{"Password=\"a\"b;X=1", {}, false}));

TEST(ConnectionString, KeysIgnoreCaseAndTheLastOneCounts) {
    // Keys match regardless of case, and for a repeated key the last value wins ("b").
    const db::ConnectionString cs("PROVIDER=a;provider=b;User ID=u");
    EXPECT_EQ(cs.value({"Provider"}), QString("b"));
    // value() takes alternative names and returns the one present, here "user id" in any case.
    EXPECT_EQ(cs.value({"UID", "user id"}), QString("u"));
    EXPECT_TRUE(cs.has({"Provider"}));
    EXPECT_FALSE(cs.has({"Password"}));
    // Parsing "PWD=a;b=c}" gives the keys PWD and b. On output "c}" is braced with its '}'
    // doubled, and Provider is dropped.
    EXPECT_EQ(
        db::ConnectionString("Provider=MSDASQL;DSN=x;PWD=a;b=c}").odbcStringWithout({"Provider"}),
        QString("DSN=x;PWD=a;b={c}}}"));
}

TEST(Connection, ConfiguringNeverOpensAndBadSettingsFailAtTheFirstStatement) {
    QTemporaryDir dir;
    const std::pair<QString, db::Engine> cases[] = {
        {"", db::Engine::None},
        {"Provider=Nope", db::Engine::None},
        {"Data Source=a.db", db::Engine::None},
        {"Provider=SQLite", db::Engine::SQLite},
        {"Provider=SQLite;Data Source=" + dir.filePath("missing.db"), db::Engine::SQLite},
        {"Provider=SQLite;Data Source=" + dir.path(), db::Engine::SQLite},
        {"Provider=PostgreSQL;Host=127.0.0.1;Port=notaport", db::Engine::PostgreSQL},
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a.accdb", db::Engine::Access},
        {"Provider=msdasql;Driver={No Such Driver}", db::Engine::Odbc},
    };
    // Each case configures without opening, picks the engine from Provider (None when it is
    // missing or unknown), and must fail with a message at the first statement while staying
    // closed.
    for (const auto& [text, engine] : cases) {
        db::Connection c;
        db::ConnectionOptions options;
        options.connectionString = text;
        EXPECT_NO_THROW(c.configure(options));
        EXPECT_EQ(c.engine(), engine) << text.toStdString();
        EXPECT_FALSE(c.isOpen());
        db::Query q(c);
        try {
            q.open(db::sql::MaxPerson);
            ADD_FAILURE() << "opened: " << text.toStdString();
        } catch (const DbError& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_FALSE(c.isOpen());
    }
    // The failed attempt on a missing SQLite path must not create the file.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.db")));
}

TEST(Connection, OnlyTheAccessProviderHasTheDatabasePasswordProperty) {
    db::Connection c;
    c.configure({"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=host.mdb"});
    // Only this property, and only with an Access provider, is accepted.
    EXPECT_NO_THROW(c.setProviderProperty("Jet OLEDB:Database Password", "x"));
    EXPECT_THROW(c.setProviderProperty("Other Property", "x"), DbError);
    // Reconfiguring the same connection to SQLite makes the same property throw.
    c.configure({"Provider=SQLite;Data Source=host.db"});
    EXPECT_THROW(c.setProviderProperty("Jet OLEDB:Database Password", "x"), DbError);
}

class EngineConnection : public testing::TestWithParam<test::Engine> {
protected:
    // Each engine parameter gets its own database, and optionsWithTimeouts points new connections
    // at it.
    test::TestDatabase database{GetParam()};

    db::ConnectionOptions optionsWithTimeouts(int connectSec, int commandSec) {
        db::ConnectionOptions o;
        o.connectionString = database.connectionString();
        o.connectionTimeoutSec = connectSec;
        o.commandTimeoutSec = commandSec;
        return o;
    }
};

TEST_P(EngineConnection, CommandTimeoutIsTheEnginesOwnSetting) {
    // Skipped for ODBC engines, since the setting cannot be read back there.
    if (test::ThroughOdbc(GetParam())) {
        GTEST_SKIP() << "ODBC drivers keep it per statement or as their own wait; "
                        "the next test checks that it holds";
    }
    db::Connection c;
    c.configure(optionsWithTimeouts(5, 7));
    db::Query q(c);
    if (test::Storage(GetParam()) == test::Engine::SQLite) {
        q.open("PRAGMA busy_timeout");
        // 7 seconds becomes SQLite's busy timeout in milliseconds: 7000.
        EXPECT_EQ(q.fieldInteger(), 7000);
    } else {
        q.open("SHOW statement_timeout");
        // PostgreSQL reports its own statement_timeout setting as "7s".
        EXPECT_EQ(q.asText("statement_timeout"), QString("7s"));
    }
}

TEST_P(EngineConnection, AStatementThatWaitsTooLongFailsInsteadOfHanging) {
    db::Connection c;
    c.configure(optionsWithTimeouts(5, 1));
    db::Query q(c);
    QElapsedTimer timer;
    timer.start();
    if (test::Storage(GetParam()) == test::Engine::SQLite) {
        // Another connection holds the write lock.
        database.exec("BEGIN IMMEDIATE");
        EXPECT_THROW(q.exec(db::WithKey(db::sql::DeletePerson, 1)), DbError);
        // Releases the lock so the rest of the test and the teardown are not blocked.
        database.exec("ROLLBACK");
    } else {
        // A 5 s sleep against a 1 s statement timeout.
        EXPECT_THROW(q.open("SELECT pg_sleep(5)"), DbError);
    }
    // Under 4 s shows that the 1 s limit ended the wait, not the 5 s sleep or lock.
    EXPECT_LT(timer.elapsed(), 4000);
}

TEST_P(EngineConnection, LoginPromptIsAskedWhenTheConnectionOpens) {
    db::ConnectionOptions o = optionsWithTimeouts(5, 30);
    o.prompt = true;
    int asked = 0;
    QString offeredUser;
    {
        db::Connection c;
        c.configure(o);
        c.setLoginPrompt([&](QString& user, QString&) {
            ++asked;
            offeredUser = user;
            return true;
        });
        EXPECT_EQ(asked, 0) << "configuring does not open";
        db::Query q(c);
        // Two statements still give a single prompt, asked when the connection first opens.
        q.open(db::sql::MaxPerson);
        q.open(db::sql::MaxAddr);
        EXPECT_EQ(asked, 1);
        if (test::Storage(GetParam()) == test::Engine::PostgreSQL) {
            // The user offered to the prompt is the one from the connection string.
            EXPECT_EQ(offeredUser, QString("postgres"));
        }
    }
    {
        db::Connection c;
        c.configure(o);
        // A prompt that returns false aborts the open with DbError.
        c.setLoginPrompt([](QString&, QString&) { return false; });
        db::Query q(c);
        EXPECT_THROW(q.open(db::sql::MaxPerson), DbError);
    }
    o.prompt = false;
    {
        db::Connection c;
        c.configure(o);
        // Shares the counter with the first block; it must stay at 1 because the prompt is off.
        c.setLoginPrompt([&](QString&, QString&) { return ++asked, false; });
        db::Query q(c);
        EXPECT_NO_THROW(q.open(db::sql::MaxPerson));
        EXPECT_EQ(asked, 1) << "no prompt when it is off";
    }
}

TEST_P(EngineConnection, PromptedUserReplacesTheOneInTheString) {
    if (test::Storage(GetParam()) != test::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has no users";
    db::ConnectionOptions o = optionsWithTimeouts(5, 30);
    // Both the native and the ODBC key forms are replaced, since the test string may use either.
    // The ASSERT checks that one of them was found.
    o.connectionString.replace("User ID=\"postgres\"", "User ID=\"nobody_here\"")
        .replace("UID=\"postgres\"", "UID=\"nobody_here\"");
    ASSERT_TRUE(o.connectionString.contains("nobody_here"));
    db::Connection plain;
    plain.configure(o);
    db::Query refused(plain);
    // Without the prompt the unknown user is refused, which shows that the replacement took
    // effect.
    EXPECT_THROW(refused.open(db::sql::MaxPerson), DbError);

    o.prompt = true;
    db::Connection c;
    c.configure(o);
    // The prompt puts a valid user in place of the string's one, and the open must succeed.
    c.setLoginPrompt([](QString& user, QString&) {
        user = "postgres";
        return true;
    });
    db::Query q(c);
    EXPECT_NO_THROW(q.open(db::sql::MaxPerson));
}

TEST_P(EngineConnection, TransactionsRollBackUnlessCommitted) {
    db::Connection& c = database.connection();
    db::Query q(c);
    {
        db::Transaction t(c);
        q.exec("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (1, 'отменится')");
    }
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM KUZ").toInt(), 0);
    {
        db::Transaction t(c);
        q.exec("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (2, 'останется')");
        {
            db::Savepoint inner(c, "dry_run");
            q.exec("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (3, 'пробный')");
        }
        {
            db::Savepoint kept(c, "kept");
            q.exec("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (4, 'принятый')");
            kept.release();
        }
        // The commit keeps rows 2 and 4, which the two counts below check.
        t.commit();
    }
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM KUZ").toInt(), 2);
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM KUZ WHERE UZ_ID IN (2, 4)").toInt(), 2);
    // A savepoint name holding spaces or ';' is refused with DbError.
    EXPECT_THROW(db::Savepoint(c, "bad name; DROP TABLE KUZ"), DbError);
}

TEST_P(EngineConnection, ATransactionTakesTheWriteLockAtOnce) {
    if (test::Storage(GetParam()) != test::Engine::SQLite) GTEST_SKIP() << "SQLite's locking only";
    db::Connection c;
    c.configure(optionsWithTimeouts(5, 30));
    // Starting the Transaction takes the write lock at once, before any statement.
    db::Transaction t(c);
    // Lets the fixture connection's insert give up after 100 ms instead of waiting long.
    database.exec("PRAGMA busy_timeout = 100");
    // Before any write of its own, the transaction already keeps others out.
    EXPECT_THROW(database.exec("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (9, 'чужой')"),
                 std::runtime_error);
}

TEST_P(EngineConnection, ConnectionsAreIndependent) {
    // Held by pointer so it can be destroyed before the second connection reads.
    auto first = std::make_unique<db::Connection>();
    first->configure(optionsWithTimeouts(5, 30));
    db::Connection second;
    second.configure(optionsWithTimeouts(5, 30));
    {
        db::Query a(*first);
        a.exec("INSERT INTO KUZ (UZ_ID, UZ_NAME) VALUES (1, 'один')");
    }
    // The row survives this connection's destruction, so the insert outside a transaction was
    // already committed.
    first.reset();
    db::Query b(second);
    b.open(db::sql::MaxInstitutionId);
    // The second connection sees the row the first one inserted: the highest institution id is 1.
    EXPECT_EQ(b.fieldInteger(), 1);
}

// EngineParamName gives each engine instance a readable name in the test output.
INSTANTIATE_TEST_SUITE_P(Engines, EngineConnection, testing::ValuesIn(test::AllEngines()),
                         test::EngineParamName);

}  // namespace
