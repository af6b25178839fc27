/*
 * Decides whether a number format shows a date or a time, and pulls leading-zero padding out of a
 * format code. IsDateFormat prefers the workbook's own code and falls back on the built-in id
 * table. IsDateFormatCode scans only the first section, skipping quoted text, escapes and bracket
 * tags, with two helpers recognising elapsed blocks and AM/PM markers. ParseZeroPaddedFormat turns
 * a code into a pattern with a U+0000 marker per digit place, and ZeroPaddedText fills those
 * markers with the number's digits.
 */
#include "sheet/number_format.h"

#include <cmath>

namespace sheet {

namespace {

// True only for a non-empty run of one letter, h, m or s, in either case: "hh" and "MM" pass,
// while "hm" and a colour tag like "Red" fail.
bool IsElapsedBlock(const QString& inner) {
    // [h], [hh], [mm], [ss]... : one letter repeated.
    if (inner.isEmpty()) {
        return false;
    }
    const QChar first = inner.front().toLower();
    if (first != u'h' && first != u'm' && first != u's') {
        return false;
    }
    for (QChar c : inner) {
        if (c.toLower() != first) {
            return false;
        }
    }
    return true;
}

// Compares `what` with the text at `at`, ignoring case; mid() gives a shorter slice near the end
// of the text, so a short tail never matches.
bool StartsWithNoCase(const QString& text, qsizetype at, QStringView what) {
    return QStringView(text).mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool IsBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58) || (id >= 71 && id <= 81);
}

bool IsDateFormatCode(const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.compare(u"General", Qt::CaseInsensitive) == 0 || trimmed == u"@") {
        return false;
    }
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code.at(i);
        switch (c.unicode()) {
            case u';':
                return false;  // only the first section (positive numbers) counts
            // Quoted text is literal, so its letters never count; an unclosed quote makes the
            // whole code not a date.
            case u'"': {
                const qsizetype close = code.indexOf(u'"', i + 1);
                if (close < 0) {
                    return false;
                }
                i = close;
                continue;
            }
            case u'\\':
            case u'_':
            case u'*':
                ++i;  // the next character is literal, a width or a fill
                continue;
            case u'[': {
                const qsizetype close = code.indexOf(u']', i + 1);
                if (close < 0) {
                    return false;
                }
                // "[h]:mm" returns true here; any other bracket content is skipped whole.
                if (IsElapsedBlock(code.mid(i + 1, close - i - 1))) {
                    return true;
                }
                i = close;  // colour, condition, locale or currency tag
                continue;
            }
            default:
                break;
        }
        switch (c.toLower().unicode()) {
            case u'd':
            case u'm':
            case u'y':
            case u'h':
            case u's':
                return true;
            case u'a':
                // A lone "a" is not a token; only the AM/PM or A/P markers make the code a time.
                if (StartsWithNoCase(code, i, u"AM/PM") || StartsWithNoCase(code, i, u"A/P")) {
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return false;
}

bool IsDateFormat(int id, const QString& code) {
    if (!code.isEmpty()) {
        return IsDateFormatCode(code);
    }
    return IsBuiltInDateFormat(id);
}

ZeroPaddedFormat ParseZeroPaddedFormat(const QString& code) {
    ZeroPaddedFormat format;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code.at(i);
        if (c == u';') break;  // only the first section (positive numbers) counts
        // Each "0" adds one digit place and one marker: "000-000" gives width 6 and a pattern of
        // three markers, "-", three markers.
        if (c == u'0') {
            ++format.width;
            format.pattern += QChar(0);
        } else if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0) return {};
            format.pattern += code.mid(i + 1, close - i - 1);
            i = close;
        } else if (c == u'\\' && i + 1 < n) {
            format.pattern += code.at(++i);
        } else if (c == u' ' || c == u'-' || c == u'№' || c == u'/') {
            format.pattern += c;
        } else {
            return {};  // "#", a decimal point, a colour, a date token ...
        }
    }
    if (format.width < 2) return {};
    return format;
}

QString ZeroPaddedText(const ZeroPaddedFormat& format, double number) {
    // Rejects NaN (the >= test is false for it), negatives, fractions and values at or above 1e15,
    // since padding would misstate them.
    if (!format.isPadded() || !(number >= 0) || number >= 1e15 || number != std::trunc(number))
        return QString();
    QString digits = QString::number(qint64(number));
    if (digits.size() < format.width) digits.prepend(QString(format.width - digits.size(), u'0'));
    // Digits beyond the places go to the first place, as spreadsheets show them.
    qsizetype next = 0;
    qsizetype extra = digits.size() - format.width;
    QString text;
    text.reserve(format.pattern.size() + extra);
    for (const QChar c : format.pattern) {
        if (c != QChar(0)) {
            text += c;
            continue;
        }
        // The first place takes any overflow digits and every other place takes one. With
        // "000-000", 12345 pads to "012345" and shows "012-345"; 1234567 has extra 1, so the first
        // place takes "12" and the text is "1234-567".
        text += QStringView(digits).mid(next, extra + 1);
        next += extra + 1;
        extra = 0;
    }
    return text;
}

}  // namespace sheet
