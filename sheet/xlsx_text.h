#pragma once

#include <QString>
#include <string_view>

namespace sheet {

// Worksheet bounds of the .xlsx format.
inline constexpr int kXlsxMaxRow = 1048576;
inline constexpr int kXlsxMaxColumn = 16384;

// Text of a string value: UTF-8 with the _xHHHH_ escapes of the format
// decoded ("_x000D_" is a carriage return, "_x005F_" a literal underscore).
QString DecodeXstring(std::string_view utf8);

// An "A1"-style reference: letters give the column, digits (if any) the row.
// Returns false when it is malformed or out of the worksheet's bounds; a
// missing row part leaves `row` 0.
bool ParseCellReference(std::string_view reference, int& row, int& column);

// "A1"-style reference of a 1-based cell, for messages.
QString CellReference(int row, int column);

}  // namespace sheet
