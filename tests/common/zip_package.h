#pragma once

// Hand-made zip packages for the tests: the cases a workbook writer cannot
// produce (inline strings, phonetic runs, the 1904 system, damaged parts).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace test {

using ZipMember = QPair<QString, QByteArray>;

// Writes a zip file holding the members in order (deflated).
void WriteZipPackage(const QString& path, const QList<ZipMember>& members);

// Reads one member of a zip file; empty when it is missing.
QByteArray ReadZipMember(const QString& path, const QString& name);

// Replaces (or adds) one member of an existing zip file.
void ReplaceZipMember(const QString& path, const QString& name, const QByteArray& data);

// A minimal .xlsx package: one worksheet "Лист1" whose sheetData holds
// `sheetData` (the text between <sheetData> and </sheetData>); optional
// shared strings (the <si> elements), styles (the inside of <styleSheet>) and
// workbookPr attributes (for example `date1904="1"`).
QList<ZipMember> MinimalXlsx(const QByteArray& sheetData, const QByteArray& sharedStrings = {},
                             const QByteArray& styles = {}, const QByteArray& workbookPr = {});

}  // namespace test
