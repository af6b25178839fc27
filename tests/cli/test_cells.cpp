// The cells command, run as the operator runs it.

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "common/xlsx_builder.h"
#include "sheet/columns.h"

namespace {

// Holds one cells run: the exit code, each non-empty standard-output line parsed as a JSON object,
// the raw output kept for messages and the exact-byte check, and standard error decoded from
// UTF-8. An exitCode of -1 means the run never finished.
struct CliRun {
    int exitCode = -1;
    QList<QJsonObject> lines;
    QByteArray out;
    QString err;
};

// Prepends "cells" to args and starts the binary with the inherited environment, unlike RunCli,
// which sets its own settings folder. Output is split on '\n' and blank pieces are skipped. A line
// that is not a JSON object fails the test and still appends the empty object QJsonDocument
// returns for it, so line counts match what was printed.
CliRun RunCells(const QStringList& args) {
    CliRun run;
    QProcess process;
    process.start(SI_CLI_PATH, QStringList{"cells"} + args);
    // A run still going after 60 s fails the test; it is killed and reaped so no process outlives
    // the test, and the result keeps exitCode -1 and no lines.
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "sheetintake-cli cells did not finish";
        process.kill();
        process.waitForFinished();
        return run;
    }
    // -2 keeps a crash apart from every status the tests expect, including the usage status 2.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    for (const QByteArray& line : run.out.split('\n')) {
        if (line.isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_TRUE(doc.isObject())
            << error.errorString().toStdString() << ": " << line.toStdString();
        run.lines.append(doc.object());
    }
    return run;
}

// Builds, in a fresh temporary folder, a workbook with every column's caption in row 1 and values
// in rows 2 to 5. The values cover JSON escaping, a date, a large number, an error cell, a
// boolean, control characters, a character outside 16 bits and a cell past the last printed
// column.
class CellsCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The non-ASCII file name makes every test of this fixture pass such a path on the command
        // line.
        file_ = dir_.filePath("люди.xlsx");
        test::XlsxBuilder book(file_);
        // The captions in row 1 let RowRanges read one back with --rows 1-1.
        for (int column = 1; column <= sheet::kColumnCount; ++column)
            book.text(1, column, sheet::ColumnCaption(column));
        // The quote and the backslash both need escaping in JSON; the byte check at the end of the
        // first test compares their escaped form.
        book.text(2, 1, "Иванов \"Ваня\"\\");
        book.date(2, 5, QDate(1980, 5, 17));
        // 123456789012 does not fit in 32 bits and must come back with no exponent and no decimal
        // part.
        book.number(2, 8, 123456789012.0);
        book.error(2, 9, "#N/A");
        book.number(2, 11, 654321);
        book.text(2, 60, "последний");
        book.text(3, 1, "строка\nвторая\tс табуляцией");
        book.boolean(3, 2, true);
        book.text(3, 4, "смайл 😀 после");  // a character beyond 16 bits
        book.number(4, 3, 2.5);
        // This cell alone makes row 5 the last row with a value, yet none of the printed cells
        // shows it.
        book.text(5, 61, "за 60-м столбцом не печатается");
    }

    QTemporaryDir dir_;
    QString file_;
};

TEST_F(CellsCommand, PrintsRowsFromTheSecondToTheLastWithAValue) {
    const CliRun run = RunCells({file_});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A clean run prints nothing on standard error.
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // Row 5 holds a value only past column 60, so it is still printed, empty.
    ASSERT_EQ(run.lines.size(), 4) << run.out.toStdString();
    for (int i = 0; i < run.lines.size(); ++i) {
        // Rows carry their 1-based sheet numbers: line i is row 2 + i, so the four lines are rows
        // 2 to 5.
        EXPECT_EQ(run.lines[i].value("row").toInt(), 2 + i);
        EXPECT_EQ(run.lines[i].value("cells").toArray().size(), sheet::kColumnCount);
    }
    const QJsonArray row2 = run.lines[0].value("cells").toArray();
    EXPECT_EQ(row2[0].toString(), QStringLiteral("Иванов \"Ваня\"\\"));
    EXPECT_EQ(row2[1].toString(), QString());
    // An empty cell prints as "", not null; isString tells the two apart, since toString turns
    // both into an empty QString.
    EXPECT_TRUE(row2[1].isString());
    // Dates print as dd.MM.yyyy: 17 May 1980 gives 17.05.1980.
    EXPECT_EQ(row2[4].toString(), QStringLiteral("17.05.1980"));
    EXPECT_EQ(row2[7].toString(), QStringLiteral("123456789012"));
    EXPECT_TRUE(row2[8].isNull()) << "an error value prints as null";
    EXPECT_EQ(row2[10].toString(), QStringLiteral("654321"));
    EXPECT_EQ(row2[59].toString(), QStringLiteral("последний"));
    const QJsonArray row3 = run.lines[1].value("cells").toArray();
    EXPECT_EQ(row3[0].toString(), QStringLiteral("строка\nвторая\tс табуляцией"));
    EXPECT_EQ(row3[1].toString(), QStringLiteral("True"));
    EXPECT_EQ(row3[3].toString(), QStringLiteral("смайл 😀 после"));
    // Row 4, index 2: the number 2.5 prints with a decimal comma, as 2,5.
    EXPECT_EQ(run.lines[2].value("cells").toArray()[2].toString(), QStringLiteral("2,5"));
    // One object per line, in the documented shape.
    EXPECT_TRUE(run.out.startsWith("{\"row\": 2, \"cells\": [\"Иванов \\\"Ваня\\\"\\\\\", \"\","))
        << run.out.left(80).toStdString();
}

// Rows without values between rows with values are printed, empty; the
// data ends with the last row that holds one.
TEST(CellsCommandGaps, PrintsEmptyRowsBetweenValuesAndStopsAfterTheLast) {
    QTemporaryDir dir;
    const QString file = dir.filePath("gaps.xlsx");
    {
        test::XlsxBuilder book(file);
        book.text(2, 1, "первая");
        book.text(5, 1, "после пропуска");
        // The value in row 9, column 30 is the last; rows 3, 4, 6, 7 and 8 hold nothing.
        book.text(9, 30, "последняя");
    }
    const CliRun run = RunCells({file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QList<int> rows;
    for (const QJsonObject& line : run.lines) rows.append(line.value("row").toInt());
    // Rows 2 to 9 give eight lines; line index 3 is row 5, and line index 7 is row 9, whose cell
    // index 29 is column 30.
    EXPECT_EQ(rows, (QList<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(run.lines.size(), 8);
    EXPECT_EQ(run.lines[3].value("cells").toArray()[0].toString(),
              QStringLiteral("после пропуска"));
    EXPECT_EQ(run.lines[7].value("cells").toArray()[29].toString(), QStringLiteral("последняя"));
}

// One --rows form and the sheet rows it must print, in order.
struct RangeCase {
    QStringList args;
    QList<int> rows;
};

TEST_F(CellsCommand, RowRanges) {
    // A range is first-last, a single row (here written as --rows=4), or an open end such as 4-,
    // which runs to the last row with a value (row 5 in this workbook). A reversed range such as
    // 5-4 prints nothing and still exits 0.
    const RangeCase cases[] = {
        {{"--rows", "1-2"}, {1, 2}},
        {{"--rows", "3-3"}, {3}},
        {{"--rows=4"}, {4}},
        {{"--rows", "4-"}, {4, 5}},
        {{"--rows", "7-9"}, {7, 8, 9}},  // past the end: empty rows as
                                         // asked
        {{"--rows", "5-4"}, {}},
    };
    for (const RangeCase& c : cases) {
        const CliRun run = RunCells(c.args + QStringList{file_});
        ASSERT_EQ(run.exitCode, 0)
            << c.args.join(' ').toStdString() << ": " << run.err.toStdString();
        QList<int> rows;
        for (const QJsonObject& line : run.lines) rows.append(line.value("row").toInt());
        EXPECT_EQ(rows, c.rows) << c.args.join(' ').toStdString();
    }
    // Row 1 is printed only when asked for; index 24 is column 25, whose caption the fixture wrote
    // in row 1.
    const CliRun header = RunCells({"--rows", "1-1", file_});
    ASSERT_EQ(header.lines.size(), 1);
    EXPECT_EQ(header.lines[0].value("cells").toArray()[24].toString(),
              QStringLiteral("Дата/год окончания( 1)"));
}

// A text file named .xlsx and a path that does not exist both give status 2, nothing on standard
// output and a message containing Файл on standard error.
TEST_F(CellsCommand, FileThatCannotBeOpened) {
    const QString text = dir_.filePath("список.xlsx");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Фамилия;Имя\n");
    file.close();
    for (const QString& path : {text, dir_.filePath("нет такого.xlsx")}) {
        const CliRun run = RunCells({path});
        EXPECT_EQ(run.exitCode, 2) << path.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Файл"))) << run.err.toStdString();
    }
}

// Each list is a usage error: no arguments, a range that is not numbers, a range starting at row
// 0, --rows with no value, two files, and an unknown option. Each gives status 2, nothing on
// standard output and the usage text on standard error.
TEST_F(CellsCommand, BadArguments) {
    for (const QStringList& args :
         {QStringList{}, QStringList{"--rows", "a-b", file_}, QStringList{"--rows", "0-3", file_},
          QStringList{"--rows"}, QStringList{file_, file_}, QStringList{"--columns", file_}}) {
        const CliRun run = RunCells(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QStringLiteral("Использование"))) << run.err.toStdString();
    }
}

}  // namespace

namespace {

// The same command on an .xls workbook: formula results and error values.
TEST(CellsCommandXls, FormulaResultsAndErrors) {
    // The stored .xls fixture is read from the source tree; --rows 2 asks for that single row.
    const QString file = QStringLiteral(SI_SOURCE_DIR "/tests/data/xls/formulas.xls");
    const CliRun run = RunCells({"--rows", "2", file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.lines.size(), 1) << run.out.toStdString();
    const QJsonArray cells = run.lines[0].value("cells").toArray();
    ASSERT_EQ(cells.size(), sheet::kColumnCount);
    EXPECT_EQ(cells[0].toString(), QStringLiteral("42"));
    EXPECT_EQ(cells[1].toString(), QStringLiteral("Петров"));
    EXPECT_EQ(cells[2].toString(), QStringLiteral("True"));
    EXPECT_TRUE(cells[4].isNull()) << "an error result prints as null";
    // A date with a time prints as dd.MM.yyyy hh:mm:ss.
    EXPECT_EQ(cells[7].toString(), QStringLiteral("02.01.2024 12:00:00"));
}

}  // namespace

namespace {

// A formula whose result the file does not hold prints as {"formula": null};
// a text column prints a zero-padded number as shown.
TEST(CellsCommandWritten, MarksFormulasWithoutResultAndShowsLeadingZeros) {
    // The trailing slash lets each case's file name be appended directly.
    const QString dir = QStringLiteral(SI_SOURCE_DIR "/tests/data/written/");
    struct Case {
        const char* file;
        int column;  // 1-based
        QJsonValue expected;
    };
    // Comparing QJsonValues checks both shapes: this object and the plain strings in the cases
    // below.
    const QJsonValue unknown = QJsonObject{{"formula", QJsonValue::Null}};
    // The same kind of content comes from files written by several tools: two hold formulas with
    // no stored result, and one holds a formula result that prints as a date. The last two keep a
    // number's leading zeros in a text column.
    const Case cases[] = {
        {"formulas-xlsxwriter.xlsx", sheet::column::PassportPlace, unknown},
        {"formulas-xlwt.xls", sheet::column::PassportDate, unknown},
        {"formulas-libreoffice.xlsx", sheet::column::PassportDate, QStringLiteral("17.05.2010")},
        {"zero-padded-xlsxwriter.xlsx", sheet::column::PassportNumber, QStringLiteral("012345")},
        {"zero-padded-xlwt.xls", sheet::column::Inn, QStringLiteral("000771234567")},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCells({"--rows", "2", dir + QString::fromUtf8(c.file)});
        ASSERT_EQ(run.exitCode, 0) << c.file << ": " << run.err.toStdString();
        ASSERT_EQ(run.lines.size(), 1) << run.out.toStdString();
        // Columns are 1-based here, hence the - 1 for the array index.
        EXPECT_EQ(run.lines[0].value("cells").toArray()[c.column - 1], c.expected)
            << c.file << ": " << run.out.toStdString();
    }
}

}  // namespace
