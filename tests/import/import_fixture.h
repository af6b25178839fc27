#pragma once

// Scenario tests run the real import over real workbooks into real host
// databases, the same scenarios on every engine.

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "common/test_db.h"
#include "common/xlsx_builder.h"
#include "import/run.h"
#include "scripted_host.h"

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace test {

// A stored value as text: "NULL", whole numbers in decimal, dates as
// yyyy-MM-dd, text as stored.
QString Shown(const QVariant& value);

// The cells of an appointment without remarks: post, department short name,
// kind and character of work, date.
SheetRow Job(const QString& post, const QString& department);

// The remark line for a spreadsheet row: "<row> <message>", the column's
// caption in place of "%s".
QString RemarkLine(int row, const char* message, int column = 0);

// Today's date as the stored values show it.
QString Today();

class ImportTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override;

    TestDatabase& db() { return *db_; }

    // A fresh empty database in place of the current one.
    void resetDatabase();
    // Another database as the fixture's starts: empty but for commissariat 1.
    std::unique_ptr<TestDatabase> newDatabase() const;

    // Writes the rows to a fresh workbook; extra() may add cells the rows
    // cannot express (error values).
    QString writeSheet(const QList<SheetRow>& rows,
                       const std::function<void(XlsxBuilder&)>& extra = {});
    // Runs the import of a workbook into a database. Returns the error text
    // of a run that ended by an error, empty text for a normal end.
    static QString runFile(TestDatabase& target, const QString& path, ScriptedHost& host,
                           import::RunState& state, const import::RunOptions& options = {});
    // Writes the rows and runs the import into db() with a fresh state_.
    QString run(const QList<SheetRow>& rows, ScriptedHost& host,
                const import::RunOptions& options = {});
    QString run(const QList<SheetRow>& rows) { return run(rows, host_); }
    // The same into another database, with a state of its own.
    QString runOn(TestDatabase& target, const QList<SheetRow>& rows, ScriptedHost& host,
                  import::RunState& state, const import::RunOptions& options = {});

    // Makes the database refuse every new row of a table, the way a host
    // database refuses a value it does not accept.
    void refuseInserts(const QString& table);

    // The first column of the first row of a query, shown as text.
    QString value(const QString& sql);
    // The only column of every row (select one column).
    QStringList values(const QString& sql);
    int count(const QString& table);

    ScriptedHost host_;
    import::RunState state_;
    QTemporaryDir dir_;

private:
    std::unique_ptr<TestDatabase> db_;
    int sheets_ = 0;
};

// For an INSTANTIATE_TEST_SUITE_P over every engine.
#define SI_ALL_ENGINES(Suite)                                                       \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, testing::ValuesIn(test::AllEngines()), \
                             test::EngineParamName)

}  // namespace test
