/*
 * Rewrites a statement text so that the literals compared in its WHERE clause become '?' markers,
 * with their values listed alongside. It does this in one forward pass over the UTF-16 characters.
 * The first word must be SELECT, UPDATE or DELETE. After that, two bits of state decide whether
 * the next quoted text or whole number is taken out: whether a WHERE has been seen, and whether
 * the last token was a comparison operator or LIKE. Quoted names are skipped whole, and a comment,
 * a marker of the text's own or an unclosed quote gives false.
 */
#include "db/bound_literals.h"

#include "db/ascii_words.h"

namespace db {

namespace {

// Any character above 127 counts as a letter, so a non-ASCII name is scanned as one word.
bool IsWordStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 127;
}

bool IsWordChar(char16_t c) {
    return IsWordStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Longest run of digits taken out: 18 always fits a 64-bit integer.
constexpr qsizetype kMaxDigits = 18;

}  // namespace

bool BindLiterals(const QString& sql, BoundLiterals& out) {
    const auto* s = reinterpret_cast<const char16_t*>(sql.utf16());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n && IsBlank(s[i])) ++i;
    {
        qsizetype j = i;
        while (j < n && IsWordChar(s[j])) ++j;
        const QStringView first = QStringView(sql).mid(i, j - i);
        // A statement that starts with any other word, or with a comment, is refused before any
        // scanning.
        if (!IsKeyword(first, "SELECT") && !IsKeyword(first, "UPDATE") &&
            !IsKeyword(first, "DELETE")) {
            return false;
        }
        i = j;
    }

    enum class Before { Other, Comparison };
    Before before = Before::Other;
    bool inWhere = false;
    QString text;
    QVariantList values;
    qsizetype copied = 0;  // the text up to here is in `text` or taken out
    // Copies the untouched stretch since the last literal, then one '?'. For example, with "a =
    // 'x'" at index 0, the literal spans 4..7: text gets "a = ", then '?', and copied becomes 7.
    auto takeOut = [&](qsizetype from, qsizetype to, QVariant value) {
        if (text.isEmpty()) text.reserve(n);
        text.append(QStringView(sql).mid(copied, from - copied));
        text += u'?';
        values.append(std::move(value));
        copied = to;
    };

    while (i < n) {
        const char16_t c = s[i];
        // Blanks leave `before` unchanged, so in "a =   5" the 5 still follows the comparison.
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c == u'\'') {
            // A quoted text; '' inside stands for one quote.
            qsizetype j = i + 1;
            bool doubled = false;
            for (;;) {
                while (j < n && s[j] != u'\'') ++j;
                if (j >= n) return false;
                // A quote followed by another quote is part of the text, not its end.
                if (j + 1 < n && s[j + 1] == u'\'') {
                    doubled = true;
                    j += 2;
                    continue;
                }
                break;
            }
            if (inWhere && before == Before::Comparison) {
                QString value = sql.mid(i + 1, j - i - 1);
                // 'it''s' gives the value it's.
                if (doubled) value.replace(QStringLiteral("''"), QStringLiteral("'"));
                takeOut(i, j + 1, QVariant(std::move(value)));
            }
            i = j + 1;
            before = Before::Other;
            continue;
        }
        if (c == u'"' || c == u'`' || c == u'[') {
            // A quoted name, left as it stands.
            const char16_t close = c == u'[' ? u']' : c;
            qsizetype j = i + 1;
            while (j < n && s[j] != close) ++j;
            if (j >= n) return false;
            i = j + 1;
            before = Before::Other;
            continue;
        }
        if ((c == u'-' && i + 1 < n && s[i + 1] == u'-') ||
            (c == u'/' && i + 1 < n && s[i + 1] == u'*')) {
            return false;  // comments: left to the engine
        }
        if (c == u'?' || c == u':' || c == u'@' || c == u'$') {
            return false;  // markers of its own
        }
        if (IsWordStart(c)) {
            qsizetype j = i;
            while (j < n && IsWordChar(s[j])) ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            // inWhere is never cleared, so after the first WHERE a comparison in any later clause
            // qualifies as well.
            if (IsKeyword(word, "WHERE")) inWhere = true;
            before = IsKeyword(word, "LIKE") ? Before::Comparison : Before::Other;
            i = j;
            continue;
        }
        if (IsDigit(c)) {
            qsizetype j = i;
            while (j < n && IsDigit(s[j])) ++j;
            // Digits followed by a letter, digit, $ or point are not a whole number, so 12.5, 1e3
            // and 12abc stay in the text.
            const bool whole = j >= n || !(IsWordChar(s[j]) || s[j] == u'.');
            // A run of 19 or more digits stays in the text, so toLongLong never sees a value
            // beyond 64 bits.
            if (inWhere && before == Before::Comparison && whole && j - i <= kMaxDigits) {
                takeOut(i, j, QVariant(QStringView(sql).mid(i, j - i).toLongLong()));
            } else {
                // A number with a fraction or exponent, or one in another
                // place, stays as it stands.
                while (j < n && (IsWordChar(s[j]) || s[j] == u'.')) ++j;
            }
            i = j;
            before = Before::Other;
            continue;
        }
        // Only =, < and > set Comparison. In <=, >= and != the last character is =, so they
        // qualify too. A '-' or '(' resets the state, so -5 and IN (5) are left as they stand.
        before = (c == u'=' || c == u'<' || c == u'>') ? Before::Comparison : Before::Other;
        ++i;
    }
    // With nothing taken out, the caller runs the original text.
    if (values.isEmpty()) return false;
    text.append(QStringView(sql).mid(copied));
    out.text = std::move(text);
    out.values = std::move(values);
    return true;
}

}  // namespace db
