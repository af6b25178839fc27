/*
 * Keeps prepared QSqlQuery objects in a least-recently-used list indexed by their text, beside a
 * buffer of statements waiting to be sent together. take() flushes that buffer before it hands out
 * a statement, so queued statements reach the server ahead of the prepared one. runWithQueued()
 * sends the buffer joined with a final statement and steps through each result, so a failure in
 * any of them surfaces.
 */
#include "db/driver_statements.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

#include "db/sql_error.h"

namespace db {

DriverStatements::DriverStatements(const QSqlDatabase& database, int capacity)
    : database_(database), capacity_(capacity) {}

QSqlQuery& DriverStatements::take(const QString& text, const QString& shown) {
    runQueued();
    // On a hit the entry moves to the front without being prepared again. splice keeps list
    // iterators valid, so the byText_ entry stays correct.
    if (const auto found = byText_.constFind(text); found != byText_.constEnd()) {
        entries_.splice(entries_.begin(), entries_, *found);
        return entries_.front().second;
    }
    QSqlQuery query(database_);
    query.setForwardOnly(true);
    if (!query.prepare(text)) ThrowStatementError(query.lastError(), shown);
    // Evicts only after a successful prepare. With capacity 2 and entries [b, a], a new c drops a
    // and leaves [c, b].
    if (int(entries_.size()) >= capacity_) {
        byText_.remove(entries_.back().first);
        entries_.pop_back();
    }
    entries_.emplace_front(text, std::move(query));
    byText_.insert(text, entries_.begin());
    return entries_.front().second;
}

QString DriverStatements::spliced(const QString& text, const QVariantList& values) const {
    const QSqlDriver* driver = database_.driver();
    QString out;
    out.reserve(text.size() + values.size() * 8);
    qsizetype next = 0;
    QChar quote;
    for (const QChar c : text) {
        // Remembers the quote that opened a literal, so a '?' inside '...' or "..." is copied as
        // text; markers beyond the number of values given also stay '?'.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?' && next < values.size()) {
            // The field the driver formats a bound value from.
            const QVariant& v = values[next++];
            QSqlField field;
            field.setMetaType(v.metaType());
            if (v.isNull()) {
                field.clear();
            } else {
                field.setValue(v);
            }
            out += driver->formatValue(field);
            continue;
        }
        out += c;
    }
    return out;
}

void DriverStatements::queue(const QString& text) {
    queued_ += text;
    queued_ += QStringLiteral("; ");
    ++queuedCount_;
}

QSqlQuery DriverStatements::runWithQueued(const QString& last) {
    const QString text = queued_ + last;
    const int before = queuedCount_;
    dropQueued();
    // Not forward only: the driver then takes every statement's result, and
    // a statement's failure shows when its result is reached.
    QSqlQuery q(database_);
    if (!q.exec(text)) ThrowStatementError(q.lastError(), text);
    // The first result belongs to the first queued statement. Each nextResult() moves one on, so
    // after `before` steps the query stands on the result of `last`.
    for (int i = 0; i < before; ++i) {
        if (!q.nextResult()) ThrowStatementError(q.lastError(), text);
    }
    return q;
}

void DriverStatements::runQueued() {
    if (queuedCount_ == 0) return;
    // The last queued statement stands as the one run after the others.
    queued_.chop(2);
    --queuedCount_;
    runWithQueued(QString());
}

}  // namespace db
