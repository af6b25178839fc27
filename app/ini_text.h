#pragma once

// Changes one value of an INI file's text in place, so that everything else
// in the file (other sections, comments, values written by hand in a form
// the program would not write) stays byte for byte as it was.

#include <QByteArray>
#include <QString>

namespace settings {

// The text with the value `name` of `section` set to the already encoded
// line `line` ("NAME=value", no line end). The last line of that name in the
// section is replaced; a missing value is added after the section's last
// value, a missing section at the end. A UTF-8 byte order mark and the
// file's line ends (CR LF or LF) are kept.
QByteArray SetIniValue(const QByteArray& text, const QString& section, const QString& name,
                       const QByteArray& line);

}  // namespace settings
