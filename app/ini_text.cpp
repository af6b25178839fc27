/*
 * Rewrites one INI value in a byte buffer without touching the rest. The text is split into lines
 * that keep their own line ends, scanned once for the wanted section and value, patched or
 * extended by a single line, and joined back. Section and value names are compared as raw bytes,
 * so they match only in the same case. A leading byte order mark is set aside before splitting and
 * put back in front of the result.
 */
#include "app/ini_text.h"

#include <QList>

namespace settings {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

struct Line {
    QByteArray content;  // without its end
    QByteArray end;      // "\n", "\r\n" or nothing on the last line
};

// Empty text gives no lines; a last line without a newline gets an empty end, so "a\nb" yields
// {"a","\n"} and {"b",""}.
QList<Line> SplitLines(const QByteArray& text) {
    QList<Line> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newline = text.indexOf('\n', start);
        if (newline < 0) {
            lines.append({text.mid(start), QByteArray()});
            break;
        }
        qsizetype contentEnd = newline;
        // Only a CR inside this line counts; without contentEnd > start an empty line would look
        // back at the previous line's bytes.
        if (contentEnd > start && text[contentEnd - 1] == '\r') --contentEnd;
        lines.append(
            {text.mid(start, contentEnd - start), text.mid(contentEnd, newline + 1 - contentEnd)});
        start = newline + 1;
    }
    return lines;
}

bool IsComment(const QByteArray& trimmed) {
    return trimmed.startsWith(';') || trimmed.startsWith('#');
}

// The section a header line opens, or a null text for any other line.
QByteArray SectionOf(const QByteArray& content) {
    const QByteArray trimmed = content.trimmed();
    if (!trimmed.startsWith('[')) return QByteArray();
    const qsizetype close = trimmed.indexOf(']');
    // A line such as "[x" with no closing bracket opens no section.
    if (close < 0) return QByteArray();
    return trimmed.mid(1, close - 1).trimmed();
}

// The name of a value line, or a null text.
QByteArray NameOf(const QByteArray& content) {
    const QByteArray trimmed = content.trimmed();
    if (trimmed.isEmpty() || IsComment(trimmed)) return QByteArray();
    const qsizetype equals = trimmed.indexOf('=');
    // A line that starts with '=' has no name and is skipped.
    if (equals <= 0) return QByteArray();
    return trimmed.left(equals).trimmed();
}

}  // namespace

QByteArray SetIniValue(const QByteArray& text, const QString& section, const QString& name,
                       const QByteArray& line) {
    const bool bom = text.startsWith(kBom);
    const QList<Line> lines = SplitLines(bom ? text.mid(3) : text);
    // One line end serves the whole file: any CR LF anywhere makes every added line end in CR LF.
    const QByteArray eol =
        text.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    const QByteArray wantedSection = section.toUtf8();
    const QByteArray wantedName = name.toUtf8();

    qsizetype valueLine = -1;   // the last line of that name in the section
    qsizetype lastInside = -1;  // the section's header or its last value
    QByteArray current;
    // A section that appears again further down continues the search, so valueLine ends as the
    // last match across all its copies.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray opened = SectionOf(lines[i].content);
        if (!opened.isNull()) {
            current = opened;
            if (current == wantedSection) lastInside = i;
            continue;
        }
        if (current != wantedSection) continue;
        const QByteArray valueName = NameOf(lines[i].content);
        if (valueName.isNull()) continue;
        // Comments and blank lines never move lastInside, so an added value lands after the
        // section's last value, ahead of any trailing comments.
        lastInside = i;
        if (valueName == wantedName) valueLine = i;
    }

    QList<Line> out = lines;
    if (valueLine >= 0) {
        out[valueLine].content = line;
    } else if (lastInside >= 0) {
        // Example: "[A]\r\nX=1" with line "Y=2" gives "[A]\r\nX=1\r\nY=2\r\n"; the old last line
        // first gains an end so the new one does not join it.
        if (out[lastInside].end.isEmpty()) out[lastInside].end = eol;
        out.insert(lastInside + 1, {line, eol});
    } else {
        if (!out.isEmpty() && out.last().end.isEmpty()) out.last().end = eol;
        out.append({'[' + wantedSection + ']', eol});
        out.append({line, eol});
    }

    QByteArray result = bom ? QByteArray(kBom) : QByteArray();
    for (const Line& l : out) result += l.content + l.end;
    return result;
}

}  // namespace settings
