#pragma once

#include <QtGlobal>

namespace sheet {

// Limits against hostile packages. Inflated bytes are counted as they come,
// never taken from the zip headers.
struct XlsxLimits {
    // Bytes one part may inflate to. Parts are parsed as they inflate, so
    // this bounds the time spent, not memory.
    qint64 maxPartBytes = qint64(2) << 30;
};

}  // namespace sheet
