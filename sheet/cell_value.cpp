#include "sheet/cell_value.h"

#include <QDate>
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
            return QString();  // not a code any version writes
    }
}

// Digits written by hand: QDate::toString parses its pattern on every call,
// and the importer reads dates by the million.
void AppendDigits(QString& text, int value, int width) {
    char16_t digits[8];
    for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = char16_t(u'0' + value % 10);
    text.append(QStringView(digits, width));
}

// H:mm:ss
void AppendTime(QString& text, qint64 secondsOfDay) {
    const int hours = int(secondsOfDay / 3600);
    AppendDigits(text, hours, hours < 10 ? 1 : 2);
    text.append(u':');
    AppendDigits(text, int(secondsOfDay / 60 % 60), 2);
    text.append(u':');
    AppendDigits(text, int(secondsOfDay % 60), 2);
}

QString TimeText(qint64 secondsOfDay) {
    QString text;
    AppendTime(text, secondsOfDay);
    return text;
}

// A date-formatted number as the OLE date conversion would print it; a serial
// outside the calendar (negative, past 9999) stays a number.
QString DateText(const CellValue& value) {
    const double stored = value.number;
    const double serial = value.date1904 ? stored + k1904Offset : stored;
    if (!(stored >= 0) || serial >= kLastSerial + 1) return GeneralNumberText(stored);
    // A time of day alone, unless it rounds up to a whole day. In the 1904
    // system a serial below 1 is a real day (01.01.1904), so the test is on
    // the 1900-based serial.
    if (serial < 1) {
        const qint64 seconds = std::llround(serial * kSecondsPerDay);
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
    QString text;
    text.reserve(19);
    AppendDigits(text, date.day(), 2);
    text.append(u'.');
    AppendDigits(text, date.month(), 2);
    text.append(u'.');
    AppendDigits(text, date.year(), 4);
    if (seconds != 0) {
        text.append(u' ');
        AppendTime(text, seconds);
    }
    return text;
}

}  // namespace

QString GeneralNumberText(double number) {
    if (number == 0) return QStringLiteral("0");  // -0 included
    // Whole numbers below 10^15 print as they are: the common case (codes,
    // passport and taxpayer numbers) without the general formatter.
    if (std::abs(number) < 1e15 && number == std::trunc(number)) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, qint64(number)).ptr;
        return QString::fromLatin1(digits, end - digits);
    }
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

QString CellErrorMessage(const CellValue& value, const QString& cell) {
    const QString name = value.text.isEmpty() ? ErrorNameFromCode(value.errorCode) : value.text;
    QString message = cell.isEmpty()
                          ? QStringLiteral("Ячейка содержит значение ошибки")
                          : QStringLiteral("Ячейка %1 содержит значение ошибки").arg(cell);
    if (!name.isEmpty()) message += u' ' + name;
    return message + u'.';
}

QString CellValueText(const CellValue& value) {
    switch (value.kind) {
        case CellValue::Kind::Empty:
        case CellValue::Kind::Uncalculated:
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
    throw CellValueError(CellErrorMessage(value));
}

QString CellShownText(const CellValue& value) {
    if (value.kind == CellValue::Kind::Number && !value.isDate && value.padded.isPadded()) {
        const QString shown = ZeroPaddedText(value.padded, value.number);
        if (!shown.isEmpty()) return shown;
    }
    return CellValueText(value);
}

}  // namespace sheet
