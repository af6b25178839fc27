#pragma once

// Literal values compared in a WHERE clause, turned into bound values. The
// program splices keys and names into its lookup statements; with the
// literals taken out, every row's lookup has the same text and its prepared
// form is reused. A literal and a bound value of the same type compare alike
// in SQLite (neither has an affinity or a collation of its own), so the
// statement means the same.

#include <QString>
#include <QVariantList>

namespace db {

struct BoundLiterals {
    QString text;         // the statement with '?' for each value taken out
    QVariantList values;  // text as QString, whole numbers as qlonglong
};

// Takes out the quoted texts and whole numbers that directly follow a
// comparison operator or LIKE after the first WHERE of a SELECT, UPDATE or
// DELETE statement. Nothing is taken out (false) from other statements, from
// texts with comments or parameter markers of their own, or when no literal
// qualifies.
bool BindLiterals(const QString& sql, BoundLiterals& out);

}  // namespace db
