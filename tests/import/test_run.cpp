// The row loop: end of data, mandatory values, card keys, Stop, a row that
// fails half-way, dry runs and the counters shown.

#include "import/remarks.h"
#include "import_fixture.h"
#include "support/error.h"

namespace test {
namespace {

namespace remark = import::remark;

// Parameterised by database engine through SI_ALL_ENGINES, so each TEST_P below runs once per
// engine.
class RunTest : public ImportTest {};
SI_ALL_ENGINES(RunTest);

struct EndCase {
    const char* name;
    QList<SheetRow> rows;
    int lines;  // rowsRead when the run has ended
    QStringList remarks;
};

// The run ends at the first row whose passport series (column 10) or number (column 11) is empty,
// and counts only the rows before it. The remark's row is the list index plus 2. It names the
// first empty column of the two, series before number. An empty sheet ends with no remark, and a
// series of spaces counts as filled.
TEST_P(RunTest, EndOfData) {
    const EndCase cases[] = {
        {"empty sheet", {}, 0, {}},
        {"row 2: series empty, number filled",
         {SheetRow{{11, QStringLiteral("123")}}},
         0,
         {RemarkLine(2, remark::EndOfData, 10)}},
        {"everything but the number",
         {With(Card(1), {{11, QString()}, {60, 1}, {30, QStringLiteral("x")}})},
         0,
         {RemarkLine(2, remark::EndOfData, 11)}},
        {"series empty, only the last column filled",
         {SheetRow{{60, 2}}},
         0,
         {RemarkLine(2, remark::EndOfData, 10)}},
        {"two rows, then a row with a surname only",
         {Card(1), Card(2), SheetRow{{1, QStringLiteral("Хвост")}}},
         2,
         {RemarkLine(4, remark::EndOfData, 10)}},
        {"a series of blanks is not empty", {With(Card(1), {{10, QStringLiteral("  ")}})}, 1, {}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty database, and every row read here is written as a new
        // card, so the PERSON count equals rowsRead.
        resetDatabase();
        ScriptedHost host;
        EXPECT_EQ(run(c.rows, host), QString());
        EXPECT_EQ(state_.counters.rowsRead, c.lines);
        EXPECT_EQ(state_.remarks.lines(), c.remarks);
        EXPECT_EQ(count("PERSON"), c.lines);
    }
}

struct MandatoryCase {
    const char* name;
    QList<int> emptyColumns;
    int namedColumn;
};

// A row missing its surname, first name or patronymic (columns 1 to 3) is still read and counted
// as skipped, but it is not written, and the run goes on with the next row. When several are
// missing, the remark names the lowest column.
TEST_P(RunTest, MissingMandatoryValueSkipsTheRowAndNamesTheFirst) {
    const MandatoryCase cases[] = {
        {"surname", {1}, 1},
        {"first name", {2}, 2},
        {"patronymic", {3}, 3},
        {"surname and first name", {1, 2}, 1},
        {"first name and patronymic", {2, 3}, 2},
    };
    for (const MandatoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        SheetRow bad = Card(2);
        for (int column : c.emptyColumns) bad.remove(column);
        ScriptedHost host;
        EXPECT_EQ(run({Card(1), bad, Card(3)}, host), QString());
        EXPECT_EQ(state_.counters.rowsRead, 3);
        EXPECT_EQ(state_.counters.rowsSkipped, 1);
        EXPECT_EQ(state_.counters.cardsAdded, 2);
        // Card(2) sits at list index 1, so its remark carries sheet row 3.
        EXPECT_EQ(state_.remarks.lines(),
                  QStringList{RemarkLine(3, remark::MandatoryMissing, c.namedColumn)});
        EXPECT_EQ(values("SELECT FAM FROM PERSON ORDER BY PERS_ID"),
                  (QStringList{"Фамилия1", "Фамилия3"}));
    }
}

// New keys are the table's largest PERS_ID plus one, not a row count. On an empty table the first
// card gets 1. After a hand-made card with key 41, the next two get 42 and 43, and keys 2 to 40
// stay unused.
TEST_P(RunTest, CardKeysAreMaximumPlusOne) {
    ASSERT_EQ(run({Card(1)}), QString());
    EXPECT_EQ(value("SELECT PERS_ID FROM PERSON"), "1");

    db().exec("INSERT INTO PERSON (PERS_ID, FAM) VALUES (41, 'Старый')");
    ScriptedHost host;
    ASSERT_EQ(run({Card(2), Card(3)}, host), QString());
    EXPECT_EQ(values("SELECT PERS_ID FROM PERSON ORDER BY PERS_ID"),
              (QStringList{"1", "41", "42", "43"}));
    EXPECT_EQ(value("SELECT FAM FROM PERSON WHERE PERS_ID = 43"), "Фамилия3");
}

// With stopAfterRows set to 2, the run ends after the second row: both rows stay written and the
// rest are not read. Each progress share is rows handled over rows present: 1 of 4 gives 250 and 2
// of 4 gives 500. No full-bar call follows a stop.
TEST_P(RunTest, StopEndsTheRunBetweenRows) {
    host_.stopAfterRows = 2;
    ASSERT_EQ(run({Card(1), Card(2), Card(3), Card(4)}), QString());
    EXPECT_EQ(state_.counters.rowsRead, 2);
    EXPECT_EQ(state_.counters.cardsAdded, 2);
    EXPECT_EQ(count("PERSON"), 2);
    // Once at the start, once after each row.
    EXPECT_EQ(host_.pumps, 3);
    // A stopped run is not at the end: its bar stays where the rows left it.
    const QList<import::RunProgress> progress = {{0, 4, 0}, {1, 4, 250}, {2, 4, 500}};
    EXPECT_EQ(host_.progressCalls, progress);
}

// Stop is checked before the first row. That row, holding only a surname, would otherwise end the
// run with an end-of-data remark, yet no remark is recorded and nothing is read.
TEST_P(RunTest, StopBeforeTheFirstRowReadsNothing) {
    host_.stopAfterRows = 0;
    ASSERT_EQ(run({SheetRow{{1, QStringLiteral("без паспорта")}}}), QString());
    EXPECT_EQ(state_.counters.rowsRead, 0);
    EXPECT_TRUE(state_.remarks.lines().isEmpty());
}

TEST_P(RunTest, WorkbookThatCannotBeOpenedEndsTheRunWithCountersZero) {
    // The workbook fails to open before any row, so the failure comes back as the returned text
    // and the counters keep their zero start.
    const QString error = runFile(db(), dir_.filePath("missing.xlsx"), host_, state_);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(state_.counters.rowsRead, 0);
    EXPECT_EQ(count("PERSON"), 0);
}

// A row whose cell in column 43 holds an error value: the appointment writer
// reads it after the row's addresses, phones, education and new
// reference-book entries have been written.
SheetRow FailingRow() {
    return With(With(Card(2), Job("Новая должность", "Новый отдел")),
                {{15, QString(101, u'я')},
                 {19, QStringLiteral("22-33-44")},
                 {21, QStringLiteral("Новый институт")}});
}

SheetRow GoodRow() {
    return With(With(Card(1), Job("Инженер", "ОГМ")), {{21, QStringLiteral("Институт")}});
}

// The reference database gets only the good row. The real run gets it plus the failing row, whose
// cell error in column 43 at sheet row 3 is hit after that row's other writes. Equal dumps show
// those writes were undone. The counters, including the last ones shown to the host, fall back
// with them, leaving one institution, one post and one department, all from the good row.
TEST_P(RunTest, CellErrorInMidRowLeavesTheDatabaseAsBeforeThatRow) {
    const std::unique_ptr<TestDatabase> reference = newDatabase();
    ScriptedHost referenceHost;
    import::RunState referenceState;
    ASSERT_EQ(runOn(*reference, {GoodRow()}, referenceHost, referenceState), QString());

    const QString path = writeSheet({GoodRow(), FailingRow()}, [](XlsxBuilder& sheet) {
        sheet.error(3, 43, QStringLiteral("#DIV/0!"));
    });
    EXPECT_FALSE(runFile(db(), path, host_, state_).isEmpty());

    EXPECT_EQ(db().dump(), reference->dump());
    // Only the committed row counts; the failed row's remarks went with it
    // (they told of a value stored).
    EXPECT_EQ(state_.counters.rowsRead, 1);
    EXPECT_EQ(state_.counters.cardsAdded, 1);
    EXPECT_EQ(state_.counters.institutionsAdded, 1);
    EXPECT_EQ(state_.counters.postsAdded, 1);
    EXPECT_EQ(state_.counters.departmentsAdded, 1);
    EXPECT_EQ(host_.shownCounters.last().institutionsAdded, 1);
    EXPECT_EQ(state_.remarks.lines(), QStringList{});
}

// An existing card is matched again and the operator agrees to overwrite it, but every insert into
// Appointment is refused. The overwrite is undone as a whole: the old address, the hand-added
// language, the education row and the old appointment all survive. The row is not counted, and the
// run stops with an error at sheet row 3, so Card(6) is never read.
TEST_P(RunTest, DatabaseErrorInAnOverwriteKeepsTheOldCard) {
    const SheetRow old =
        With(With(Card(1), Job("Инженер", "ОГМ")),
             {{15, QStringLiteral("Старый адрес")}, {21, QStringLiteral("Институт")}});
    ASSERT_EQ(run({old}), QString());
    db().exec("INSERT INTO Langs (Langs_ID, Pers_id, LANG_NAME) VALUES (1, 1, 'Немецкий')");
    refuseInserts("Appointment");
    const QString before = db().dump();

    ScriptedHost host;
    host.answers = {{true, false}};
    const SheetRow again =
        With(With(Card(1), Job("Инженер", "ОГМ")), {{15, QStringLiteral("Новый адрес")}});
    const QString error = run({Card(5), again, Card(6)}, host);
    // The message leads with the sheet row and carries the refusal's own text, not PostgreSQL's
    // follow-up "current transaction is aborted".
    EXPECT_TRUE(error.startsWith(QStringLiteral("Строка 3 не записана: ошибка базы данных.")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("строка отклонена"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("current transaction is aborted")))
        << error.toStdString();

    // The rows before stay; the failed overwrite left the old card whole.
    EXPECT_EQ(values("SELECT FAM FROM PERSON ORDER BY PERS_ID"),
              (QStringList{"Фамилия1", "Фамилия5"}));
    EXPECT_EQ(value("SELECT ADDR_STR FROM ADDR WHERE PERS_ID = 1"), "Старый адрес");
    EXPECT_EQ(count("Langs"), 1);
    EXPECT_EQ(count("EDUC"), 1);
    EXPECT_EQ(count("Appointment"), 1);
    EXPECT_EQ(state_.counters.rowsRead, 1);
    EXPECT_EQ(state_.counters.cardsAdded, 1);
    EXPECT_EQ(state_.counters.cardsOverwritten, 0);
    // The card was left untouched: no remark says it was overwritten.
    EXPECT_EQ(state_.remarks.lines(), QStringList{});
    // The dump still differs from the one taken before, because Card(5), sheet row 2, was
    // committed ahead of the failing row.
    EXPECT_NE(db().dump(), before);
}

// The overwrite question for the repeated Card(1) is asked while another writer inserts into KOVK.
// That insert lands and the overwrite is still counted, which shows the importer holds no open
// transaction across the question.
TEST_P(RunTest, NoTransactionIsOpenWhileTheQuestionWaits) {
    ASSERT_EQ(run({Card(1)}), QString());
    ScriptedHost host;
    host.answers = {{true, false}};
    // Another writer works while the operator thinks.
    host.whileAsking = [this] { db().exec("INSERT INTO KOVK (OVK_ID) VALUES (77)"); };
    ASSERT_EQ(run({Card(1)}, host), QString());
    EXPECT_EQ(count("KOVK WHERE OVK_ID = 77"), 1);
    EXPECT_EQ(state_.counters.cardsOverwritten, 1);
}

// Both databases start from the same first batch. The second batch, with the same answers
// (overwrite Card(1), decline the duplicate Card(2)), is run dry on one database and for real on
// the other. The dry run must leave its dump unchanged, yet its report must match the real run's,
// including the overwrite, the ignored duplicate, the skipped row without a first name and the new
// post.
TEST_P(RunTest, DryRunCountsAndRemarksAsARealRunAndChangesNothing) {
    const QList<SheetRow> first = {
        With(Card(1), {{15, QStringLiteral("Адрес")}, {21, QStringLiteral("Институт")}}), Card(2)};
    const QList<SheetRow> second = {
        With(Card(1), {{21, QStringLiteral("Другой институт")},
                       {36, QStringLiteral("Токарь")},
                       {40, QStringLiteral("Цех 1")},
                       {14, 123}}),
        With(Card(3), {{26, QString(120, u'к')}, {22, QStringLiteral("Диплом")}}),
        With(Card(4), {{2, QString()}}), Card(2)};

    const std::unique_ptr<TestDatabase> real = newDatabase();
    for (TestDatabase* target : {&db(), real.get()}) {
        ScriptedHost host;
        import::RunState state;
        ASSERT_EQ(runOn(*target, first, host, state), QString());
    }
    const QString before = db().dump();

    ScriptedHost dryHost;
    dryHost.answers = {{true, false}, {false, false}};
    // RunOptions{true} selects the dry run.
    ASSERT_EQ(run(second, dryHost, import::RunOptions{true}), QString());
    EXPECT_EQ(db().dump(), before);

    ScriptedHost realHost;
    realHost.answers = {{true, false}, {false, false}};
    import::RunState wet;
    ASSERT_EQ(runOn(*real, second, realHost, wet), QString());

    EXPECT_EQ(import::BuildReport(state_.counters, state_.remarks.lines()),
              import::BuildReport(wet.counters, wet.remarks.lines()));
    EXPECT_EQ(state_.counters.rowsRead, 4);
    EXPECT_EQ(state_.counters.cardsOverwritten, 1);
    EXPECT_EQ(state_.counters.duplicatesIgnored, 1);
    EXPECT_EQ(state_.counters.postsAdded, 1);
    EXPECT_NE(real->dump(), before);
}

// A dry run that meets a database error at sheet row 3 (KDEPART refuses the new department) says
// where it was interrupted and leaves the database as it was. It keeps only the counts of the row
// that finished, so the post added inside the failed row is not counted.
TEST_P(RunTest, DryRunEndedByAnErrorChangesNothing) {
    ASSERT_EQ(run({Card(1)}), QString());
    refuseInserts("KDEPART");
    const QString before = db().dump();
    ScriptedHost host;
    const QString error =
        run({Card(2),
             With(Card(3), {{36, QStringLiteral("Должность")}, {40, QStringLiteral("Отдел")}})},
            host, import::RunOptions{true});
    EXPECT_TRUE(error.contains(QStringLiteral("Пробный прогон прерван на строке 3")))
        << error.toStdString();
    EXPECT_EQ(db().dump(), before);
    EXPECT_EQ(state_.counters.rowsRead, 1);
    EXPECT_EQ(state_.counters.postsAdded, 0);
}

// The host receives the remark lines as they are added and the remark count after each change.
// Each of the two rows yields one remark, giving 1 then 2. The first row is written with MALE 0
// despite its cleared column 4; the second, with no surname, is skipped.
TEST_P(RunTest, CountersAndRemarkCountAreShownAsTheyChange) {
    ASSERT_EQ(run({With(Card(1), {{4, QString()}, {3, QStringLiteral("Петровна")}}),
                   With(Card(2), {{1, QString()}})}),
              QString());
    EXPECT_EQ(host_.remarkLines, state_.remarks.lines());
    EXPECT_EQ(host_.remarkCounts, (QList<int>{1, 2}));
    ASSERT_FALSE(host_.shownCounters.isEmpty());
    const import::CardCounters& last = host_.shownCounters.last();
    EXPECT_EQ(last.rowsRead, 2);
    EXPECT_EQ(last.rowsSkipped, 1);
    EXPECT_EQ(last.cardsAdded, 1);
    EXPECT_EQ(value("SELECT MALE FROM PERSON"), "0");
}

// A hand-made card carries Card(3)'s passport, and the single question is answered no, so sheet
// row 4 counts as an ignored duplicate. The 51-character surname is cut but its card is written,
// and the name-only last row ends the run. The report ends with CR LF, hence the empty last
// element after splitting.
TEST_P(RunTest, ReportOfARunLineByLine) {
    db().exec(
        "INSERT INTO PERSON (PERS_ID, FAM, PSP_SER, PSP_NUM) VALUES (9, 'Старый', '4503', "
        "'100003')");
    host_.answers = {{false, false}};
    ASSERT_EQ(run({With(With(Card(1), Job("Инженер", "ОГМ")), {{21, "Институт"}}),
                   With(Card(2), {{3, QString()}}), Card(3),
                   With(Card(4), {{1, QString(51, u'ф')}}), SheetRow{{2, "Имя"}}}),
              QString());
    const QString report = import::BuildReport(state_.counters, state_.remarks.lines());
    const QStringList expected = {
        "СТАТИСТИКА",
        "",
        "считано строк: 4",
        "пропущено строк: 1",
        "добавлено карточек: 2",
        "перезаписано карточек: 0",
        "проигнорировано дубликатов: 1",
        "добавлено учебных заведений: 1",
        "добавлено должностей: 1",
        "добавлено подразделений: 1",
        "",
        "ЗАМЕЧАНИЯ",
        "",
        "3 Строка не записана - отсутствует обязательное значение \"Отчество\"",
        "4 Строка не записана - дублирование паспортных данных",
        "5 Количество символов в \"Фамилия\" больше допустимого, значение усечено",
        "6 Работа завершена - пустое значение в \"Серия паспорта\", однако другие столбцы "
        "содержат непустые значения",
        "",
    };
    EXPECT_EQ(report.split(QStringLiteral("\r\n")), expected);
}

// A rowsPresent of -1 marks a workbook whose own range cannot size the bar, so the bar is sized by
// the bytes read instead.
struct ProgressCase {
    const char* file;  // in tests/data/extent: 120 cards as a program wrote them
    int rowsPresent;   // what the bar counts against in the middle of the run
    int rowsPresentAtEnd;
};

// The bar is sized without counting the rows first: by the sheet's own
// range while it holds, else by the bytes read. Whatever the writer left
// there, it never goes back, never passes the whole and is full at the end.
TEST_P(RunTest, ProgressIsSizedAsTheSheetIsReadAndEndsFull) {
    if (GetParam() != Engine::SQLite) GTEST_SKIP() << "the same on every engine";
    const ProgressCase cases[] = {
        {"xlsxwriter.xlsx", 120, 120},    {"libreoffice.xlsx", 120, 120},
        {"xlwt.xls", 120, 120},           {"openpyxl-write-only.xlsx", -1, -1},  // no range at all
        {"dimension-a1.xlsx", -1, -1},     // a streaming writer's "A1"
        {"dimension-stale.xlsx", -1, -1},  // 40 rows said, 120 there
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.file);
        resetDatabase();
        ScriptedHost host;
        // state_ is reset for each file so that counts from the previous file cannot carry over.
        state_ = import::RunState{};
        ASSERT_EQ(runFile(db(), QStringLiteral(SI_SOURCE_DIR "/tests/data/extent/") + c.file, host,
                          state_),
                  QString());
        ASSERT_EQ(state_.counters.rowsRead, 120);
        // At the start, after each row and at the end of the data.
        ASSERT_EQ(host.progressCalls.size(), 122);
        for (qsizetype i = 1; i < host.progressCalls.size(); ++i) {
            const import::RunProgress& before = host.progressCalls[i - 1];
            const import::RunProgress& now = host.progressCalls[i];
            ASSERT_GE(now.share, before.share) << "call " << i;
            ASSERT_LE(now.share, import::RunProgress::kWhole) << "call " << i;
        }
        // Call 0 is the start, so call 60 follows the 60th row. With half of the 120 rows done,
        // the share must lie between 400 and 600 whether the bar is sized by rows or by bytes. The
        // last call must be full even where the range was missing or wrong.
        const import::RunProgress middle = host.progressCalls[60];
        EXPECT_EQ(middle.rowsHandled, 60);
        EXPECT_EQ(middle.rowsPresent, c.rowsPresent);
        EXPECT_GE(middle.share, 400) << "half the rows are half the sheet";
        EXPECT_LE(middle.share, 600) << "half the rows are half the sheet";
        EXPECT_EQ(host.progressCalls.back(),
                  (import::RunProgress{120, c.rowsPresentAtEnd, import::RunProgress::kWhole}));
    }
}

}  // namespace
}  // namespace test
