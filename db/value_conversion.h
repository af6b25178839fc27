#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include "db/connection.h"

namespace db {

// NULL, and the dates and times that are not valid ones.
bool IsNullValue(const QVariant& v);

// YYYY-MM-DD, as Qt::ISODate writes it, without its general machinery: an
// imported row stores a dozen dates.
QString IsoDate(const QDate& date);

// The value as the engine binds it: integers stay integers, text stays text
// (a null QString is empty text, not NULL), a date is a date without time.
// Applying it twice changes nothing.
QVariant ToBindValue(const QVariant& v, Engine engine);

// A read value as the callers see it: NULL is an invalid QVariant.
QVariant FromReadValue(const QVariant& v);

// A read value as the reading calls give it; NULL reads as 0, false, empty
// text. A value that is no integer (or truth) throws DbError naming column.
int ToInteger(const QVariant& v, const QString& column);
bool ToBool(const QVariant& v, const QString& column);
QString ToText(const QVariant& v);

}  // namespace db
