#pragma once

// The window of a test run: ticks, keep-data and Stop as arranged, the
// overwrite question answered from a script, and everything the run reports
// recorded.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>
#include <utility>

#include <gtest/gtest.h>

#include "import/import_host.h"
#include "sheet/columns.h"

namespace import {
inline void PrintTo(const RunProgress& p, std::ostream* os) {
    *os << '{' << p.rowsHandled << " of " << p.rowsPresent << ", " << p.share << "/1000}";
}
}  // namespace import

namespace test {

class ScriptedHost : public import::ImportHost {
public:
    struct Answer {
        bool overwrite;
        bool forAll;
    };

    QString file;
    QSet<int> uncheckedItems;
    bool keep = false;
    // Stop is requested once this many rows have been handled (-1: never).
    int stopAfterRows = -1;
    // Consumed in order; a question beyond the script fails the test.
    QList<Answer> answers;
    // Runs while a question waits for its answer.
    std::function<void()> whileAsking;
    // Runs when the run starts waiting for a locked database.
    std::function<void()> whileWaiting;
    // Runs each time the run pumps events (after each row), as the window's
    // own handlers do.
    std::function<void()> whilePumping;
    // Stop as if the operator pressed it.
    bool stopNow = false;

    QStringList questions;
    QStringList remarkLines;
    QList<int> remarkCounts;
    QList<import::CardCounters> shownCounters;
    QList<import::RunProgress> progressCalls;
    QList<bool> waitingCalls;
    int pumps = 0;

    void skipColumn(sheet::ColumnNo column) {
        uncheckedItems.insert(*sheet::FieldListItem(column));
    }
    void skipColumns(std::initializer_list<sheet::ColumnNo> columns) {
        for (sheet::ColumnNo c : columns) skipColumn(c);
    }
    void skipAll() {
        for (int i = 0; i < sheet::kFieldListCount; ++i) uncheckedItems.insert(i);
    }
    void loadColumn(sheet::ColumnNo column) {
        uncheckedItems.remove(*sheet::FieldListItem(column));
    }

    QString fileName() const override { return file; }
    bool isItemChecked(int item) const override { return !uncheckedItems.contains(item); }
    bool keepData() const override { return keep; }
    bool stopRequested() const override {
        return stopNow || (stopAfterRows >= 0 && handledRows_ >= stopAfterRows);
    }
    void databaseWaiting(bool waiting) override {
        waitingCalls.append(waiting);
        if (waiting && whileWaiting) whileWaiting();
    }
    void countersChanged(const import::CardCounters& counters) override {
        shownCounters.append(counters);
        handledRows_ = counters.rowsRead;
    }
    void remarkAdded(const QString& line, int remarkCount) override {
        remarkLines.append(line);
        remarkCounts.append(remarkCount);
    }
    void progress(const import::RunProgress& progress) override { progressCalls.append(progress); }
    void processEvents() override {
        ++pumps;
        if (whilePumping) whilePumping();
    }
    bool askOverwrite(const QString& question, bool& forAll) override {
        questions.append(question);
        if (whileAsking) whileAsking();
        if (answers.isEmpty()) {
            ADD_FAILURE() << "unexpected question: " << question.toStdString();
            forAll = false;
            return false;
        }
        const Answer a = answers.takeFirst();
        forAll = a.forAll;
        return a.overwrite;
    }

private:
    int handledRows_ = 0;
};

}  // namespace test
