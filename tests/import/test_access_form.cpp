// The Access forms of the import's statements, run for real. No Jet engine
// runs here, but the SQLite ODBC driver accepts bracketed column names as
// Jet does, so a connection told to write the Access way (reserved words in
// brackets, no savepoints) runs whole imports, dry runs and the journal on
// it.

#include "import/remarks.h"
#include "import_fixture.h"
#include "journal/journal.h"
#include "support/error.h"

namespace test {
namespace {

class AccessForm : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        useAccessForm(db());
    }
    static void useAccessForm(TestDatabase& target) {
        target.connection().setDialectAdjustment([](db::Dialect& d) {
            d.access = true;
            d.savepoints = false;
        });
    }
    // Rows that write every column whose name Access reserves: EDUC.Type
    // (both educations), PERSON.Document, and a post and department.
    static QList<SheetRow> Rows() {
        return {With(Card(1),
                     {{21, QStringLiteral("Институт")}, {28, QStringLiteral("Колледж")}, {60, 1}}),
                With(Card(2), {{36, QStringLiteral("Токарь")}, {40, QStringLiteral("Цех 1")}}),
                Card(3)};
    }
};

TEST_P(AccessForm, AnImportWritesEveryCardWithBracketedNames) {
    ASSERT_TRUE(db().connection().dialect().access);
    ASSERT_EQ(run(Rows()), QString());
    EXPECT_EQ(count("PERSON"), 3);
    EXPECT_EQ(values("SELECT Type FROM EDUC ORDER BY Type"), QStringList({"1", "2"}));
    EXPECT_EQ(value("SELECT Document FROM PERSON WHERE PERS_ID = 1"), QString("1"));

    journal::WriteEvent(db().connection(), journal::kLogin, journal::kLoginObject,
                        {QStringLiteral("строка")});
    EXPECT_EQ(value("SELECT Type || '|' || Object FROM Event"),
              journal::kLogin + u'|' + journal::kLoginObject);
    EXPECT_EQ(value("SELECT Value FROM EventDetail"), QString("строка"));
}

// Without savepoints the dry run is one transaction rolled back at its end:
// the same counters and remarks as a real run, and nothing changed.
TEST_P(AccessForm, ADryRunWithoutSavepointsChangesNothing) {
    ASSERT_FALSE(db().connection().dialect().savepoints);
    const QString before = db().dump();
    ASSERT_EQ(run(Rows(), host_, import::RunOptions{true}), QString());
    EXPECT_EQ(db().dump(), before);
    EXPECT_EQ(state_.counters.cardsAdded, 3);

    const std::unique_ptr<TestDatabase> real = newDatabase();
    useAccessForm(*real);
    ScriptedHost realHost;
    import::RunState wet;
    ASSERT_EQ(runOn(*real, Rows(), realHost, wet), QString());
    EXPECT_EQ(import::BuildReport(state_.counters, state_.remarks.lines()),
              import::BuildReport(wet.counters, wet.remarks.lines()));
}

// A failed row cannot be undone alone: it ends the dry run with a clear word,
// and the whole run is undone.
TEST_P(AccessForm, AFailedRowEndsTheDryRunAndUndoesAll) {
    refuseInserts("KDEPART");
    const QString before = db().dump();
    const QString error = run(Rows(), host_, import::RunOptions{true});
    EXPECT_TRUE(error.contains(QStringLiteral("Пробный прогон прерван на строке 3")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("строка отклонена"))) << error.toStdString();
    EXPECT_EQ(db().dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Odbc, AccessForm, testing::Values(Engine::SQLiteOdbc), EngineParamName);

}  // namespace
}  // namespace test
