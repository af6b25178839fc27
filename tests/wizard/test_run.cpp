// The run through the window: counters and their labels, the progress bar,
// the overwrite question, Stop and closing while it runs, and an error that
// ends it.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "modal_script.h"
#include "qt_print.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"
#include "wizard/progress_page.h"
#include "wizard/report_page.h"
#include "wizard_fixture.h"

namespace wiztest {
namespace {

// Cards 1 to count in order; the list is empty when count is zero or less.
QList<test::SheetRow> Employees(int count) {
    QList<test::SheetRow> rows;
    for (int i = 1; i <= count; ++i) rows << test::Card(i);
    return rows;
}

// Acts once, between rows, when the run has read the given number of rows
// (the labels show counts only every so often).
class AtLine : public QObject {
public:
    // A zero-interval timer fires whenever the event loop runs, so the check happens between rows.
    // Once rowsRead equals lines the timer stops and act runs once. state is held by reference and
    // must outlive this object.
    AtLine(const import::RunState& state, int lines, std::function<void()> act) {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this, &state, lines, act] {
            if (state.counters.rowsRead != lines) return;
            timer_.stop();
            act();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

class RunEngines : public WizardEngineTest {};

// Six rows. The third, sheet row 4, loses column 1 and is skipped. The fifth, sheet row 6, copies
// the first row's columns 10 and 11, raising the duplicate question, which is answered No. That
// leaves 6 read, 1 skipped, 1 ignored and 4 added, the count checked in PERSON at the end.
TEST_P(RunEngines, CountersLabelsProgressAndReport) {
    QList<test::SheetRow> rows = Employees(6);
    rows[2].remove(1);                // no surname: skipped, counted as empty
    rows[4][10] = rows[0].value(10);  // the passport of the first row again
    rows[4][11] = rows[0].value(11);
    const QString file = writeSheet(QStringLiteral("in.xlsx"), rows);
    start();
    passFirstPage(file);

    ModalScript script;
    script.then([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::No)->click();
    });
    pressStart();

    ASSERT_TRUE(onPage("P3"));
    EXPECT_TRUE(script.unexpected().isEmpty());
    ASSERT_EQ(script.seen().size(), 1);
    EXPECT_EQ(script.seen()[0].title, QStringLiteral("SheetIntake"));
    EXPECT_TRUE(script.seen()[0].text.startsWith(
        QStringLiteral("Находящиеся в строке 6 паспортные данные уже присутствуют")));

    const import::CardCounters& c = form().runState().counters;
    EXPECT_EQ(c.rowsRead, 6);
    EXPECT_EQ(c.rowsSkipped, 1);
    EXPECT_EQ(c.cardsAdded, 4);
    EXPECT_EQ(c.duplicatesIgnored, 1);
    const wizard::ProgressPage& p = *form().progressPage();
    const std::pair<QLabel*, int> labels[] = {
        {p.rowsReadLabel(), c.rowsRead},
        {p.rowsSkippedLabel(), c.rowsSkipped},
        {p.cardsAddedLabel(), c.cardsAdded},
        {p.cardsOverwrittenLabel(), c.cardsOverwritten},
        {p.duplicatesIgnoredLabel(), c.duplicatesIgnored},
        {p.institutionsAddedLabel(), c.institutionsAdded},
        {p.postsAddedLabel(), c.postsAdded},
        {p.departmentsAddedLabel(), c.departmentsAdded},
        {p.remarksLabel(), int(form().runState().remarks.size())}};
    // Each counter label must show its counter's value exactly, the remarks count included.
    for (const auto& [label, value] : labels)
        EXPECT_EQ(label->text(), QString::number(value)) << label->objectName().toStdString();
    EXPECT_EQ(p.rowsBar()->value(), p.rowsBar()->maximum()) << "full at the end of the data";
    EXPECT_EQ(p.rowsBar()->text(), QStringLiteral("6 из 6"));
    EXPECT_TRUE(p.stopButton()->isEnabled());

    const QString report = form().reportText();
    EXPECT_EQ(report, import::BuildReport(c, form().runState().remarks.lines()));
    EXPECT_TRUE(report.startsWith(QStringLiteral("СТАТИСТИКА\r\n\r\nсчитано строк: 6\r\n")));
    EXPECT_TRUE(report.contains(
        QStringLiteral("4 Строка не записана - отсутствует обязательное значение \"Фамилия\"")));
    EXPECT_TRUE(
        report.contains(QStringLiteral("6 Строка не записана - дублирование паспортных данных")));
    // The memo shows the report with LF line ends instead of CR LF.
    QString shown = report;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(form().reportPage()->reportEdit()->toPlainText(), shown);
    // The journal holds only the login entry for this run.
    EXPECT_EQ(journal(), QStringList{QStringLiteral("Вход в систему.|SheetIntake")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PERSON")).toInt(), 4);
}

// Runs the same test against every engine test::AllEngines lists.
INSTANTIATE_TEST_SUITE_P(Engines, RunEngines, testing::ValuesIn(test::AllEngines()),
                         test::EngineParamName);

class Run : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        useDatabase(test::Engine::SQLite);
    }
};

// Stop asked by the button, by closing the window or by Escape; answered
// yes (the run ends after the row in hand) or no (it goes on). The window
// stays open either way and shows the report when the run has ended.
struct StopCase {
    const char* label;
    std::function<void(wizard::WizardWindow&)> trigger;
    const char* answer;
    int lines;
};

class RunStop : public Run, public testing::WithParamInterface<StopCase> {};

// The trigger fires once two rows are read. Yes ends the run there; No lets all 8 rows be read.
// The stop button is enabled afterwards only after the full run.
TEST_P(RunStop, AsksAndEndsOrGoesOn) {
    const StopCase& c = GetParam();
    start();
    passFirstPage(writeSheet(QStringLiteral("in.xlsx"), Employees(8)));

    ModalScript script;
    script.press(QString::fromUtf8(c.answer));
    AtLine at(form().runState(), 2, [&] { c.trigger(form()); });
    pressStart();

    EXPECT_EQ(script.seenTexts(),
              QStringList{QStringLiteral("Прервать процесс наполнения картотеки сотрудников?")});
    EXPECT_TRUE(script.unexpected().isEmpty());
    EXPECT_EQ(form().runState().counters.rowsRead, c.lines);
    EXPECT_EQ(form().progressPage()->stopButton()->isEnabled(), c.lines == 8);
    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(onPage("P3"));
    EXPECT_TRUE(form().reportText().contains(QStringLiteral("считано строк: %1\r\n").arg(c.lines)));
    // A stopped run's report says so first; the memo, the copy and the saved
    // file all take this text.
    const QString first = form().reportText().section(QStringLiteral("\r\n"), 0, 0);
    // The first card sits on sheet row 2, so with two rows read the run stops at sheet row 4,
    // which the stopped report names.
    EXPECT_EQ(first, c.lines == 8 ? QStringLiteral("СТАТИСТИКА")
                                  : QStringLiteral("ЗАГРУЗКА НЕ ЗАВЕРШЕНА: остановлена на строке "
                                                   "4 листа, строки с 4 не загружены."));
    EXPECT_TRUE(form().reportPage()->reportEdit()->toPlainText().startsWith(first + u'\n'));
}

INSTANTIATE_TEST_SUITE_P(
    All, RunStop,
    testing::Values(
        StopCase{"stop_yes",
                 [](wizard::WizardWindow& f) { f.progressPage()->stopButton()->click(); }, "Yes",
                 2},
        StopCase{"stop_no",
                 [](wizard::WizardWindow& f) { f.progressPage()->stopButton()->click(); }, "No", 8},
        StopCase{"close_yes", [](wizard::WizardWindow& f) { f.close(); }, "Yes", 2},
        StopCase{"close_no", [](wizard::WizardWindow& f) { f.close(); }, "No", 8},
        StopCase{"escape_yes",
                 [](wizard::WizardWindow& f) {
                     QTest::keyClick(f.progressPage()->stopButton(), Qt::Key_Escape);
                 },
                 "Yes", 2}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.label); });

// Rows 4 to 6 repeat the passports of rows 1 to 3, so the question comes once three rows are read.
// Ticking Для всех and answering Yes overwrites all three without asking again.
TEST_F(Run, OverwriteForAllAsksOnce) {
    QList<test::SheetRow> rows = Employees(3);
    rows += Employees(3);  // the same passports again
    start();
    passFirstPage(writeSheet(QStringLiteral("in.xlsx"), rows));

    ModalScript script;
    script.then([this](QWidget* w) {
        // The counts of the rows before the question are on show, however
        // short the time since the last redraw.
        EXPECT_EQ(form().progressPage()->rowsReadLabel()->text(), QStringLiteral("3"));
        EXPECT_EQ(form().progressPage()->cardsAddedLabel()->text(), QStringLiteral("3"));
        EXPECT_EQ(form().progressPage()->rowsBar()->text(), QStringLiteral("3 из 6"));
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        auto* forAll = box->findChild<QCheckBox*>(QStringLiteral("cbForAll"));
        ASSERT_NE(forAll, nullptr);
        EXPECT_EQ(forAll->text(), QStringLiteral("Для всех"));
        // Under the buttons, 4 pixels from the left and from the bottom.
        EXPECT_EQ(forAll->x(), 4);
        // geometry().bottom() is y + height - 1, so adding 1 gives the lower edge, which must sit
        // 4 pixels above the box's bottom.
        EXPECT_EQ(forAll->geometry().bottom() + 1, box->height() - 4);
        EXPECT_GT(forAll->y(), box->button(QMessageBox::Yes)->geometry().bottom());
        forAll->setChecked(true);
        box->button(QMessageBox::Yes)->click();
    });
    pressStart();

    EXPECT_EQ(script.seen().size(), 1);
    EXPECT_TRUE(script.unexpected().isEmpty());
    EXPECT_EQ(form().runState().duplicateAnswer, import::DuplicateAnswer::Overwrite);
    EXPECT_EQ(form().runState().counters.cardsOverwritten, 3);
    EXPECT_EQ(form().reportText().count(
                  QStringLiteral("Данные перезаписаны - дублирование паспортных данных")),
              3);
}

TEST_F(Run, ErrorEndsTheRunWithItsTextAndTheReportFollows) {
    const QString file = path(QStringLiteral("error.xlsx"));
    {
        test::XlsxBuilder book(file);
        // Sheet rows 2 and 3 get cards 2 and 3. The error cell in row 3 stops the run with one row
        // read.
        for (int r = 2; r <= 3; ++r) {
            const test::SheetRow row = test::Card(r);
            for (auto it = row.begin(); it != row.end(); ++it)
                book.text(r, it.key(), it.value().toString());
        }
        book.error(3, 6, QStringLiteral("#DIV/0!"));  // birthplace of the second employee
        book.save();
    }
    start();
    passFirstPage(file);

    ModalScript script;
    script.press(QStringLiteral("OK"));
    pressStart();

    ASSERT_EQ(script.seen().size(), 1);
    EXPECT_EQ(script.seen()[0].title, QStringLiteral("Ошибка"));
    EXPECT_FALSE(script.seen()[0].text.isEmpty());
    EXPECT_TRUE(onPage("P3"));
    EXPECT_EQ(form().runState().counters.rowsRead, 1);
    // The report names the row the error stopped at and the error's text.
    EXPECT_TRUE(form().reportText().startsWith(
        QStringLiteral("ЗАГРУЗКА НЕ ЗАВЕРШЕНА: остановлена на строке 3 листа, строки с 3 не "
                       "загружены.\r\nПричина: ") +
        QString(script.seen()[0].text).replace(u'\n', QStringLiteral("\r\n"))))
        << form().reportText().toStdString();
    EXPECT_TRUE(
        form().reportText().contains(QStringLiteral("\r\nСТАТИСТИКА\r\n\r\nсчитано строк: 1\r\n")));
}

}  // namespace
}  // namespace wiztest
