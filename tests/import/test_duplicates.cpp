// Duplicate passports: which cards match, the question and its remembered
// answer, and what an overwrite deletes and keeps.

#include "import/remarks.h"
#include "import_fixture.h"

namespace test {
namespace {

namespace remark = import::remark;

// Import fixture that can seed PERSON with a bare card carrying a given passport.
class DuplicateTest : public ImportTest {
protected:
    // Writes one PERSON row with key, surname and passport. Quotes in the series and number are
    // doubled so values like 45'09 fit in the SQL literal.
    void storeCard(int key, const QString& series, const QString& number,
                   const QString& surname = QStringLiteral("Старый")) {
        db().exec(QStringLiteral("INSERT INTO PERSON (PERS_ID, FAM, PSP_SER, PSP_NUM) "
                                 "VALUES (%1, '%2', '%3', '%4')")
                      .arg(key)
                      .arg(surname, QString(series).replace("'", "''"),
                           QString(number).replace("'", "''")));
    }
};
SI_ALL_ENGINES(DuplicateTest);

// The exact prompt the host must receive for a duplicate found at the given sheet row.
QString Question(int row) {
    return QStringLiteral(
               "Находящиеся в строке %1 паспортные данные уже присутствуют в базе данных. Данные "
               "по сотруднику из этой строки могут быть только или записаны поверх существующих "
               "или пропущены. Перезаписать данные?")
        .arg(row);
}

// One stored passport against one sheet passport, and whether the run must treat them as the same
// card.
struct MatchCase {
    const char* name;
    QString storedSeries;
    QString storedNumber;
    QString sheetSeries;
    QString sheetNumber;
    bool duplicate;
};

// Series blanks are dropped on both sides, after the sheet series is cut to 10 characters. So
// "4509 123456789" becomes "4509 12345", then "450912345", which equals the stored series. The
// stored "41509" still matches "4509" while "4590" does not. "7" does not match "77", and the
// number is compared with its blanks. The answer (no, not for all) turns each match into one
// ignored row.
TEST_P(DuplicateTest, WhichPassportsMatch) {
    const MatchCase cases[] = {
        {"blank inside the sheet series", "4509", "123456", "45 09", "123456", true},
        {"blank inside the stored series", "45 09", "123456", "4509", "123456", true},
        {"characters between in the stored series", "41509", "123456", "4509", "123456", true},
        {"other order", "4590", "123456", "4509", "123456", false},
        {"other number", "4509", "123457", "4509", "123456", false},
        {"one character compared alone", "77", "123456", "7", "123456", false},
        {"one character equal", "7", "123456", "7", "123456", true},
        {"number keeps its blanks", "4509", "123 456", "4509", "123456", false},
        {"series cut to 10 before blanks go", "450912345", "123456", "4509 123456789", "123456",
         true},
        {"quotes in series and number", "45'09", "12'3", "45'09", "12'3", true},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        storeCard(1, c.storedSeries, c.storedNumber);
        ScriptedHost host;
        host.answers = {{false, false}};
        ASSERT_EQ(run({With(Card(1), {{10, c.sheetSeries}, {11, c.sheetNumber}})}, host),
                  QString());
        EXPECT_EQ(host.questions.size(), c.duplicate ? 1 : 0);
        EXPECT_EQ(state_.counters.duplicatesIgnored, c.duplicate ? 1 : 0);
        EXPECT_EQ(state_.counters.cardsAdded, c.duplicate ? 0 : 1);
    }
}

// Card 2 is new and gets written. Card(1) at row 3 matches stored card 1, so the question names
// row 3. Refusing leaves the stored card as it was and adds a DuplicateSkipped remark with no
// column. Because the answer was not for all, the remembered answer stays Ask.
TEST_P(DuplicateTest, RefusedDuplicateIsSkippedWithARemark) {
    storeCard(1, "45 01", "100001");
    host_.answers = {{false, false}};
    ASSERT_EQ(run({Card(2), Card(1)}), QString());
    EXPECT_EQ(host_.questions, QStringList{Question(3)});
    EXPECT_EQ(state_.counters.rowsRead, 2);
    EXPECT_EQ(state_.counters.duplicatesIgnored, 1);
    EXPECT_EQ(state_.counters.cardsAdded, 1);
    EXPECT_EQ(state_.remarks.lines(), QStringList{RemarkLine(3, remark::DuplicateSkipped)});
    EXPECT_EQ(value("SELECT FAM FROM PERSON WHERE PERS_ID = 1"), "Старый");
    EXPECT_EQ(state_.duplicateAnswer, import::DuplicateAnswer::Ask);
}

// Scripted answers are {overwrite, for all} pairs, used in turn. The other fields are the expected
// counts and the answer remembered at the end.
struct AnswerCase {
    const char* name;
    QList<ScriptedHost::Answer> answers;
    int questions;
    int overwritten;
    int ignored;
    import::DuplicateAnswer remembered;
};

// Cards 1 to 3 match the three stored cards, and card 4 is new. A "for all" answer applies to the
// remaining rows without asking: yes, then no for all, gives two questions, one overwrite and two
// skips. Each overwrite here writes a replacement card, so cards added equals overwritten plus the
// new card 4.
TEST_P(DuplicateTest, AnswersAndForAll) {
    const AnswerCase cases[] = {
        {"no for all", {{false, true}}, 1, 0, 3, import::DuplicateAnswer::Skip},
        {"yes for all", {{true, true}}, 1, 3, 0, import::DuplicateAnswer::Overwrite},
        {"asked each time",
         {{true, false}, {false, false}, {true, false}},
         3,
         2,
         1,
         import::DuplicateAnswer::Ask},
        {"yes, then no for all",
         {{true, false}, {false, true}},
         2,
         1,
         2,
         import::DuplicateAnswer::Skip},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        for (int n = 1; n <= 3; ++n)
            storeCard(n, QStringLiteral("45 0%1").arg(n), QString::number(100000 + n));
        ScriptedHost host;
        host.answers = c.answers;
        ASSERT_EQ(run({Card(1), Card(2), Card(3), Card(4)}, host), QString());
        EXPECT_EQ(host.questions.size(), c.questions);
        EXPECT_EQ(state_.counters.cardsOverwritten, c.overwritten);
        EXPECT_EQ(state_.counters.duplicatesIgnored, c.ignored);
        EXPECT_EQ(state_.counters.cardsAdded, c.overwritten + 1);
        EXPECT_EQ(
            state_.remarks.lines().filter(QString::fromUtf8(remark::DuplicateOverwritten)).size(),
            c.overwritten);
        EXPECT_EQ(state_.remarks.lines().filter(QString::fromUtf8(remark::DuplicateSkipped)).size(),
                  c.ignored);
        EXPECT_EQ(state_.duplicateAnswer, c.remembered);
    }
}

// The card 1 with one row in every dependent table, and card 2 beside it.
void StoreFullCard(TestDatabase& db) {
    db.exec(
        "INSERT INTO PERSON (PERS_ID, FAM, PSP_SER, PSP_NUM, BIRTHPLACE) "
        "VALUES (1, 'Старый', '45 01', '100001', 'Тула')");
    db.exec("INSERT INTO PERSON (PERS_ID, FAM, PSP_SER, PSP_NUM) VALUES (2, 'Сосед', '11', '22')");
    // Card p gets address 10p, phones 10p and 10p+1, educations 10p+1 and 10p+2, and Langs and
    // Family keyed p. The largest ADDR key is therefore 20, and card 2's rows show what an
    // overwrite of card 1 must leave alone.
    for (int p = 1; p <= 2; ++p) {
        db.exec(
            QStringLiteral("INSERT INTO ADDR (ADDR_ID, PERS_ID, ADDR_TYPE, POST_CODE, ADDR_STR) "
                           "VALUES (%1, %2, 0, 123456, 'Старый адрес')")
                .arg(10 * p)
                .arg(p));
        db.exec(QStringLiteral("INSERT INTO PHONES (PH_ID, PERS_ID, PH_NUMBER, PH_TYPE) "
                               "VALUES (%1, %2, 'раб', 1)")
                    .arg(10 * p)
                    .arg(p));
        db.exec(QStringLiteral("INSERT INTO PHONES (PH_ID, PERS_ID, PH_NUMBER, PH_TYPE) "
                               "VALUES (%1, %2, 'дом', 2)")
                    .arg(10 * p + 1)
                    .arg(p));
        db.exec(
            QStringLiteral("INSERT INTO Langs (Langs_ID, Pers_id, LANG_NAME) VALUES (%1, %1, 'Н')")
                .arg(p));
        db.exec(QStringLiteral("INSERT INTO Family (Family_ID, Pers_id, FIO) VALUES (%1, %1, 'Ф')")
                    .arg(p));
        for (int type = 1; type <= 2; ++type) {
            db.exec(QStringLiteral("INSERT INTO EDUC (EDQ_ID, PERS_ID, Type, UZ_ID, DIPLOM) "
                                   "VALUES (%1, %2, %3, 1, 'старый')")
                        .arg(10 * p + type)
                        .arg(p)
                        .arg(type));
        }
        db.exec(
            QStringLiteral("INSERT INTO Appointment (Pers_ID, POST_ID, DEP_ID) VALUES (%1, 1, 1)")
                .arg(p));
    }
}

// Without keep, matched card 1 is deleted with every dependent row, and the new card takes key 3,
// the maximum 2 plus one. Its BIRTHPLACE is NULL. Its home phone is gone even though column 18 is
// unloaded, and only the work phone returns. Card 2 keeps all its rows, two of them in EDUC.
TEST_P(DuplicateTest, OverwriteWithoutKeepDataReplacesTheWholeCard) {
    StoreFullCard(db());
    host_.answers = {{true, false}};
    host_.skipColumn(18);  // not loaded, yet the replaced card's home phone goes too
    ASSERT_EQ(run({With(Card(1), {{15, "Новый адрес"}, {19, "новый раб"}, {21, "Институт"}})}),
              QString());
    EXPECT_EQ(values("SELECT PERS_ID FROM PERSON ORDER BY PERS_ID"), (QStringList{"2", "3"}));
    EXPECT_EQ(value("SELECT BIRTHPLACE FROM PERSON WHERE PERS_ID = 3"), "NULL");
    for (const char* table : {"ADDR", "EDUC", "Langs", "Family", "Appointment"}) {
        EXPECT_EQ(count(QStringLiteral("%1 WHERE Pers_id = 1").arg(table)), 0) << table;
        EXPECT_EQ(count(QStringLiteral("%1 WHERE Pers_id = 2").arg(table)),
                  table == QString("EDUC") ? 2 : 1)
            << table;
    }
    EXPECT_EQ(values("SELECT PH_NUMBER FROM PHONES WHERE PERS_ID = 1"), QStringList{});
    EXPECT_EQ(values("SELECT PH_NUMBER FROM PHONES WHERE PERS_ID = 3"), QStringList{"новый раб"});
    EXPECT_EQ(values("SELECT PH_NUMBER FROM PHONES WHERE PERS_ID = 2 ORDER BY PH_ID"),
              (QStringList{"раб", "дом"}));
    EXPECT_EQ(values("SELECT ADDR_STR FROM ADDR WHERE PERS_ID = 3 ORDER BY ADDR_ID"),
              (QStringList{"Новый адрес", "NULL"}));
    EXPECT_EQ(count("EDUC WHERE PERS_ID = 3"), 1);
    EXPECT_EQ(state_.counters.cardsAdded, 1);
    EXPECT_EQ(state_.counters.cardsOverwritten, 1);
    EXPECT_EQ(state_.remarks.lines(), QStringList{RemarkLine(2, remark::DuplicateOverwritten)});
}

// Card 1 is deleted before the new key is read, so the maximum is taken afresh and the replacement
// gets key 1 again.
TEST_P(DuplicateTest, OverwrittenCardThatHeldTheLargestKeyGetsItAgain) {
    storeCard(1, "45 01", "100001");
    host_.answers = {{true, false}};
    ASSERT_EQ(run({Card(1)}), QString());
    EXPECT_EQ(values("SELECT PERS_ID FROM PERSON"), QStringList{"1"});
    EXPECT_EQ(value("SELECT FAM FROM PERSON"), "Фамилия1");
    EXPECT_EQ(state_.counters.cardsAdded, 1);
    EXPECT_EQ(state_.counters.cardsOverwritten, 1);
}

// With keep, card 1 keeps key 1: its surname changes and BIRTHPLACE ends NULL. Address 10 gets the
// new text but keeps the post code of unloaded column 14, and the missing actual address is added
// as 20 + 2 = 22. The work phone is rewritten and the home phone kept. Of the two educations, only
// type 2, named by column 28, takes the new diploma from column 31.
TEST_P(DuplicateTest, OverwriteWithKeepDataEditsTheCardInPlace) {
    StoreFullCard(db());
    host_.keep = true;
    host_.answers = {{true, false}};
    host_.skipColumns({14, 18});
    ASSERT_EQ(run({With(Card(1), {{15, "Новый адрес"},
                                  {17, "Фактический"},
                                  {19, "новый раб"},
                                  {28, "Институт"},
                                  {31, "новый"}})}),
              QString());
    EXPECT_EQ(values("SELECT PERS_ID FROM PERSON ORDER BY PERS_ID"), (QStringList{"1", "2"}));
    EXPECT_EQ(value("SELECT FAM FROM PERSON WHERE PERS_ID = 1"), "Фамилия1");
    EXPECT_EQ(value("SELECT BIRTHPLACE FROM PERSON WHERE PERS_ID = 1"), "NULL");
    // The passport address is updated in place; its unloaded post code stays.
    EXPECT_EQ(values("SELECT ADDR_ID FROM ADDR WHERE PERS_ID = 1 AND ADDR_TYPE = 0"),
              QStringList{"10"});
    EXPECT_EQ(value("SELECT POST_CODE FROM ADDR WHERE ADDR_ID = 10"), "123456");
    EXPECT_EQ(value("SELECT ADDR_STR FROM ADDR WHERE ADDR_ID = 10"), "Новый адрес");
    // The card had no actual address: added with the maximum plus two.
    EXPECT_EQ(values("SELECT ADDR_ID FROM ADDR WHERE PERS_ID = 1 AND ADDR_TYPE = 1"),
              QStringList{"22"});
    EXPECT_EQ(values("SELECT PH_NUMBER FROM PHONES WHERE PERS_ID = 1 ORDER BY PH_TYPE"),
              (QStringList{"новый раб", "дом"}));
    // Only the education type the sheet names is replaced.
    EXPECT_EQ(values("SELECT DIPLOM FROM EDUC WHERE PERS_ID = 1 ORDER BY Type"),
              (QStringList{"старый", "новый"}));
    EXPECT_EQ(count("Appointment WHERE Pers_ID = 1"), 1);
    EXPECT_EQ(count("Langs WHERE Pers_id = 1"), 1);
    EXPECT_EQ(count("Family WHERE Pers_id = 1"), 1);
    EXPECT_EQ(state_.counters.cardsAdded, 0);
    EXPECT_EQ(state_.counters.cardsOverwritten, 1);
}

// Two stored cards match the same passport, "45 01" and "4501". With keep, only card 1 is edited,
// and card 2 keeps its surname.
TEST_P(DuplicateTest, OnlyTheFirstOfTwoMatchingCardsIsOverwritten) {
    storeCard(1, "45 01", "100001", "Первый");
    storeCard(2, "4501", "100001", "Второй");
    host_.keep = true;
    host_.answers = {{true, false}};
    ASSERT_EQ(run({Card(1)}), QString());
    EXPECT_EQ(values("SELECT FAM FROM PERSON ORDER BY PERS_ID"),
              (QStringList{"Фамилия1", "Второй"}));
}

// The remarks expected when one passport appears in several sheet rows, depending on whether a
// card with it existed before the run.
struct EarlierRowCase {
    const char* name;
    bool storedBefore;  // the passport's card was in the database before the run
    QList<ScriptedHost::Answer> answers;
    bool keep;
    QStringList remarks;
};

// Card(1) sits at rows 2, 4 and 5. When the run itself wrote row 2's card, the later rows' remarks
// name row 2, even after row 4 replaced or edited that card. When the card was stored before the
// run, row 2 is itself a duplicate and its remark names no row.
TEST_P(DuplicateTest, APassportRepeatedInTheFileNamesItsEarlierRow) {
    const QString same = QStringLiteral(" (тот же паспорт, что в строке 2)");
    const QString skipped = QString::fromUtf8(remark::DuplicateSkipped);
    const QString overwritten = QString::fromUtf8(remark::DuplicateOverwritten);
    const EarlierRowCase cases[] = {
        {"skipped", false, {{false, true}}, false, {"4 " + skipped + same, "5 " + skipped + same}},
        {"overwritten: the new card still leads back to row 2",
         false,
         {{true, true}},
         false,
         {"4 " + overwritten + same, "5 " + overwritten + same}},
        {"overwritten in place",
         false,
         {{true, true}},
         true,
         {"4 " + overwritten + same, "5 " + overwritten + same}},
        {"the card was there before: row 2 names no row",
         true,
         {{false, true}},
         false,
         {"2 " + skipped, "4 " + skipped + same, "5 " + skipped + same}},
    };
    for (const EarlierRowCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        if (c.storedBefore) storeCard(7, "45 01", "100001");
        ScriptedHost host;
        host.answers = c.answers;
        host.keep = c.keep;
        ASSERT_EQ(run({Card(1), Card(2), Card(1), Card(1)}, host), QString());
        EXPECT_EQ(state_.remarks.lines(), c.remarks);
    }
}

}  // namespace
}  // namespace test
