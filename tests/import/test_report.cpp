// The work report text, line by line.

#include <gtest/gtest.h>

#include "import/remarks.h"
#include "import/run.h"

namespace {

// Splits the report on CR LF and fails the test unless the report ends with CR LF and no piece
// still holds a lone CR or LF. "A\r\nB\r\n" splits into "A", "B" and a trailing empty piece, which
// is dropped, so a report ending in a blank line keeps that blank as its own element.
QStringList Lines(const QString& report) {
    EXPECT_TRUE(report.endsWith(QStringLiteral("\r\n")));
    QStringList lines = report.split(QStringLiteral("\r\n"));
    lines.removeLast();  // after the last CR LF
    for (const QString& line : lines) EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r'));
    return lines;
}

// With default counters and no remarks, the report still prints all eight counters, each as 0, in
// a fixed order. The remarks section holds a single line saying there are none instead of staying
// empty.
TEST(BuildReport, RunWithoutRemarks) {
    const QStringList expected = {
        "СТАТИСТИКА",
        "",
        "считано строк: 0",
        "пропущено строк: 0",
        "добавлено карточек: 0",
        "перезаписано карточек: 0",
        "проигнорировано дубликатов: 0",
        "добавлено учебных заведений: 0",
        "добавлено должностей: 0",
        "добавлено подразделений: 0",
        "",
        "ЗАМЕЧАНИЯ",
        "",
        "Без замечаний.",
    };
    EXPECT_EQ(Lines(import::BuildReport({}, {})), expected);
}

TEST(BuildReport, CountersInOrderAndRemarksAsGathered) {
    import::CardCounters c;
    // Each counter gets its own value so that a swapped or dropped line would show. The 1234 also
    // proves that counts are printed without digit grouping.
    c.rowsRead = 1234;
    c.rowsSkipped = 2;
    c.cardsAdded = 3;
    c.cardsOverwritten = 4;
    c.duplicatesIgnored = 5;
    c.institutionsAdded = 6;
    c.postsAdded = 7;
    c.departmentsAdded = 10;
    // The remarks are copied verbatim after the ЗАМЕЧАНИЯ heading, one per line, in the order
    // given.
    const QStringList remarks = {
        "7 Значение в \"Пол\" не входит в множество допустимых значений и изменено на допустимое",
        "12 Строка не записана - дублирование паспортных данных"};
    const QStringList expected = {
        "СТАТИСТИКА",
        "",
        "считано строк: 1234",
        "пропущено строк: 2",
        "добавлено карточек: 3",
        "перезаписано карточек: 4",
        "проигнорировано дубликатов: 5",
        "добавлено учебных заведений: 6",
        "добавлено должностей: 7",
        "добавлено подразделений: 10",
        "",
        "ЗАМЕЧАНИЯ",
        "",
        remarks[0],
        remarks[1],
    };
    EXPECT_EQ(Lines(import::BuildReport(c, remarks)), expected);
}

// A run that did not reach the end of the data says so first, with the sheet
// row it stopped at (the first row not written) and why.
TEST(BuildReport, RunThatStoppedEarlySaysWhereAndWhy) {
    struct Case {
        const char* label;
        bool reachedEnd;
        int rowsRead;
        QString cause;
        QStringList firstLines;  // before the statistics
    };
    const Case cases[] = {
        {"reached the end", true, 40, "", {}},
        {"Stop before any row",
         false,
         0,
         "",
         {"ЗАГРУЗКА НЕ ЗАВЕРШЕНА: остановлена на строке 2 листа, строки с 2 не загружены.",
          "Причина: остановлена оператором", ""}},
        {"an error on the 41st row",
         false,
         40,
         "Ошибка при записи в базу данных.\nUNIQUE constraint failed: PERSON.Pers_ID\n",
         {"ЗАГРУЗКА НЕ ЗАВЕРШЕНА: остановлена на строке 42 листа, строки с 42 не загружены.",
          "Причина: Ошибка при записи в базу данных.", "UNIQUE constraint failed: PERSON.Pers_ID",
          ""}},
    };
    // For each case the state-taking overload must equal the counters-and-remarks report with the
    // case's first lines in front of it. A finished run therefore adds nothing, and a stopped one
    // adds only a preamble. The sheet row shown is rowsRead plus 2: 0 gives 2, and 40 gives 42. An
    // empty cause reads as stopped by the operator. A multi-line cause is split at its newlines,
    // its trailing newline adds no extra line, and a blank line ends the preamble.
    for (const Case& c : cases) {
        import::RunState state;
        state.counters.rowsRead = c.rowsRead;
        // One remark is added so that the body under the preamble is the remarks variant rather
        // than the "no remarks" line.
        state.remarks.add(3, 1, import::remark::MandatoryMissing);
        state.reachedEndOfData = c.reachedEnd;
        state.stopCause = c.cause;
        const QStringList plain = Lines(import::BuildReport(state.counters, state.remarks.lines()));
        EXPECT_EQ(Lines(import::BuildReport(state)), c.firstLines + plain) << c.label;
    }
}

}  // namespace
