/*
 * Converts values between QVariant and the forms each database engine binds and reads. ToBindValue
 * prepares outgoing values. NULL-like values become an invalid QVariant and a null string becomes
 * empty text. Dates, times and truth values stay typed for PostgreSQL, ODBC and Access; for other
 * engines they become ISO text or 0/1. The reading helpers turn read values into integers, truth
 * values and text, and throw DbError on values they cannot interpret.
 */
#include "db/value_conversion.h"

#include <QDateTime>
#include <limits>

#include "support/error.h"

namespace db {

namespace {

// SQLite stores dates as ISO text and truth as 0 or 1; PostgreSQL and every
// ODBC driver take typed values (SQL_TYPE_DATE, SQL_BIT), which the date and
// yes/no columns of Access need.
bool BindsTypedValues(Engine engine) {
    return engine == Engine::PostgreSQL || engine == Engine::Odbc || engine == Engine::Access;
}

}  // namespace

bool IsNullValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    // A variant that holds a date or time whose content is not valid, such as a default QDate,
    // counts as NULL, even though the variant itself is valid.
    switch (v.typeId()) {
        case QMetaType::QDate:
            return !v.toDate().isValid();
        case QMetaType::QDateTime:
            return !v.toDateTime().isValid();
        default:
            return false;
    }
}

QString IsoDate(const QDate& date) {
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // Four digits cannot hold years outside 0..9999, so those are left to Qt. For the rest each
    // digit is written directly; year 987 with month 3 gives "0987-03-…".
    if (year < 0 || year > 9999) return date.toString(Qt::ISODate);
    const char16_t text[10] = {char16_t(u'0' + year / 1000),
                               char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10),
                               char16_t(u'0' + year % 10),
                               u'-',
                               char16_t(u'0' + month / 10),
                               char16_t(u'0' + month % 10),
                               u'-',
                               char16_t(u'0' + day / 10),
                               char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QVariant ToBindValue(const QVariant& v, Engine engine) {
    if (IsNullValue(v)) return QVariant();
    switch (v.typeId()) {
        case QMetaType::QString:
            // A null QString can get past IsNullValue. It is bound as empty text so it does not
            // reach the database as NULL.
            if (static_cast<const QString*>(v.constData())->isNull()) {
                return QVariant(QStringLiteral(""));
            }
            return v;
        case QMetaType::QDate:
            if (BindsTypedValues(engine)) return v;
            return QVariant(IsoDate(v.toDate()));
        case QMetaType::QDateTime:
            if (BindsTypedValues(engine)) return v;
            return QVariant(v.toDateTime().toString(Qt::ISODate));
        case QMetaType::Bool:
            // SQL_BIT over ODBC: a yes/no column of Access, a boolean one of
            // PostgreSQL.
            if (BindsTypedValues(engine)) return v;
            // Engines without typed truth values get 1 or 0.
            return QVariant(v.toBool() ? 1 : 0);
        default:
            // Integers, doubles and other types pass unchanged. Because dates have already become
            // text here, a second application changes nothing.
            return v;
    }
}

QVariant FromReadValue(const QVariant& v) {
    if (IsNullValue(v)) return QVariant();
    return v;
}

int ToInteger(const QVariant& v, const QString& column) {
    // An invalid variant (NULL) reads as 0.
    if (!v.isValid()) return 0;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // A value that converts but lies outside int range, such as 3000000000, skips the double
    // branch and throws.
    if (ok && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
        return int(n);
    }
    // Only if the integer conversion fails is a whole-valued double tried: the text "12.0" fails
    // toLongLong, reads as 12.0 and gives 12, while "12.5" throws.
    if (!ok) {
        const double d = v.toDouble(&ok);
        if (ok && d == double(qlonglong(d)) && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max()) {
            return int(d);
        }
    }
    throw DbError(QStringLiteral("Значение поля «%1» не является целым числом: %2")
                      .arg(column, v.toString()));
}

bool ToBool(const QVariant& v, const QString& column) {
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        // Words are matched after trimming and lowering case, so " Yes " is true; blank text is
        // false.
        const QString s = v.toString().trimmed().toLower();
        if (s == u"true" || s == u"yes") return true;
        if (s == u"false" || s == u"no" || s.isEmpty()) return false;
    }
    // Other text and numbers are read as a number, nonzero meaning true: "2" gives true and "0"
    // false. Anything else throws.
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok) return d != 0;
    throw DbError(
        QStringLiteral("Значение поля «%1» не является логическим: %2").arg(column, v.toString()));
}

QString ToText(const QVariant& v) {
    // NULL reads as empty text; dates and times are written in ISO form.
    if (!v.isValid()) return QStringLiteral("");
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString(Qt::ISODate);
        case QMetaType::QDateTime:
            return v.toDateTime().toString(Qt::ISODate);
        default:
            return v.toString();
    }
}

}  // namespace db
