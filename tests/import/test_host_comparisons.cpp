// Names and passports compared as the host program compares them: letter
// case ignored in every alphabet, alike on every engine, and no character of
// the sheet acting as a wildcard.

#include "import/remarks.h"
#include "import_fixture.h"

namespace test {
namespace {

class HostComparisonTest : public ImportTest {};
SI_ALL_ENGINES(HostComparisonTest);

SheetRow Studied(int n, const QString& institution, const QString& kind, const QString& kval,
                 const QString& napr, const QString& post, const QString& department,
                 const QString& okpdtr) {
    return With(With(Card(n), Job(post, department)), {{21, institution},
                                                       {22, kind},
                                                       {26, kval},
                                                       {27, napr},
                                                       {37, okpdtr},
                                                       {38, QStringLiteral("Наименование")}});
}

TEST_P(HostComparisonTest, EveryReferenceBookHasOneEntryPerNameWhateverTheCase) {
    db().exec("INSERT INTO KPOST (POST_ID, POST_NAME, CProf_ID) VALUES (5, 'Учитель', 500)");
    ASSERT_EQ(
        run({Studied(1, "ООО Ромашка", "Диплом", "Инженер", "Механика", "Учитель", "ОГМ", "12345"),
             Studied(2, "ооо ромашка", "ДИПЛОМ", "инженер", "МЕХАНИКА", "учитель", "огм", "12345"),
             Studied(3, "Ооо Ромашка", "диплом", "ИНЖЕНЕР", "механика", "УЧИТЕЛЬ", "Огм",
                     "12345")}),
        QString());
    EXPECT_EQ(state_.counters.cardsAdded, 3);
    EXPECT_EQ(state_.counters.institutionsAdded, 1);
    EXPECT_EQ(state_.counters.postsAdded, 0);
    EXPECT_EQ(state_.counters.departmentsAdded, 1);
    // The first row's own text is stored.
    EXPECT_EQ(values("SELECT UZ_NAME FROM KUZ"), QStringList{"ООО Ромашка"});
    EXPECT_EQ(values("SELECT KObrDoc_NAME FROM KObrDoc"), QStringList{"Диплом"});
    EXPECT_EQ(values("SELECT Kval_Name FROM KKval"), QStringList{"Инженер"});
    EXPECT_EQ(values("SELECT Napr_Name FROM KNapr"), QStringList{"Механика"});
    EXPECT_EQ(values("SELECT POST_NAME FROM KPOST"), QStringList{"Учитель"});
    EXPECT_EQ(values("SELECT DEP_NAME FROM KDEPART"), QStringList{"ОГМ"});
    EXPECT_EQ(count("KOKPDTR"), 1);
    // Every card points at the same entries; the post's category is read.
    EXPECT_EQ(values("SELECT DISTINCT UZ_ID FROM EDUC"), QStringList{"1"});
    EXPECT_EQ(values("SELECT DISTINCT POST_ID FROM Appointment"), QStringList{"5"});
    EXPECT_EQ(values("SELECT DISTINCT DEP_ID FROM Appointment"), QStringList{"1"});
    // Each row's education record keeps its own spelling.
    EXPECT_EQ(values("SELECT KVAL FROM EDUC ORDER BY EDQ_ID"),
              (QStringList{"Инженер", "инженер", "ИНЖЕНЕР"}));
}

TEST_P(HostComparisonTest, AnEntryOfAnUndoneRowIsAddedAgain) {
    // The second row adds an institution, then fails on its appointment date
    // cell; the institution is undone with it and a later run adds it again.
    const QString path = writeSheet(
        {With(Card(1), {{21, QStringLiteral("Институт")}}),
         With(With(Card(2), Job("Инженер", "ОГМ")), {{21, QStringLiteral("Новый институт")}})},
        [](XlsxBuilder& sheet) { sheet.error(3, 43, QStringLiteral("#N/A")); });
    EXPECT_FALSE(runFile(db(), path, host_, state_).isEmpty());
    EXPECT_EQ(values("SELECT UZ_NAME FROM KUZ"), QStringList{"Институт"});
    import::RunState again;
    ScriptedHost host;
    host.answers = {};
    ASSERT_EQ(runOn(db(),
                    {With(Card(3), {{21, QStringLiteral("НОВЫЙ ИНСТИТУТ")}}),
                     With(Card(4), {{21, QStringLiteral("новый институт")}})},
                    host, again),
              QString());
    EXPECT_EQ(values("SELECT UZ_NAME FROM KUZ ORDER BY UZ_ID"),
              (QStringList{"Институт", "НОВЫЙ ИНСТИТУТ"}));
    EXPECT_EQ(again.counters.institutionsAdded, 1);
}

struct SeriesCase {
    const char* name;
    QString storedSeries;
    QString sheetSeries;
    bool duplicate;
};

// The card 1 holds an unrelated passport with the same number; with
// overwrite for all, a false match would delete it.
TEST_P(HostComparisonTest, PassportSeriesComparedLiterallyWithoutCase) {
    const SeriesCase cases[] = {
        {"Cyrillic in another case", "АВ", "ав", true},
        {"Latin in another case", "AB", "ab", true},
        {"mixed case with blanks", "Iv-ЖЁ", "iV-жё", true},
        {"percent sign", "4509", "%", false},
        {"underscore", "7", "_", false},
        {"underscore inside", "4509", "4_09", false},
        {"underscore equal to itself", "4_09", "4_09", true},
        {"backslash equal to itself", "4\\9", "4\\9", true},
        {"backslash alone", "\\", "\\", true},
        {"percent equal to itself", "%", "%", true},
    };
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        db().exec(QStringLiteral("INSERT INTO PERSON (PERS_ID, FAM, PSP_SER, PSP_NUM) VALUES "
                                 "(1, 'Другой', '%1', '123456')")
                      .arg(c.storedSeries));
        ScriptedHost host;
        host.answers = {{true, true}};
        ASSERT_EQ(run({With(Card(2), {{10, c.sheetSeries}, {11, "123456"}})}, host), QString());
        EXPECT_EQ(host.questions.size(), c.duplicate ? 1 : 0);
        EXPECT_EQ(state_.counters.cardsOverwritten, c.duplicate ? 1 : 0);
        EXPECT_EQ(state_.counters.cardsAdded, 1);
        EXPECT_EQ(count("PERSON"), c.duplicate ? 1 : 2);
        EXPECT_EQ(count("PERSON WHERE FAM = 'Другой'"), c.duplicate ? 0 : 1)
            << "the unrelated card stays";
    }
}

}  // namespace
}  // namespace test
