#pragma once

#include <QString>

#include "sheet/number_format.h"

namespace sheet {

// One cell as a workbook stores it, before it becomes text.
struct CellValue {
    // Uncalculated: a formula whose result the file does not hold (a writer
    // that leaves the calculation to the spreadsheet program): its text is
    // empty, and it must not pass for a value.
    enum class Kind { Empty, Text, Number, Boolean, Error, Uncalculated };
    Kind kind = Kind::Empty;
    QString text;           // Text
    double number = 0;      // Number (a date is a number with isDate set)
    bool boolean = false;   // Boolean
    bool isDate = false;    // the cell's number format is a date/time format
    bool date1904 = false;  // the workbook counts serials from 1904
    quint8 errorCode = 0;   // Error: the BIFF error code (0x07 #DIV/0! ...)
    // An Error may carry its name in `text` instead ("#SPILL!" has no code).
    ZeroPaddedFormat padded;  // Number: the format pads it with leading zeros
};

// The text the importer sees for a value, with Russian regional settings:
// numbers in the general form with at most 15 significant digits and ","
// as decimal separator; dates dd.MM.yyyy, then " H:mm:ss" only when the time
// of day is not zero; booleans "True"/"False"; empty cells empty text.
// An error value has no text: throws CellValueError.
QString CellValueText(const CellValue& value);

// The text a number shows under a zero-padding format ("012345"); otherwise
// the same as CellValueText. For the columns read as text, where the shown
// digits are the value (passport and taxpayer numbers).
QString CellShownText(const CellValue& value);

// The message for a cell holding an error value, naming the value ("#N/A",
// "#DIV/0!" ...) and the cell ("B7") when given.
QString CellErrorMessage(const CellValue& value, const QString& cell = QString());

// Number in the general form (no date handling); exposed for tests.
QString GeneralNumberText(double number);

}  // namespace sheet
