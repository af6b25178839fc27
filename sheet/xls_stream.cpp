/*
 * Serves byte ranges of the workbook stream, clipped to its end, either from an array held whole
 * or through a window refilled from the file as needed.
 */
#include "sheet/xls_stream.h"

#include <algorithm>

namespace sheet::xls {

namespace {

// The part of [offset, offset + length) inside a stream of `size` bytes.
qsizetype Available(qint64 size, qint64 offset, qsizetype length) {
    // Size 100, offset 90, length 20 gives 10; an offset at or past the end gives 0.
    if (offset < 0 || offset >= size || length <= 0) return 0;
    return qsizetype(std::min<qint64>(length, size - offset));
}

}  // namespace

QByteArrayView StreamInMemory::bytes(qint64 offset, qsizetype length) {
    const qsizetype n = Available(data_.size(), offset, length);
    return n > 0 ? QByteArrayView(data_.constData() + offset, n) : QByteArrayView();
}

QByteArrayView StreamWindow::bytes(qint64 offset, qsizetype length) {
    const qsizetype n = Available(size_, offset, length);
    if (n == 0) return {};
    // The window is refilled only when the span is not wholly inside it; a refill starts at
    // offset, reads at least 256 KiB clipped at the stream end, and invalidates earlier views.
    if (offset < windowStart_ || offset + n > windowStart_ + window_.size()) {
        const qsizetype fill =
            qsizetype(std::min<qint64>(std::max(kWindowBytes, n), size_ - offset));
        window_.resize(fill);
        read_(offset, window_.data(), fill);
        windowStart_ = offset;
    }
    return QByteArrayView(window_.constData() + (offset - windowStart_), n);
}

}  // namespace sheet::xls
