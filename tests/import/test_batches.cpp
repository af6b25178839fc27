// Rows committed in batches: a row undone inside its batch, the keys after
// rows deleted or undone, a batch whose commit fails, and the commit before
// the window asks the operator something.

#include "import_fixture.h"

namespace test {
namespace {

class BatchTest : public ImportTest {};
SI_ALL_ENGINES(BatchTest);

// A row that writes every dependent table: two addresses, a phone, an
// education record and an appointment.
SheetRow FullRow(int n, const QString& surname = {}) {
    SheetRow row =
        With(With(Card(n), Job("Инженер", "ОГМ")), {{15, QStringLiteral("Адрес %1").arg(n)},
                                                    {17, QStringLiteral("Факт %1").arg(n)},
                                                    {19, QStringLiteral("Раб %1").arg(n)},
                                                    {21, QStringLiteral("Институт")}});
    if (!surname.isEmpty()) row[1] = surname;
    return row;
}

// Makes the database refuse the card of the surname given: the row has
// written its addresses, phone, education and appointment by then.
void RefuseSurname(TestDatabase& db, const QString& surname) {
    if (db.storage() == Engine::SQLite) {
        db.exec(QStringLiteral("CREATE TRIGGER refuse_card BEFORE INSERT ON PERSON WHEN NEW.FAM = "
                               "'%1' BEGIN SELECT RAISE(ABORT, 'строка отклонена'); END")
                    .arg(surname));
        return;
    }
    db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse_card() RETURNS trigger AS $$ BEGIN "
                           "IF NEW.FAM = '%1' THEN RAISE EXCEPTION 'строка отклонена'; END IF; "
                           "RETURN NEW; END $$ LANGUAGE plpgsql")
                .arg(surname));
    db.exec(
        "CREATE TRIGGER refuse_card BEFORE INSERT ON PERSON FOR EACH ROW EXECUTE FUNCTION "
        "refuse_card()");
}

TEST_P(BatchTest, ARowUndoneInItsBatchTakesAllItsRowsAndLeavesTheRowsBefore) {
    RefuseSurname(db(), QStringLiteral("Отказ"));
    const QString error = run({FullRow(1), FullRow(2), FullRow(3, "Отказ"), FullRow(4)});
    EXPECT_TRUE(error.startsWith(QStringLiteral("Строка 4 не записана: ошибка базы данных.")))
        << error.toStdString();

    EXPECT_EQ(values("SELECT PERS_ID FROM PERSON ORDER BY PERS_ID"), (QStringList{"1", "2"}));
    EXPECT_EQ(values("SELECT ADDR_ID FROM ADDR ORDER BY ADDR_ID"),
              (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(values("SELECT DISTINCT PERS_ID FROM PHONES ORDER BY PERS_ID"),
              (QStringList{"1", "2"}));
    EXPECT_EQ(values("SELECT DISTINCT PERS_ID FROM EDUC ORDER BY PERS_ID"),
              (QStringList{"1", "2"}));
    EXPECT_EQ(values("SELECT Pers_ID FROM Appointment ORDER BY Pers_ID"), (QStringList{"1", "2"}));
    EXPECT_EQ(state_.counters.rowsRead, 2);
    EXPECT_EQ(state_.counters.cardsAdded, 2);
    ASSERT_EQ(state_.outcomes.size(), 3u);
    EXPECT_EQ(state_.outcomes[2].kind, import::RowOutcomeKind::Failed);

    // The keys the undone row had taken are the next run's.
    db().exec("DROP TRIGGER refuse_card" +
              QString(db().storage() == Engine::SQLite ? "" : " ON PERSON"));
    ScriptedHost host;
    ASSERT_EQ(run({FullRow(3), FullRow(4)}, host), QString());
    EXPECT_EQ(values("SELECT PERS_ID FROM PERSON ORDER BY PERS_ID"),
              (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(values("SELECT ADDR_ID FROM ADDR WHERE PERS_ID = 3 ORDER BY ADDR_ID"),
              (QStringList{"5", "6"}));
    EXPECT_EQ(values("SELECT EDQ_ID FROM EDUC ORDER BY EDQ_ID"), (QStringList{"1", "2", "3", "4"}));
}

TEST_P(BatchTest, KeysAfterAnOverwriteInTheSameBatchAreTheTablesMaximumPlusOne) {
    // The replaced card held the largest keys: once deleted, they are taken
    // again, as a maximum read afresh gives them.
    host_.answers = {{true, false}};
    ASSERT_EQ(run({FullRow(1), FullRow(2), FullRow(2)}), QString());
    EXPECT_EQ(state_.counters.cardsOverwritten, 1);
    EXPECT_EQ(values("SELECT PERS_ID FROM PERSON ORDER BY PERS_ID"), (QStringList{"1", "2"}));
    EXPECT_EQ(values("SELECT ADDR_ID FROM ADDR WHERE PERS_ID = 2 ORDER BY ADDR_ID"),
              (QStringList{"3", "4"}));
    // A loaded phone column gives both phone rows, empty or not.
    EXPECT_EQ(values("SELECT PH_ID FROM PHONES WHERE PERS_ID = 2 ORDER BY PH_ID"),
              (QStringList{"3", "4"}));
    EXPECT_EQ(values("SELECT EDQ_ID FROM EDUC ORDER BY EDQ_ID"), (QStringList{"1", "2"}));
}

TEST_P(BatchTest, TheRowsBeforeTheWindowsOwnQuestionAreCommittedFirst) {
    int committed = -1;
    host_.whilePumping = [&] {
        if (host_.shownCounters.isEmpty() || host_.shownCounters.last().rowsRead != 2) return;
        if (committed >= 0) return;
        // What the wizard does before it asks whether to stop.
        host_.beforeQuestion();
        committed = count("PERSON");
        // Another program writes while the question waits.
        db().exec("INSERT INTO KOVK (OVK_ID) VALUES (77)");
        host_.stopNow = true;
    };
    ASSERT_EQ(run({FullRow(1), FullRow(2), FullRow(3)}), QString());
    EXPECT_EQ(committed, 2);
    EXPECT_EQ(count("KOVK WHERE OVK_ID = 77"), 1);
    EXPECT_EQ(count("PERSON"), 2);
    EXPECT_EQ(state_.counters.cardsAdded, 2);
}

TEST_P(BatchTest, ABatchWhoseCommitFailsIsReportedUndone) {
    // A check the server makes only at commit: SQLite has none a test can set
    // on the program's connection.
    if (db().storage() != Engine::PostgreSQL) GTEST_SKIP() << "needs a check made at commit";
    db().exec(
        "CREATE OR REPLACE FUNCTION refuse_at_commit() RETURNS trigger AS $$ BEGIN IF NEW.FAM = "
        "'Отказ' THEN RAISE EXCEPTION 'отказ при сохранении'; END IF; RETURN NULL; END $$ "
        "LANGUAGE plpgsql");
    db().exec(
        "CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER INSERT ON PERSON DEFERRABLE INITIALLY "
        "DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_at_commit()");
    // Its remark goes with it.
    const SheetRow odd = With(FullRow(2, "Отказ"), {{14, QStringLiteral("12")}});
    const QString error = run({FullRow(1), odd, FullRow(3)});
    EXPECT_TRUE(error.startsWith(QStringLiteral("Строки 2-4 не записаны: ошибка базы данных.")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("отказ при сохранении"))) << error.toStdString();

    EXPECT_EQ(count("PERSON"), 0);
    EXPECT_EQ(count("KUZ"), 0);
    EXPECT_EQ(state_.counters.rowsRead, 0);
    EXPECT_EQ(state_.counters.cardsAdded, 0);
    EXPECT_EQ(state_.counters.institutionsAdded, 0);
    EXPECT_EQ(host_.shownCounters.last().cardsAdded, 0);
    EXPECT_EQ(state_.remarks.lines(), QStringList{});
    ASSERT_EQ(state_.outcomes.size(), 3u);
    for (const import::RowOutcome& outcome : state_.outcomes) {
        EXPECT_EQ(outcome.kind, import::RowOutcomeKind::Failed) << outcome.row;
        EXPECT_TRUE(outcome.reason.contains(QStringLiteral("отказ при сохранении")))
            << outcome.reason.toStdString();
    }
    state_.stopCause = error;
    EXPECT_TRUE(import::BuildReport(state_).startsWith(
        QStringLiteral("ЗАГРУЗКА НЕ ЗАВЕРШЕНА: остановлена на строке 2 листа")));
}

}  // namespace
}  // namespace test
