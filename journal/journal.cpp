/*
 * Writes journal events to the database and sends any failure to a replaceable notifier.
 * WriteEvent appends one event record, reads back its ID, then appends one detail record per line
 * under that ID. Any exception it catches becomes a notice for the current notifier. The notifier
 * is one function-local static shared by all callers, writing to standard error until SetNotifier
 * replaces it.
 */
#include "journal/journal.h"

#include <QTextStream>

#include "db/connection.h"
#include "db/query.h"
#include "db/statements.h"
#include "support/error.h"
#include "support/text_cut.h"

namespace journal {

namespace {

void NotifyOnStandardError(const QString& title, const QString& text) {
    // The notice's lone carriage return would overwrite the line on a
    // terminal.
    QTextStream(stderr) << title << QStringLiteral(": ") << QString(text).replace(u'\r', u'\n')
                        << Qt::endl;
}

Notifier& CurrentNotifier() {
    // Built on first use, so the default holds even before SetNotifier is called.
    static Notifier notifier = NotifyOnStandardError;
    return notifier;
}

}  // namespace

void SetNotifier(Notifier notifier) {
    // A null notifier restores the standard-error default, so there is always something to call.
    CurrentNotifier() = notifier ? std::move(notifier) : Notifier(NotifyOnStandardError);
}

void WriteEvent(db::Connection& connection, const QString& eventText, const QString& objectText,
                const QStringList& details) {
    const QString object = objectText.isEmpty() ? kDefaultObject : objectText;
    QString failure;
    try {
        db::Query query(connection);
        query.open(db::Name(db::sql::SelectEventNone));
        query.append();
        query.set(db::Name(db::col::EventType), eventText);
        query.set(db::Name(db::col::EventObject), CutText(object, kObjectMaxLength));
        query.set(db::Name(db::col::EventWho), connection.tag());
        query.post();
        // Read after post and before close, so every detail row can carry the new event's ID.
        const int eventId = query.asInteger(db::Name(db::col::EventId));
        query.close();

        if (!details.isEmpty()) {
            query.open(db::Name(db::sql::SelectEventDetailNone));
            for (const QString& detail : details) {
                query.append();
                query.set(db::Name(db::col::EventId), eventId);
                query.set(db::Name(db::col::EventValue), detail);
                query.post();
            }
            query.close();
        }
        // Only a caught exception gets past this point to the notice.
        return;
    } catch (const AppError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("неизвестная ошибка");
    }
    // A copy, so a notifier that calls SetNotifier does not replace the function while it is still
    // running.
    const Notifier notifier = CurrentNotifier();
    notifier(kNoticeTitle, kNoticePrefix + eventText + u'\r' + failure);
}

}  // namespace journal
