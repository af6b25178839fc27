// Education records and their four reference books.

#include "import/remarks.h"
#include "import_fixture.h"

namespace test {
namespace {

namespace remark = import::remark;

class EducationTest : public ImportTest {};
SI_ALL_ENGINES(EducationTest);

// One card fills columns 21 to 27; the assertions tie 21 to the institution (UZ_ID, KUZ), 22 to
// the document kind, 23 and 24 to series and number, 25 to END_DATE, 26 to qualification and 27 to
// direction, all in one TYPE 1 record.
TEST_P(EducationTest, FirstRecordWithAllItsFields) {
    // The kind already exists under id 5, so the import must find it rather than add it: OBRDOC_ID
    // becomes 5 and KObrDoc keeps a single row.
    db().exec("INSERT INTO KObrDoc (KObrDoc_ID, KObrDoc_NAME) VALUES (5, 'Диплом')");
    ASSERT_EQ(run({With(Card(1), {{21, "МГУ"},
                                  {22, "Диплом"},
                                  {23, "АВ"},
                                  {24, "123456"},
                                  {25, "2005"},
                                  {26, "Инженер"},
                                  {27, "Механика"}})}),
              QString());
    // QList::value gives an empty map when EDUC has no row, so a missing record fails the checks
    // below instead of crashing.
    const QVariantMap e = db().rows("SELECT * FROM EDUC").value(0);
    EXPECT_EQ(Shown(e.value("EDQ_ID")), "1");
    EXPECT_EQ(Shown(e.value("PERS_ID")), "1");
    EXPECT_EQ(Shown(e.value("TYPE")), "1");
    EXPECT_EQ(Shown(e.value("UZ_ID")), "1");
    EXPECT_EQ(Shown(e.value("OBRDOC_ID")), "5");
    EXPECT_EQ(Shown(e.value("DIPLOM_SER")), "АВ");
    EXPECT_EQ(Shown(e.value("DIPLOM")), "123456");
    EXPECT_EQ(Shown(e.value("END_DATE")), "2005");
    EXPECT_EQ(Shown(e.value("KVAL")), "Инженер");
    // Qualification and direction are stored twice: as text in the record and as the id of the
    // reference entry added for it, flagged 1.
    EXPECT_EQ(Shown(e.value("KVAL_ID")), "1");
    EXPECT_EQ(Shown(e.value("NAPR")), "Механика");
    EXPECT_EQ(Shown(e.value("NAPR_ID")), "1");
    EXPECT_EQ(values("SELECT UZ_NAME FROM KUZ"), QStringList{"МГУ"});
    EXPECT_EQ(count("KObrDoc"), 1);
    EXPECT_EQ(value("SELECT Kval_Name FROM KKval"), "Инженер");
    EXPECT_EQ(value("SELECT Kval_Flag FROM KKval"), "1");
    EXPECT_EQ(value("SELECT Napr_Name FROM KNapr"), "Механика");
    EXPECT_EQ(value("SELECT Napr_Flag FROM KNapr"), "1");
    // Only the new KUZ entry counts here; the reused document kind adds nothing.
    EXPECT_EQ(state_.counters.institutionsAdded, 1);
    EXPECT_TRUE(state_.remarks.lines().isEmpty());
}

// keep is the host's keep-data answer, records the EDUC rows expected, remarks the exact remark
// lines expected.
struct GroupCase {
    const char* name;
    SheetRow cells;
    bool keep;
    int records;
    QStringList remarks;
};

// Column 21 keys the first education group and 28 the second; a companion cell without its key
// gives EmptyKeyOfGroup naming the key column on sheet row 2, while qualification and direction
// alone give neither a record nor a remark.
TEST_P(EducationTest, InstitutionMissing) {
    const GroupCase cases[] = {
        {"series without institution",
         {{23, "АВ"}},
         false,
         0,
         {RemarkLine(2, remark::EmptyKeyOfGroup, 21)}},
        {"the same with keep-data",
         {{23, "АВ"}},
         true,
         0,
         {RemarkLine(2, remark::EmptyKeyOfGroup, 21)}},
        {"date of the second without institution",
         {{32, "2001"}, {29, "Диплом"}},
         false,
         0,
         {RemarkLine(2, remark::EmptyKeyOfGroup, 28)}},
        {"qualification alone", {{26, "Инженер"}, {27, "Механика"}}, false, 0, {}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        ScriptedHost host;
        host.keep = c.keep;
        ASSERT_EQ(run({With(Card(1), c.cells)}, host), QString());
        EXPECT_EQ(count("EDUC"), c.records);
        // No reference book is touched when no record is saved, not even for the kind in column 29
        // or the qualification.
        EXPECT_EQ(count("KKval") + count("KNapr") + count("KObrDoc") + count("KUZ"), 0);
        EXPECT_EQ(state_.remarks.lines(), c.remarks);
    }
}

// Column 23 is not loaded, yet a series cell without an institution still draws the remark on
// column 21.
TEST_P(EducationTest, UnloadedCompanionStillCountsForTheRemark) {
    host_.skipColumn(23);
    ASSERT_EQ(run({With(Card(1), {{23, "АВ"}})}), QString());
    EXPECT_EQ(state_.remarks.lines(), QStringList{RemarkLine(2, remark::EmptyKeyOfGroup, 21)});
}

// Each card carries both groups with different institutions; the second card must find every entry
// the first added, including names cut to 100 characters and a name holding an apostrophe.
TEST_P(EducationTest, ReferenceBooksAreFoundAgainByLaterRows) {
    const QString longQualification(120, u'к');
    const QString longInstitution = QStringLiteral("Институт ") + QString(100, u'и');
    const SheetRow education = {{21, "Институт им. Д'Артаньяна"},
                                {22, "Диплом"},
                                {26, longQualification},
                                {27, "Механика"},
                                {28, longInstitution}};
    ASSERT_EQ(run({With(Card(1), education), With(Card(2), education)}), QString());
    // Two, not four: card 2 reuses both institutions.
    EXPECT_EQ(count("KUZ"), 2);
    EXPECT_EQ(values("SELECT UZ_ID FROM EDUC WHERE Type = 1"), (QStringList{"1", "1"}));
    EXPECT_EQ(values("SELECT UZ_ID FROM EDUC WHERE Type = 2"), (QStringList{"2", "2"}));
    // The 109-character name is stored as its first 100 characters, and later rows match that cut
    // text.
    EXPECT_EQ(value("SELECT UZ_NAME FROM KUZ WHERE UZ_ID = 2"), longInstitution.left(100));
    EXPECT_EQ(state_.counters.institutionsAdded, 2);
    EXPECT_EQ(count("KObrDoc"), 1);
    EXPECT_EQ(values("SELECT Kval_Name FROM KKval"), QStringList{longQualification.left(100)});
    EXPECT_EQ(values("SELECT KVAL FROM EDUC WHERE Type = 1"),
              (QStringList{longQualification.left(100), longQualification.left(100)}));
    EXPECT_EQ(count("KNapr"), 1);
    // The name cut on the row that adds the institution; qualification cut
    // on both rows, since both store it.
    const QStringList expected = {
        RemarkLine(2, remark::Truncated, 26),
        RemarkLine(2, remark::Truncated, 28),
        RemarkLine(3, remark::Truncated, 26),
    };
    EXPECT_EQ(state_.remarks.lines(), expected);
}

// A card with only an institution still gets document kind 1 without a KObrDoc lookup, while
// qualification and direction ids stay null (value shows null as "NULL").
TEST_P(EducationTest, EmptyDocumentKindIsOneWithoutLookup) {
    ASSERT_EQ(run({With(Card(1), {{21, "МГУ"}})}), QString());
    EXPECT_EQ(value("SELECT ObrDoc_Id FROM EDUC"), "1");
    EXPECT_EQ(value("SELECT KVAL_Id FROM EDUC"), "NULL");
    EXPECT_EQ(value("SELECT NAPR_Id FROM EDUC"), "NULL");
    EXPECT_EQ(count("KObrDoc"), 0);
}

struct KeyCase {
    const char* name;
    SheetRow cells;
    QString keys;  // EDQ_ID:Type
};

TEST_P(EducationTest, RecordKeys) {
    const KeyCase cases[] = {
        {"both", {{21, "А"}, {28, "Б"}}, "8:1 9:2"},
        {"only the second", {{28, "Б"}}, "8:2"},
        {"only the first", {{21, "А"}}, "8:1"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        // A record of another person with key 7; new keys continue from 8, the first group
        // numbered before the second.
        db().exec("INSERT INTO EDUC (EDQ_ID, PERS_ID, Type) VALUES (7, 99, 1)");
        ScriptedHost host;
        ASSERT_EQ(run({With(Card(1), c.cells)}, host), QString());
        QStringList keys;
        for (const QVariantMap& r :
             db().rows("SELECT EDQ_ID, Type FROM EDUC WHERE PERS_ID = 1 ORDER BY EDQ_ID")) {
            keys.append(Shown(r.value("EDQ_ID")) + u':' + Shown(r.value("TYPE")));
        }
        EXPECT_EQ(keys.join(u' '), c.keys);
    }
}

// Person 1 already has one record of each type; with keep-data only the types the sheet names are
// replaced, the others keep their old diploma.
TEST_P(EducationTest, KeepDataReplacesOnlyTheTypesTheSheetNames) {
    const struct {
        const char* name;
        SheetRow cells;
        QStringList diplomas;  // by Type, then key
    } cases[] = {
        {"only the second named", {{28, "Б"}, {31, "новый2"}}, {"старый1", "новый2"}},
        {"both named",
         {{21, "А"}, {24, "новый1"}, {28, "Б"}, {31, "новый2"}},
         {"новый1", "новый2"}},
        {"none named", {}, {"старый1", "старый2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        db().exec(
            "INSERT INTO PERSON (PERS_ID, FAM, PSP_SER, PSP_NUM) VALUES (1, 'Ф', '45 01', "
            "'100001')");
        db().exec("INSERT INTO EDUC (EDQ_ID, PERS_ID, Type, DIPLOM) VALUES (1, 1, 1, 'старый1')");
        db().exec("INSERT INTO EDUC (EDQ_ID, PERS_ID, Type, DIPLOM) VALUES (2, 1, 2, 'старый2')");
        ScriptedHost host;
        host.keep = true;
        host.answers = {{true, false}};
        ASSERT_EQ(run({With(Card(1), c.cells)}, host), QString());
        EXPECT_EQ(values("SELECT DIPLOM FROM EDUC ORDER BY Type, EDQ_ID"), c.diplomas);
        // KUZ starts empty in each case, so every entry in it must have been counted as added.
        EXPECT_EQ(state_.counters.institutionsAdded, count("KUZ"));
    }
}

}  // namespace
}  // namespace test
