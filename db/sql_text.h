#pragma once

#include <QString>
#include <QStringList>

namespace db {

// The table a "SELECT ... FROM <table> ..." row set reads: the name after
// the first word FROM followed by blanks; empty when there is none.
QString TableOfStatement(const QString& sql);

// Named markers (:name) become positional '?' so that every driver binds the
// same way; quoted text and the "::" cast are left alone.
struct PositionalStatement {
    QString text;
    QStringList names;
};
PositionalStatement NamedToPositional(const QString& sql);

// "SELECT * FROM <table>" with nothing after it: the row sets opened to add
// rows to. Their rows are read only when asked for, so that adding a row
// never reads the whole table.
bool IsWholeTableSelect(const QString& sql);

}  // namespace db
