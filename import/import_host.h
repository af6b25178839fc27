#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>

namespace import {

// The eight counters of a run.
struct CardCounters {
    int32_t rowsRead = 0;
    int32_t rowsSkipped = 0;
    int32_t cardsAdded = 0;
    int32_t cardsOverwritten = 0;
    int32_t duplicatesIgnored = 0;
    int32_t institutionsAdded = 0;
    int32_t postsAdded = 0;
    int32_t departmentsAdded = 0;
};

// How far a run has got through the sheet.
struct RunProgress {
    static constexpr int kWhole = 1000;
    int rowsHandled = 0;
    // The data rows the sheet says it holds; -1 when it does not say, or
    // said too few.
    int rowsPresent = -1;
    // The share of the sheet passed, in thousandths: never less than the
    // share told before, at most kWhole, and kWhole once the data has ended.
    int share = 0;

    bool operator==(const RunProgress&) const = default;
};

// The remembered answer to the overwrite question for a duplicate.
enum class DuplicateAnswer { Ask, Overwrite, Skip };

// What a run takes from the window that started it. The wizard implements it
// with its widgets, the CLI with its options.
class ImportHost {
public:
    virtual ~ImportHost() = default;

    // The file field of page 1.
    virtual QString fileName() const = 0;
    // Ticked state of a field-list item (0..54).
    virtual bool isItemChecked(int item) const = 0;
    // The keep-data check box.
    virtual bool keepData() const = 0;
    // True once Stop has been confirmed (the Stop button is disabled).
    virtual bool stopRequested() const = 0;
    // Why a run ended by Stop, for the report (empty: it was just stopped).
    virtual QString stopCause() const { return QString(); }

    // A counter changed: set the value labels.
    virtual void countersChanged(const CardCounters& counters) = 0;
    // A remark line was added to the report memo; remarkCount is the new
    // number of lines.
    virtual void remarkAdded(const QString& line, int remarkCount) = 0;
    // How far the run has got: at its start, after each row and at the end
    // of the data.
    virtual void progress(const RunProgress& progress) = 0;
    // Pump the message queue (once at the start, once after each row).
    virtual void processEvents() = 0;

    // The overwrite question, asked only while the remembered answer is
    // Ask. Returns true for overwrite; sets forAll when "Для всех" was
    // ticked.
    virtual bool askOverwrite(const QString& question, bool& forAll) = 0;

    // The database is locked by another program and the run waits for it
    // (true), or the wait is over (false). Called from inside the wait, so
    // the host may pump events and show it; Stop still ends the wait.
    virtual void databaseWaiting(bool waiting) { (void)waiting; }

    // The host calls this before it asks the operator a question of its own
    // (whether to stop): the run commits the rows it holds, so that no lock
    // of the database waits on the answer.
    void beforeQuestion() const {
        if (beforeQuestion_) beforeQuestion_();
    }
    // Set by the run while it runs.
    void setBeforeQuestion(std::function<void()> commit) { beforeQuestion_ = std::move(commit); }

private:
    std::function<void()> beforeQuestion_;
};

}  // namespace import
