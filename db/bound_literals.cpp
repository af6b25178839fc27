#include "db/bound_literals.h"

namespace db {

namespace {

bool IsWordStart(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() > 127;
}

bool IsWordChar(QChar c) {
    return IsWordStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Longest run of digits taken out: 18 always fits a 64-bit integer.
constexpr qsizetype kMaxDigits = 18;

}  // namespace

bool BindLiterals(const QString& sql, BoundLiterals& out) {
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n && sql[i].isSpace()) ++i;
    {
        qsizetype j = i;
        while (j < n && IsWordChar(sql[j])) ++j;
        const QStringView first = QStringView(sql).mid(i, j - i);
        if (first.compare(u"SELECT", Qt::CaseInsensitive) != 0 &&
            first.compare(u"UPDATE", Qt::CaseInsensitive) != 0 &&
            first.compare(u"DELETE", Qt::CaseInsensitive) != 0) {
            return false;
        }
    }

    enum class Before { Other, Comparison };
    Before before = Before::Other;
    bool inWhere = false;
    QString text;
    text.reserve(n);
    QVariantList values;
    text.append(QStringView(sql).left(i));

    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            text += c;
            ++i;
            continue;
        }
        if (c == u'\'') {
            // A quoted text; '' inside stands for one quote.
            QString value;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (sql[j] == u'\'') {
                    if (j + 1 < n && sql[j + 1] == u'\'') {
                        value += u'\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += sql[j];
                ++j;
            }
            if (!closed) return false;
            if (inWhere && before == Before::Comparison) {
                text += u'?';
                values.append(QVariant(value));
            } else {
                text.append(QStringView(sql).mid(i, j + 1 - i));
            }
            i = j + 1;
            before = Before::Other;
            continue;
        }
        if (c == u'"' || c == u'`' || c == u'[') {
            // A quoted name, copied as it stands.
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < n && sql[j] != close) ++j;
            if (j >= n) return false;
            text.append(QStringView(sql).mid(i, j + 1 - i));
            i = j + 1;
            before = Before::Other;
            continue;
        }
        if ((c == u'-' && i + 1 < n && sql[i + 1] == u'-') ||
            (c == u'/' && i + 1 < n && sql[i + 1] == u'*')) {
            return false;  // comments: left to the engine
        }
        if (c == u'?' || c == u':' || c == u'@' || c == u'$') {
            return false;  // markers of its own
        }
        if (IsWordStart(c)) {
            qsizetype j = i;
            while (j < n && IsWordChar(sql[j])) ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            text.append(word);
            if (word.compare(u"WHERE", Qt::CaseInsensitive) == 0) inWhere = true;
            before = word.compare(u"LIKE", Qt::CaseInsensitive) == 0 ? Before::Comparison
                                                                     : Before::Other;
            i = j;
            continue;
        }
        if (IsDigit(c)) {
            qsizetype j = i;
            while (j < n && IsDigit(sql[j])) ++j;
            const bool whole = j >= n || !(IsWordChar(sql[j]) || sql[j] == u'.');
            if (inWhere && before == Before::Comparison && whole && j - i <= kMaxDigits) {
                text += u'?';
                values.append(QVariant(QStringView(sql).mid(i, j - i).toLongLong()));
            } else {
                // A number with a fraction or exponent, or one in another
                // place, stays as it stands.
                while (j < n && (IsWordChar(sql[j]) || sql[j] == u'.')) ++j;
                text.append(QStringView(sql).mid(i, j - i));
            }
            i = j;
            before = Before::Other;
            continue;
        }
        text += c;
        before = (c == u'=' || c == u'<' || c == u'>') ? Before::Comparison : Before::Other;
        ++i;
    }
    if (values.isEmpty()) return false;
    out.text = std::move(text);
    out.values = std::move(values);
    return true;
}

}  // namespace db
