/*
 * Hand-written scanning of SQL text: finding the table after FROM, turning :name markers into ?
 * with the names listed in order, and recognizing a bare SELECT * FROM table. Scanner keeps a
 * position in a borrowed string and consumes blanks, keywords, single symbols and names. Each of
 * these steps leaves the position unchanged and returns false or an empty view when nothing
 * matches.
 */
#include "db/sql_text.h"

#include "db/ascii_words.h"

namespace db {

namespace {

bool IsAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsNameStart(QChar c) {
    return IsAsciiLetter(c) || c == u'_';
}
bool IsNameChar(QChar c) {
    return IsNameStart(c) || (c >= u'0' && c <= u'9');
}

// Reads a statement text word by word (the row-set statements are short and
// opened for every row, so this is done by hand).
class Scanner {
public:
    explicit Scanner(const QString& text) : s_(text) {}
    bool atEnd() const { return i_ >= s_.size(); }
    // At least one blank when `required`.
    bool blanks(bool required) {
        const qsizetype from = i_;
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
        return !required || i_ > from;
    }
    // A keyword in capital letters, letter case ignored.
    bool keyword(const char* upper) {
        const qsizetype n = qsizetype(qstrlen(upper));
        if (!IsKeyword(QStringView(s_).mid(i_, n), upper)) return false;
        i_ += n;
        return true;
    }
    bool symbol(QChar c) {
        if (i_ >= s_.size() || s_[i_] != c) return false;
        ++i_;
        return true;
    }
    // [A-Za-z_][A-Za-z0-9_]*
    QStringView name() {
        if (i_ >= s_.size() || !IsNameStart(s_[i_])) return {};
        const qsizetype from = i_;
        while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
        return QStringView(s_).mid(from, i_ - from);
    }
    qsizetype position() const { return i_; }
    void seek(qsizetype i) { i_ = i; }

private:
    // A reference, so a Scanner must not outlive the string it reads.
    const QString& s_;
    qsizetype i_ = 0;
};

bool IsIdentifierStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool IsIdentifierChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

}  // namespace

QString TableOfStatement(const QString& sql) {
    const qsizetype n = sql.size();
    // Every position is tried, not only word starts. The first-letter test skips most positions
    // cheaply, and the character before must be neither a name character nor non-ASCII. "SELECT a
    // FROM  T1 WHERE" gives T1, while "FROM(" has no blank after it and is passed over.
    for (qsizetype at = 0; at + 4 <= n; ++at) {
        if ((sql[at].unicode() | 0x20) != u'f' || !IsKeyword(QStringView(sql).mid(at, 4), "FROM")) {
            continue;
        }
        if (at > 0 && (IsNameChar(sql[at - 1]) || sql[at - 1].unicode() > 127)) continue;
        Scanner s(sql);
        s.seek(at + 4);
        if (!s.blanks(true)) continue;
        const QStringView table = s.name();
        if (!table.isEmpty()) return table.toString();
    }
    return QString();
}

PositionalStatement NamedToPositional(const QString& sql) {
    PositionalStatement out;
    const qsizetype n = sql.size();
    out.text.reserve(n);
    QChar quote;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Inside quotes each character is copied unchanged until the same quote character closes
        // it, so ':x' in a string literal stays text.
        if (!quote.isNull()) {
            out.text += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out.text += c;
            continue;
        }
        // In "a::int" the second colon follows a colon and the first is followed by a colon, so
        // the cast stays. "id = :id AND n = :n" gives "id = ? AND n = ?" with names [id, n]; a
        // repeated name is listed once for each place it occurs.
        if (c == u':' && i + 1 < n && IsIdentifierStart(sql[i + 1]) &&
            (i == 0 || sql[i - 1] != u':')) {
            qsizetype j = i + 1;
            while (j < n && IsIdentifierChar(sql[j])) ++j;
            out.names.append(sql.mid(i + 1, j - i - 1));
            out.text += u'?';
            // Left on the last identifier character because the loop's ++i steps past it.
            i = j - 1;
            continue;
        }
        out.text += c;
    }
    return out;
}

bool IsWholeTableSelect(const QString& sql) {
    Scanner s(sql);
    s.blanks(false);
    // The words must come in this order with blanks between, so "SELECT*FROM T" is rejected;
    // trailing blanks are allowed, anything else is not.
    if (!s.keyword("SELECT") || !s.blanks(true) || !s.symbol(u'*') || !s.blanks(true) ||
        !s.keyword("FROM") || !s.blanks(true) || s.name().isEmpty()) {
        return false;
    }
    s.blanks(false);
    return s.atEnd();
}

}  // namespace db
