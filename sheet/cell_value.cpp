#include "sheet/cell_value.h"

#include <QDate>
#include <QTime>
#include <charconv>
#include <cmath>
#include <string>

#include "support/error.h"

namespace sheet {

namespace {

constexpr int kSignificantDigits = 15;
constexpr QChar kDecimalSeparator = u',';

// Serial numbers of the 1900 date system: day 60 is the 29 February 1900
// that never was; from day 61 on the count agrees with the OLE calendar.
constexpr int kFirstCommonSerial = 61;
constexpr int kPhantomLeapDay = 60;
constexpr double kLastSerial = 2958465;  // 31.12.9999
constexpr double k1904Offset = 1462;     // serial of 01.01.1904 in the 1900 system
constexpr qint64 kSecondsPerDay = 86400;

// Digits of a number in plain notation when its exponent form is short
// enough: the OLE conversion writes 5.6789E-11 as 0,000000000056789 but
// keeps 5.6789E-12 (the digits would pass 15 decimal places).
std::string FixedFromExponent(const std::string& mantissa, int exponent) {
    std::string sign;
    std::string digits;
    for (char c : mantissa) {
        if (c == '-')
            sign = "-";
        else if (c != '.')
            digits += c;
    }
    return sign + "0." + std::string(-exponent - 1, '0') + digits;
}

QString ErrorNameFromCode(quint8 code) {
    switch (code) {
        case 0x00:
            return QStringLiteral("#NULL!");
        case 0x07:
            return QStringLiteral("#DIV/0!");
        case 0x0F:
            return QStringLiteral("#VALUE!");
        case 0x17:
            return QStringLiteral("#REF!");
        case 0x1D:
            return QStringLiteral("#NAME?");
        case 0x24:
            return QStringLiteral("#NUM!");
        case 0x2A:
            return QStringLiteral("#N/A");
        case 0x2B:
            return QStringLiteral("#GETTING_DATA");
        default:
            return QStringLiteral("(код %1)").arg(code);
    }
}

QString TimeText(qint64 secondsOfDay) {
    return QTime::fromMSecsSinceStartOfDay(int(secondsOfDay * 1000))
        .toString(QStringLiteral("H:mm:ss"));
}

// A date-formatted number as the OLE date conversion would print it; a serial
// outside the calendar (negative, past 9999) stays a number.
QString DateText(const CellValue& value) {
    const double stored = value.number;
    const double serial = value.date1904 ? stored + k1904Offset : stored;
    if (!(stored >= 0) || serial >= kLastSerial + 1) return GeneralNumberText(stored);
    if (stored < 1) {  // a time of day alone, unless it rounds up to a whole day
        const qint64 seconds = std::llround(stored * kSecondsPerDay);
        if (seconds < kSecondsPerDay) return TimeText(seconds);
    }

    const double wholeDays = std::floor(serial);
    qint64 days = qint64(wholeDays);
    qint64 seconds = std::llround((serial - wholeDays) * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) {  // rounded up to midnight
        ++days;
        seconds -= kSecondsPerDay;
    }
    QDate date;
    if (days >= kFirstCommonSerial)
        date = QDate(1899, 12, 30).addDays(days);
    else if (days == kPhantomLeapDay)
        date = QDate(1900, 2, 28);
    else
        date = QDate(1899, 12, 31).addDays(days);
    QString text = date.toString(QStringLiteral("dd.MM.yyyy"));
    if (seconds != 0) text += u' ' + TimeText(seconds);
    return text;
}

}  // namespace

QString GeneralNumberText(double number) {
    if (number == 0) return QStringLiteral("0");  // -0 included
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number,
                                      std::chars_format::general, kSignificantDigits);
    std::string text(buffer, result.ptr);

    const std::size_t e = text.find('e');
    if (e != std::string::npos) {
        const std::string mantissa = text.substr(0, e);
        int exponent = 0;
        const std::string exponentText = text.substr(e + 1);
        std::from_chars(exponentText.data() + (exponentText[0] == '+' ? 1 : 0),
                        exponentText.data() + exponentText.size(), exponent);
        const std::size_t point = mantissa.find('.');
        const int fractionDigits =
            point == std::string::npos ? 0 : int(mantissa.size() - point - 1);
        if (exponent < 0 && -exponent + std::max(fractionDigits - 1, 0) < kSignificantDigits) {
            text = FixedFromExponent(mantissa, exponent);
        } else {
            const int magnitude = std::abs(exponent);
            text = mantissa + (exponent < 0 ? "E-" : "E+") + (magnitude < 10 ? "0" : "") +
                   std::to_string(magnitude);
        }
    }
    QString out = QString::fromLatin1(text.data(), qsizetype(text.size()));
    out.replace(u'.', kDecimalSeparator);
    return out;
}

QString CellErrorName(const CellValue& value) {
    return value.text.isEmpty() ? ErrorNameFromCode(value.errorCode) : value.text;
}

QString CellValueText(const CellValue& value) {
    switch (value.kind) {
        case CellValue::Kind::Empty:
            return QString();
        case CellValue::Kind::Text:
            return value.text;
        case CellValue::Kind::Number:
            return value.isDate ? DateText(value) : GeneralNumberText(value.number);
        case CellValue::Kind::Boolean:
            return value.boolean ? QStringLiteral("True") : QStringLiteral("False");
        case CellValue::Kind::Error:
            break;
    }
    throw CellValueError(
        QStringLiteral("Ячейка содержит значение ошибки %1.").arg(CellErrorName(value)));
}

}  // namespace sheet
