#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace sheet::xls {

// The workbook stream of an .xls file, read where asked: held whole (a
// workbook in memory, a small stream) or read from the file a window at a
// time, so a large sheet is never held in memory.
class StreamSource {
public:
    virtual ~StreamSource() = default;
    virtual qint64 size() const = 0;
    // The bytes from `offset` on, `length` of them or fewer at the end of
    // the stream. The view holds until the next call.
    virtual QByteArrayView bytes(qint64 offset, qsizetype length) = 0;
};

// A stream held whole; its views hold as long as it lives.
class StreamInMemory : public StreamSource {
public:
    explicit StreamInMemory(QByteArray data) : data_(std::move(data)) {}
    qint64 size() const override { return data_.size(); }
    QByteArrayView bytes(qint64 offset, qsizetype length) override;

private:
    QByteArray data_;
};

// A stream read through `read` (which copies the bytes at a stream offset)
// into a window that moves as the reading goes.
class StreamWindow : public StreamSource {
public:
    using ReadAt = std::function<void(qint64 offset, char* dest, qsizetype size)>;
    StreamWindow(qint64 size, ReadAt read) : size_(size), read_(std::move(read)) {}
    qint64 size() const override { return size_; }
    QByteArrayView bytes(qint64 offset, qsizetype length) override;

private:
    static constexpr qsizetype kWindowBytes = 256 * 1024;
    qint64 size_;
    ReadAt read_;
    QByteArray window_;
    qint64 windowStart_ = 0;
};

}  // namespace sheet::xls
