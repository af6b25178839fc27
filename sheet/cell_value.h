#pragma once

#include <QString>

namespace sheet {

// One cell as a workbook stores it, before it becomes text.
struct CellValue {
    enum class Kind { Empty, Text, Number, Boolean, Error };
    Kind kind = Kind::Empty;
    QString text;          // Text
    double number = 0;     // Number (a date is a number with isDate set)
    bool boolean = false;  // Boolean
    bool isDate = false;   // the cell's number format is a date/time format
    bool date1904 = false; // the workbook counts serials from 1904
    quint8 errorCode = 0;  // Error: the BIFF error code (0x07 #DIV/0! ...)
    // An Error may carry its name in `text` instead ("#SPILL!" has no code).
};

// The text the importer sees for a value, with Russian regional settings:
// numbers in the general form with at most 15 significant digits and ","
// as decimal separator; dates dd.MM.yyyy, then " H:mm:ss" only when the time
// of day is not zero; booleans "True"/"False"; empty cells empty text.
// An error value has no text: throws CellValueError.
QString CellValueText(const CellValue& value);

// The message for a cell holding an error value, naming the value ("#N/A",
// "#DIV/0!" ...) and the cell ("B7") when given.
QString CellErrorMessage(const CellValue& value, const QString& cell = QString());

// Number in the general form (no date handling); exposed for tests.
QString GeneralNumberText(double number);

}  // namespace sheet
