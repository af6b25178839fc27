/*
 * Parses an OLE DB style connection string into an ordered list of key/value pairs, then answers
 * lookups on it and writes it back in ODBC form through odbc::Attribute. The constructor is the
 * only writer of parts_ and error_. On the first malformed pair it records a message and clears
 * every pair, so a failed parse leaves no partial list. value(), has() and odbcStringWithout() all
 * compare keys through KeyMatches. NamesDatabaseFile parses a string only to read the file it
 * names.
 */
#include "db/connection_string.h"

#include <QFileInfo>

#include "db/connection_odbc.h"

namespace db {

namespace {

// True when the key equals any of the names, ignoring letter case; an empty list of names matches
// nothing.
bool KeyMatches(const QString& key, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

ConnectionString::ConnectionString(const QString& text) {
    const qsizetype n = text.size();
    qsizetype pos = 0;
    // Each pass reads one pair. Leading blanks and stray semicolons are skipped first, so
    // "a=1;;b=2;" adds no empty pairs.
    while (pos < n) {
        while (pos < n && (text[pos].isSpace() || text[pos] == u';')) ++pos;
        if (pos >= n) break;

        // Key: up to '='; "==" stands for an '=' inside the key.
        QString key;
        bool sawEquals = false;
        // Stops at an unescaped '=', which is consumed, or at ';', which is left in place; for
        // example "a==b=1" yields the key "a=b".
        while (pos < n) {
            const QChar c = text[pos];
            if (c == u'=') {
                if (pos + 1 < n && text[pos + 1] == u'=') {
                    key += u'=';
                    pos += 2;
                    continue;
                }
                sawEquals = true;
                ++pos;
                break;
            }
            if (c == u';') break;
            key += c;
            ++pos;
        }
        key = key.trimmed();
        // A part without '=', such as "abc;", fails the whole parse rather than being skipped.
        if (!sawEquals) {
            error_ = QStringLiteral("после «%1» нет знака «=»").arg(key);
            parts_.clear();
            return;
        }
        if (key.isEmpty()) {
            error_ = QStringLiteral("пустое имя перед знаком «=»");
            parts_.clear();
            return;
        }

        while (pos < n && text[pos].isSpace() && text[pos] != u';') ++pos;
        QString value;
        // Only a value whose first non-blank character is a quote or '{' is read as quoted; a
        // quote later in a value is kept as plain text.
        if (pos < n && (text[pos] == u'"' || text[pos] == u'\'' || text[pos] == u'{')) {
            // An ODBC-style braced value ends at '}', with "}}" inside.
            const QChar quote = text[pos] == u'{' ? QChar(u'}') : text[pos];
            ++pos;
            bool closed = false;
            while (pos < n) {
                // A doubled closing character stands for one: {a}}b} gives a}b, and 'it''s' gives
                // it's.
                if (text[pos] == quote) {
                    if (pos + 1 < n && text[pos + 1] == quote) {
                        value += quote;
                        pos += 2;
                        continue;
                    }
                    closed = true;
                    ++pos;
                    break;
                }
                value += text[pos++];
            }
            if (!closed) {
                error_ = QStringLiteral("значение «%1» не закрыто кавычкой").arg(key);
                parts_.clear();
                return;
            }
            while (pos < n && text[pos].isSpace()) ++pos;
            // Only blanks may follow the closing quote before ';' or the end, so "k='a'b" is
            // refused.
            if (pos < n && text[pos] != u';') {
                error_ = QStringLiteral("лишний текст после значения «%1» в кавычках").arg(key);
                parts_.clear();
                return;
            }
        } else {
            // An unquoted value runs to the next ';' or the end and is trimmed, so it can hold '='
            // but not ';'.
            const qsizetype end = text.indexOf(u';', pos);
            const qsizetype stop = end < 0 ? n : end;
            value = text.mid(pos, stop - pos).trimmed();
            pos = stop;
        }
        // Repeated keys are all kept in their order; value() then takes the last of them.
        parts_.append({key, value});
    }
}

QString ConnectionString::value(std::initializer_list<const char*> keys) const {
    // Scans from the end so that the last of repeated keys wins; "Database=a;Database=b" gives b.
    for (qsizetype i = parts_.size() - 1; i >= 0; --i) {
        if (KeyMatches(parts_[i].key, keys)) return parts_[i].value;
    }
    return QString();
}

bool ConnectionString::has(std::initializer_list<const char*> keys) const {
    for (const ConnectionStringPart& part : parts_) {
        if (KeyMatches(part.key, keys)) return true;
    }
    return false;
}

// Pairs keep their parsed order, and each is rewritten by odbc::Attribute, so a value holding ';'
// comes out braced.
QString ConnectionString::odbcStringWithout(std::initializer_list<const char*> keys) const {
    QStringList out;
    for (const ConnectionStringPart& part : parts_) {
        if (KeyMatches(part.key, keys)) continue;
        out.append(odbc::Attribute(part.key, part.value));
    }
    return out.join(u';');
}

bool NamesDatabaseFile(const QString& path, const QString& connectionString) {
    const QString database =
        ConnectionString(connectionString).value({"Data Source", "Database", "DBQ"});
    if (database.isEmpty()) return false;
    // canonicalFilePath yields an empty string for a file that does not exist, so a missing chosen
    // file or a missing database never matches.
    const QString chosen = QFileInfo(path).canonicalFilePath();
    const QString own = QFileInfo(database).canonicalFilePath();
    if (chosen.isEmpty() || own.isEmpty()) return false;
    // The empty suffix matches the database itself and the others match SQLite's side files; with
    // own "/d/x.db", the path "/d/x.db-wal" matches.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (chosen == own + QLatin1String(suffix)) return true;
    }
    return false;
}

}  // namespace db
