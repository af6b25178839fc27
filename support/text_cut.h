#pragma once

#include <QString>

// The first maxLength UTF-16 code units of the text, never leaving half of a
// surrogate pair: a pair that would be split is cut before. A negative
// maxLength means no limit.
QString CutText(const QString& text, int maxLength);
