// The person card: constant fields, loaded and unloaded columns on new and
// edited cards, appointment links, and the order of a row's remarks.

#include <QDate>

#include "import/remarks.h"
#include "import_fixture.h"

namespace test {
namespace {

namespace remark = import::remark;

class PersonTest : public ImportTest {};
SI_ALL_ENGINES(PersonTest);

// Card(1) supplies the values not set here: surname "Фамилия" plus the card number, name,
// patronymic, and passport 45 01 / 100001. Only columns 5 (birthday) and 35 (TAB_NUMB) are added.
// PERS_ID, ORG_ID, IS_RAB and MALE come out as 1, and CONFDATE is the run's day. All five
// appointment links stay NULL because the row has no post and department cells, which
// AppointmentLinks shows an appointment needs.
TEST_P(PersonTest, NewCardFields) {
    // run is expected to return an empty QString; the checks below read the finished import.
    ASSERT_EQ(run({With(Card(1), {{5, QDate(1970, 1, 2)}, {35, "Т-17"}})}), QString());
    // Only one card was written, so row 0 is that card.
    const QVariantMap card = db().rows("SELECT * FROM PERSON").value(0);
    EXPECT_EQ(Shown(card.value("PERS_ID")), "1");
    EXPECT_EQ(Shown(card.value("ORG_ID")), "1");
    EXPECT_EQ(Shown(card.value("IS_RAB")), "1");
    EXPECT_EQ(Shown(card.value("FAM")), "Фамилия1");
    EXPECT_EQ(Shown(card.value("IM")), "Имя");
    EXPECT_EQ(Shown(card.value("OTCH")), "Отчество");
    EXPECT_EQ(Shown(card.value("MALE")), "1");
    EXPECT_EQ(Shown(card.value("BIRTHDAY")), "1970-01-02");
    EXPECT_EQ(Shown(card.value("PSP_SER")), "45 01");
    EXPECT_EQ(Shown(card.value("PSP_NUM")), "100001");
    EXPECT_EQ(Shown(card.value("TAB_NUMB")), "Т-17");
    EXPECT_EQ(Shown(card.value("CONFDATE")), Today());
    // The map from rows() is looked up with upper-case column names, as the checks above do, so
    // each link name is upper-cased before the lookup.
    for (const char* link :
         {"AppLastAll", "AppFirst", "AppLast", "AppFirstStudy", "AppLastStudy"}) {
        EXPECT_EQ(Shown(card.value(QString::fromUtf8(link).toUpper())), "NULL") << link;
    }
}

// Columns 6 and 20 are unloaded, so their cells are dropped and BIRTHPLACE and ED_ID stay NULL. A
// loaded but empty column 20 instead gives ED_ID 1 (see "education empty" in the reader cases).
// Column 12 is still loaded and reaches PSP_PLACE.
TEST_P(PersonTest, UnloadedColumnsStayEmptyOnANewCard) {
    host_.skipColumns({6, 20});
    ASSERT_EQ(run({With(Card(1), {{6, "Москва"}, {20, "ВО"}, {12, "ОВД"}})}), QString());
    EXPECT_EQ(value("SELECT BIRTHPLACE FROM PERSON"), "NULL");
    EXPECT_EQ(value("SELECT ED_ID FROM PERSON"), "NULL");
    EXPECT_EQ(value("SELECT PSP_PLACE FROM PERSON"), "ОВД");
}

// The same row is imported twice into fresh databases: once with every field-list item checked,
// once with item 54 unchecked. Equal dumps show that unchecking item 54 changes nothing that is
// stored.
TEST_P(PersonTest, TheLastFieldListItemStandsForNoColumn) {
    ScriptedHost all;
    ASSERT_EQ(run({With(Card(1), {{20, "ВО"}, {6, "Москва"}})}, all), QString());
    const QString withAll = db().dump();

    // Without the reset the second run would meet the first card as a duplicate, and the dumps
    // could not be compared.
    resetDatabase();
    ScriptedHost without54;
    without54.uncheckedItems.insert(54);
    ASSERT_EQ(run({With(Card(1), {{20, "ВО"}, {6, "Москва"}})}, without54), QString());
    EXPECT_EQ(db().dump(), withAll);
}

TEST_P(PersonTest, EditedCardKeepsUnloadedColumnsAndClearsLoadedEmptyOnes) {
    // The stored card has the same passport as Card(1), so the row matches it instead of adding a
    // second card. PERS_ID 5 and the old values let the checks tell kept columns from rewritten
    // ones.
    db().exec(
        "INSERT INTO PERSON (PERS_ID, FAM, PSP_SER, PSP_NUM, BIRTHPLACE, INN, ED_ID, TAB_NUMB, "
        "AppFirst, AppFirstStudy) VALUES (5, 'Старая', '45 01', '100001', 'Москва', '111', 9, "
        "'T1', 98, 97)");
    host_.keep = true;
    // With this answer and keep set, the stored card is overwritten in place, as the counters at
    // the end confirm.
    host_.answers = {{true, false}};
    host_.skipColumns({6, 20});
    // Column 8 is loaded but empty, so INN '111' becomes NULL. Unloaded columns 6 and 20 keep
    // 'Москва' and 9, and TAB_NUMB changes from T1 to T2.
    ASSERT_EQ(run({With(Card(1), {{8, ""}, {35, "T2"}})}), QString());
    EXPECT_EQ(count("PERSON"), 1);
    const QVariantMap card = db().rows("SELECT * FROM PERSON").value(0);
    EXPECT_EQ(Shown(card.value("PERS_ID")), "5");
    EXPECT_EQ(Shown(card.value("FAM")), "Фамилия1");
    EXPECT_EQ(Shown(card.value("BIRTHPLACE")), "Москва");
    EXPECT_EQ(Shown(card.value("ED_ID")), "9");
    EXPECT_EQ(Shown(card.value("INN")), "NULL");
    EXPECT_EQ(Shown(card.value("TAB_NUMB")), "T2");
    // No appointment was written: the old links stay.
    EXPECT_EQ(Shown(card.value("APPFIRST")), "98");
    EXPECT_EQ(Shown(card.value("APPFIRSTSTUDY")), "97");
    EXPECT_EQ(state_.counters.cardsOverwritten, 1);
    EXPECT_EQ(state_.counters.cardsAdded, 0);
}

// One row of AppointmentLinks: its extra cells and the five link values expected, in the order the
// loop at 107 reads them.
struct LinkCase {
    const char* name;
    SheetRow cells;
    QStringList links;  // AppLastAll, AppFirst, AppLast, AppFirstStudy, AppLastStudy
};

// Three rows, one per case. An ordinary post with a department writes appointment 1, which fills
// AppLastAll and the ordinary pair. The study post writes appointment 2, which fills AppLastAll
// and the study pair. A post without a department writes no appointment, so every link is NULL.
TEST_P(PersonTest, AppointmentLinks) {
    // A study post of the host's own.
    db().exec(
        "INSERT INTO KPOST (POST_ID, KPOST_Num, POST_NAME, CProf_ID) "
        "VALUES (8, 8, 'Студент', 500)");
    const LinkCase cases[] = {
        {"ordinary post", {{36, "Инженер"}, {40, "ОГМ"}}, {"1", "1", "1", "NULL", "NULL"}},
        {"study post", {{36, "Студент"}, {40, "ОГМ"}}, {"2", "NULL", "NULL", "2", "2"}},
        {"no department, no appointment",
         {{36, "Инженер"}},
         {"NULL", "NULL", "NULL", "NULL", "NULL"}},
    };
    QList<SheetRow> rows;
    // Card(i + 1) gives row i the PERS_ID i + 1 that the query at 110 selects.
    for (int i = 0; i < 3; ++i) rows.append(With(Card(i + 1), cases[i].cells));
    ASSERT_EQ(run(rows), QString());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        QStringList links;
        for (const char* link :
             {"AppLastAll", "AppFirst", "AppLast", "AppFirstStudy", "AppLastStudy"}) {
            links.append(value(
                QStringLiteral("SELECT %1 FROM PERSON WHERE PERS_ID = %2").arg(link).arg(i + 1)));
        }
        EXPECT_EQ(links, cases[i].links);
    }
    // Only two appointments exist, in row order, so the third row wrote none.
    EXPECT_EQ(values("SELECT Pers_ID FROM Appointment ORDER BY ID"), (QStringList{"1", "2"}));
}

TEST_P(PersonTest, EditedCardLinksTheNewAppointmentAndKeepsTheOtherPair) {
    // The stored card matches Card(1) by passport. Its ordinary links all point at 96 and its
    // study pair at 95, so each can be told apart after the overwrite.
    db().exec(
        "INSERT INTO PERSON (PERS_ID, FAM, PSP_SER, PSP_NUM, AppLastAll, AppFirst, AppLast, "
        "AppFirstStudy, AppLastStudy) VALUES (3, 'Старая', '45 01', '100001', 96, 96, 96, "
        "95, 95)");
    host_.keep = true;
    host_.answers = {{true, false}};
    // An ordinary post with a department writes one appointment. The three ordinary links move to
    // its ID, while the study pair keeps 95.
    ASSERT_EQ(run({With(Card(1), {{36, "Инженер"}, {40, "ОГМ"}})}), QString());
    const QString id = value("SELECT ID FROM Appointment");
    EXPECT_EQ(value("SELECT AppLastAll FROM PERSON"), id);
    EXPECT_EQ(value("SELECT AppFirst FROM PERSON"), id);
    EXPECT_EQ(value("SELECT AppLast FROM PERSON"), id);
    EXPECT_EQ(value("SELECT AppFirstStudy FROM PERSON"), "95");
    EXPECT_EQ(value("SELECT AppLastStudy FROM PERSON"), "95");
}

// Each listed cell fails one reader. Examples: sex "X", birthday year only "2001", post code 5
// (below 100000), a 101-character and two 51-character texts, end date "1.1.2001", and family
// status 9.
TEST_P(PersonTest, RemarksOfARowFollowTheWriters) {
    const SheetRow row = With(Card(1), {
                                           {4, "X"},
                                           {5, "2001"},
                                           {14, 5},
                                           {17, QString(101, u'а')},
                                           {18, QString(51, u'1')},
                                           {19, QString(51, u'2')},
                                           {21, "Институт"},
                                           {25, "1.1.2001"},
                                           {36, "Инженер"},
                                           {40, "ОГМ"},
                                           {41, "главная"},
                                           {42, "ПОСТ"},
                                           {43, QDate(2020, 2, 3)},
                                           {50, 9},
                                       });
    ASSERT_EQ(run({row}), QString());
    // The remarks of row 2 follow the order the writers run, not column order. Column 14 comes
    // first, then truncations 17, 19, 18 (19 before 18), then 25 and 41, and last the person
    // fields 4, 5 and 50.
    const QStringList expected = {
        RemarkLine(2, remark::NotInSet, 14),  RemarkLine(2, remark::Truncated, 17),
        RemarkLine(2, remark::Truncated, 19), RemarkLine(2, remark::Truncated, 18),
        RemarkLine(2, remark::NotInSet, 25),  RemarkLine(2, remark::NotInSet, 41),
        RemarkLine(2, remark::NotInSet, 4),   RemarkLine(2, remark::NotInSet, 5),
        RemarkLine(2, remark::NotInSet, 50),
    };
    EXPECT_EQ(state_.remarks.lines(), expected);
}

}  // namespace
}  // namespace test
