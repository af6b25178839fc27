#pragma once

// How values read from the settings store are taken: the registry gives
// numbers or strings, the INI file strings.

#include <QString>
#include <QVariant>

namespace settings {

// A 32-bit number value, or a string holding a decimal integer; anything
// else (missing, other text, out of range) gives the default.
int IntegerValue(const QVariant& value, int defaultValue);
// An integer read with default 0 or 1; any value other than 0 is true.
bool BooleanValue(const QVariant& value, bool defaultValue);
// A string value; a missing one gives the default.
QString TextValue(const QVariant& value, const QString& defaultValue);

}  // namespace settings
