#pragma once

// Prepared statements of a PostgreSQL connection kept for reuse. The Qt
// driver prepares a statement with a round trip of its own and drops it with
// another, so a statement prepared for every row cost three round trips where
// one runs it. Kept by text, each is prepared once per connection.
//
// Statements that give nothing back (a row's savepoint, its stored INSERTs)
// wait in a queue and go to the server in one text with the next statement
// that must be answered, so that a row costs a few round trips whatever the
// number of its records.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <list>
#include <utility>

namespace db {

class DriverStatements {
public:
    DriverStatements(const QSqlDatabase& database, int capacity);
    DriverStatements(const DriverStatements&) = delete;
    DriverStatements& operator=(const DriverStatements&) = delete;

    // The statement prepared for the text, forward only; the least recently
    // used one goes when the cache is full. Throws DbError naming `shown`
    // when the engine refuses the text.
    QSqlQuery& take(const QString& text, const QString& shown);

    // The statement with its '?' markers (outside quotes) replaced by the
    // values as the driver writes them when it runs a prepared statement.
    QString spliced(const QString& text, const QVariantList& values) const;

    // Queues a statement that gives nothing back; it runs before whatever
    // runs next on the connection.
    void queue(const QString& text);
    bool hasQueued() const { return !queued_.isEmpty(); }
    // Runs the queued statements and then `last` as one text, the queue then
    // empty; the query stands on the result of `last`. Throws DbError naming
    // the text when a statement fails (those after it have not run).
    QSqlQuery runWithQueued(const QString& last);
    // Runs the queued statements now, with the same errors.
    void runQueued();
    // Forgets the queued statements (the transaction is being rolled back).
    void dropQueued() {
        queued_.clear();
        queuedCount_ = 0;
    }

private:
    using Entry = std::pair<QString, QSqlQuery>;
    QSqlDatabase database_;
    int capacity_;
    std::list<Entry> entries_;  // the most recently used first
    QHash<QString, std::list<Entry>::iterator> byText_;
    QString queued_;  // statements each followed by "; "
    int queuedCount_ = 0;
};

}  // namespace db
