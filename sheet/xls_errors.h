#pragma once

#include <QString>

namespace sheet {

// The Russian messages of the .xls reader; each throws SheetError.

// The file's structure is broken; `detail` says where (for the operator and
// for whoever looks at the file).
[[noreturn]] void ThrowXlsDamaged(const QString& detail);

// The workbook is protected by a password (an encrypted .xls, or an
// encrypted .xlsx, which is a compound file too).
[[noreturn]] void ThrowXlsEncrypted();

// A compound file that holds no workbook (a Word document, for instance).
[[noreturn]] void ThrowNotSpreadsheet();

// Anything the reader does not handle (an old BIFF version, a code page).
[[noreturn]] void ThrowXlsUnsupported(const QString& what);

}  // namespace sheet
