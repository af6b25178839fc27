// The appointment with its post, occupation code and department.

#include <QDate>

#include "import/remarks.h"
#include "import_fixture.h"

namespace test {
namespace {

namespace remark = import::remark;

class AppointmentTest : public ImportTest {};
SI_ALL_ENGINES(AppointmentTest);

// One row fills the whole group: post 36, occupation code 37 with its name 38, department full
// name 39 and short name 40, kind 41, character 42, appointment date 43, order ground 44 and order
// date 45. Each new record takes key 1, and the post links the new code and copies its own name
// into OKPDTR_NAME. "совм" and "врем" both map to 2, and the text date 01.03.2020 is stored as
// 2020-03-01.
TEST_P(AppointmentTest, NewPostCodeAndDepartment) {
    host_.skipColumn(38);  // its cell still names the new code
    ASSERT_EQ(run({With(Card(1), {{36, "Инженер-конструктор"},
                                  {37, "22446"},
                                  {38, "Инженер"},
                                  {39, "Отдел главного механика"},
                                  {40, "ОГМ"},
                                  {41, "совм"},
                                  {42, "врем"},
                                  {43, QDate(2020, 3, 4)},
                                  {44, "Приказ № 1-к"},
                                  {45, "01.03.2020"}})}),
              QString());
    // QList::value(0) gives an empty map when the table has no row, so a missing record fails the
    // checks below instead of crashing.
    const QVariantMap post = db().rows("SELECT * FROM KPOST").value(0);
    EXPECT_EQ(Shown(post.value("POST_ID")), "1");
    EXPECT_EQ(Shown(post.value("KPOST_NUM")), "1");
    EXPECT_EQ(Shown(post.value("POST_NAME")), "Инженер-конструктор");
    EXPECT_EQ(Shown(post.value("OKPDTR_NAME")), "Инженер-конструктор");
    EXPECT_EQ(Shown(post.value("CPROF_ID")), "200");
    EXPECT_EQ(Shown(post.value("KOKPDTR")), "1");
    const QVariantMap code = db().rows("SELECT * FROM KOKPDTR").value(0);
    EXPECT_EQ(Shown(code.value("KOKPDTR_ID")), "1");
    EXPECT_EQ(Shown(code.value("KOKPDTR_CODE")), "22446");
    EXPECT_EQ(Shown(code.value("KOKPDTR_NAME")), "Инженер");
    const QVariantMap dep = db().rows("SELECT * FROM KDEPART").value(0);
    EXPECT_EQ(Shown(dep.value("DEP_ID")), "1");
    EXPECT_EQ(Shown(dep.value("KDEPART_NUM")), "1");
    EXPECT_EQ(Shown(dep.value("DEP_NAME")), "ОГМ");
    EXPECT_EQ(Shown(dep.value("DEP_FULL_NAME")), "Отдел главного механика");
    const QVariantMap a = db().rows("SELECT * FROM Appointment").value(0);
    EXPECT_EQ(Shown(a.value("POST_ID")), "1");
    EXPECT_EQ(Shown(a.value("DEP_ID")), "1");
    EXPECT_EQ(Shown(a.value("PERS_ID")), "1");
    EXPECT_EQ(Shown(a.value("WTP_ID")), "2");
    EXPECT_EQ(Shown(a.value("WCH_ID")), "2");
    EXPECT_EQ(Shown(a.value("IN_DATE")), "2020-03-04");
    EXPECT_EQ(Shown(a.value("IN_ORD_NUMB")), "Приказ № 1-к");
    EXPECT_EQ(Shown(a.value("IN_ORD_DATE")), "2020-03-01");
    EXPECT_EQ(state_.counters.postsAdded, 1);
    EXPECT_EQ(state_.counters.departmentsAdded, 1);
    EXPECT_TRUE(state_.remarks.lines().isEmpty())
        << state_.remarks.lines().join('\n').toStdString();
}

// With no occupation name cell, the new code takes the post name.
TEST_P(AppointmentTest, OccupationNameFallsBackToThePostName) {
    ASSERT_EQ(run({With(With(Card(1), Job("Слесарь", "Цех")), {{37, "18559"}})}), QString());
    EXPECT_EQ(value("SELECT KOKPDTR_Name FROM KOKPDTR"), "Слесарь");
}

// Appointment cells that must produce no appointment, no reference record and no link, with the
// remarks they should leave.
struct MissingCase {
    const char* name;
    SheetRow cells;
    QStringList remarks;
};

// An appointment needs both a post (36) and a department (40). Cells of the group without a post
// leave an EmptyKeyOfGroup remark naming column 36. A post without a department, a lone date or a
// lone occupation code is dropped silently. In every case AppLastAll stays NULL.
TEST_P(AppointmentTest, NoAppointmentWithoutPostOrDepartment) {
    const MissingCase cases[] = {
        {"post without department", {{36, "Инженер"}, {41, "ОСН"}}, {}},
        {"kind of work without post", {{41, "ОСН"}}, {RemarkLine(2, remark::EmptyKeyOfGroup, 36)}},
        {"department without post",
         {{40, "ОГМ"}, {39, "Отдел"}},
         {RemarkLine(2, remark::EmptyKeyOfGroup, 36)}},
        {"only the appointment date", {{43, QDate(2020, 1, 1)}}, {}},
        {"only the occupation code", {{37, "22446"}}, {}},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        ScriptedHost host;
        ASSERT_EQ(run({With(Card(1), c.cells)}, host), QString());
        EXPECT_EQ(count("Appointment") + count("KPOST") + count("KDEPART") + count("KOKPDTR"), 0);
        EXPECT_EQ(state_.remarks.lines(), c.remarks);
        EXPECT_EQ(value("SELECT AppLastAll FROM PERSON"), "NULL");
    }
}

// Cells in an unloaded post or department column count as absent, so no part of the appointment is
// written.
TEST_P(AppointmentTest, UnloadedPostOrDepartmentMeansNoAppointment) {
    for (int column : {36, 40}) {
        SCOPED_TRACE(column);
        resetDatabase();
        ScriptedHost host;
        host.skipColumn(column);
        ASSERT_EQ(run({With(Card(1), Job("Инженер", "ОГМ"))}, host), QString());
        EXPECT_EQ(count("Appointment") + count("KPOST") + count("KDEPART"), 0);
    }
}

// Post 4 and department 9 are found by name and reused, so neither counter moves. The code 19149
// is still added to KOKPDTR, but the existing post keeps a NULL link to it.
TEST_P(AppointmentTest, ExistingPostGetsNoLinkToANewCode) {
    db().exec(
        "INSERT INTO KPOST (POST_ID, KPOST_Num, POST_NAME, CProf_ID) VALUES (4, 4, 'Токарь', 200)");
    db().exec("INSERT INTO KDEPART (DEP_ID, KDEPART_Num, DEP_NAME) VALUES (9, 9, 'Цех')");
    ASSERT_EQ(run({With(With(Card(1), Job("Токарь", "Цех")), {{37, "19149"}})}), QString());
    EXPECT_EQ(count("KOKPDTR"), 1);
    EXPECT_EQ(value("SELECT KOKPDTR FROM KPOST"), "NULL");
    EXPECT_EQ(count("KPOST"), 1);
    EXPECT_EQ(value("SELECT POST_ID FROM Appointment"), "4");
    EXPECT_EQ(value("SELECT DEP_ID FROM Appointment"), "9");
    EXPECT_EQ(state_.counters.postsAdded, 0);
    EXPECT_EQ(state_.counters.departmentsAdded, 0);
}

// Rows 2 and 3 share one post, one department and one code. Long names are cut to 50 characters
// before the lookup, so row 5 finds the records row 4 added. Only row 4 gets Truncated remarks.
TEST_P(AppointmentTest, SamePostAndDepartmentAreAddedOnce) {
    const QString longPost = QString(60, u'д');
    const QString longDepartment = QString(55, u'о');
    ASSERT_EQ(run({With(With(Card(1), Job("Инженер", "ОГМ")), {{37, "22446"}}),
                   With(With(Card(2), Job("Инженер", "ОГМ")), {{37, "22446"}}),
                   With(Card(3), Job(longPost, longDepartment)),
                   With(Card(4), Job(longPost, longDepartment))}),
              QString());
    EXPECT_EQ(count("KPOST"), 2);
    EXPECT_EQ(count("KDEPART"), 2);
    EXPECT_EQ(count("KOKPDTR"), 1);
    EXPECT_EQ(count("Appointment"), 4);
    EXPECT_EQ(values("SELECT POST_ID FROM Appointment ORDER BY ID"),
              (QStringList{"1", "1", "2", "2"}));
    EXPECT_EQ(value("SELECT POST_NAME FROM KPOST WHERE POST_ID = 2"), longPost.left(50));
    EXPECT_EQ(value("SELECT DEP_NAME FROM KDEPART WHERE DEP_ID = 2"), longDepartment.left(50));
    EXPECT_EQ(state_.counters.postsAdded, 2);
    EXPECT_EQ(state_.counters.departmentsAdded, 2);
    const QStringList expected = {RemarkLine(4, remark::Truncated, 36),
                                  RemarkLine(4, remark::Truncated, 40)};
    EXPECT_EQ(state_.remarks.lines(), expected);
}

// One cell tried on its own: the Appointment column it lands in, the text stored there and the
// remarks expected.
struct WorkCase {
    const char* name;
    SheetRow cells;
    const char* column;
    QString stored;
    QStringList remarks;
};

// Kinds and characters match regardless of case but keep their blanks, so " ОСН" misses. A miss or
// an empty cell stores 1 with a NotInSet remark. An empty appointment date becomes today, with a
// remark. An empty order date silently takes the appointment date (2020-01-15 here), while a bare
// year takes it with a remark. A ground over 255 characters is cut to 255.
TEST_P(AppointmentTest, KindsAndDates) {
    const WorkCase cases[] = {
        {"осн", {{41, "осн"}}, "WTP_ID", "1", {}},
        {"СОВМ", {{41, "СОВМ"}}, "WTP_ID", "2", {}},
        {"kind with a blank before",
         {{41, " ОСН"}},
         "WTP_ID",
         "1",
         {RemarkLine(2, remark::NotInSet, 41)}},
        {"kind empty", {{41, ""}}, "WTP_ID", "1", {RemarkLine(2, remark::NotInSet, 41)}},
        {"character врем", {{42, "врем"}}, "WCH_ID", "2", {}},
        {"character unknown",
         {{42, "сезонная"}},
         "WCH_ID",
         "1",
         {RemarkLine(2, remark::NotInSet, 42)}},
        {"date empty is today",
         {{43, ""}},
         "IN_DATE",
         Today(),
         {RemarkLine(2, remark::NotInSet, 43)}},
        {"order date empty is the appointment date", {{45, ""}}, "IN_ORD_DATE", "2020-01-15", {}},
        {"order date of a year is the appointment date",
         {{45, "2005"}},
         "IN_ORD_DATE",
         "2020-01-15",
         {RemarkLine(2, remark::NotInSet, 45)}},
        {"order date of itself", {{45, QDate(2019, 12, 30)}}, "IN_ORD_DATE", "2019-12-30", {}},
        {"long ground",
         {{44, QString(256, u'о')}},
         "IN_ORD_NUMB",
         QString(255, u'о'),
         {RemarkLine(2, remark::Truncated, 44)}},
    };
    for (const WorkCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        ScriptedHost host;
        // Job supplies the post and department, so every case writes an appointment.
        ASSERT_EQ(run({With(With(Card(1), Job("Инженер", "ОГМ")), c.cells)}, host), QString());
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM Appointment").arg(c.column)), c.stored);
        EXPECT_EQ(state_.remarks.lines(), c.remarks);
    }
}

// With the appointment date column unloaded, IN_DATE is NULL. The order date has nothing to fall
// back on and is NULL too.
TEST_P(AppointmentTest, OrderDateWithoutLoadedAppointmentDateIsNull) {
    host_.skipColumn(43);
    ASSERT_EQ(run({With(Card(1), Job("Инженер", "ОГМ"))}), QString());
    EXPECT_EQ(value("SELECT IN_DATE FROM Appointment"), "NULL");
    EXPECT_EQ(value("SELECT IN_ORD_DATE FROM Appointment"), "NULL");
}

}  // namespace
}  // namespace test
