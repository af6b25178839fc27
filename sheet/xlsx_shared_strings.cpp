/*
 * Keeps the workbook's shared strings as one QString pool plus a list of start offsets, and fills
 * it by parsing the shared-string part. The handler gathers the raw bytes of an item's t runs,
 * including rich-text runs and excluding phonetic ones; when the si element closes, it decodes
 * them and appends the result. Both the per-item byte length and the table's string count and
 * character total are capped, and going over a cap throws SheetError.
 */
#include "sheet/xlsx_shared_strings.h"

#include <string>

#include "sheet/xlsx_text.h"
#include "sheet/xlsx_xml.h"
#include "support/error.h"

namespace sheet {

QString SharedStrings::at(qsizetype index) const {
    // starts_ always holds one more offset than there are strings: after adding "ab" and "c", the
    // pool is "abc" and the starts are {0, 2, 3}, so string 1 is mid(2, 1), giving "c". The index
    // is not checked here and must be below size().
    return pool_.mid(starts_[index], starts_[index + 1] - starts_[index]);
}

// Pushing the new end offset both ends this string and starts the next one. The character cap
// keeps offsets well within quint32.
void SharedStrings::append(const QString& text) {
    pool_.append(text);
    starts_.push_back(quint32(pool_.size()));
}

namespace {

class SharedStringsHandler : public XmlHandler {
public:
    explicit SharedStringsHandler(const QString& part) : part_(part) {}

    void startElement(const XmlName& name, const XmlAttributes&) override {
        if (name.ns != XmlNs::Spreadsheet) return;
        if (name.local == "si") {
            inItem_ = true;
            // text_ is cleared only at si, so the t runs of a rich-text item are appended one
            // after another into a single string.
            text_.clear();
        } else if (name.local == "rPh") {
            // A counter rather than a flag, so a t nested at any depth inside phonetic runs stays
            // out of the text.
            ++phonetic_;
        } else if (name.local == "t" && inItem_ && phonetic_ == 0) {
            inText_ = true;
        }
    }

    void endElement(const XmlName& name) override {
        if (name.ns != XmlNs::Spreadsheet) return;
        if (name.local == "t") {
            inText_ = false;
        } else if (name.local == "rPh") {
            --phonetic_;
        } else if (name.local == "si" && inItem_) {
            inItem_ = false;
            const QString text = DecodeXstring(text_);
            // Both caps are checked before anything is added, so the table never goes past them.
            if (strings.size() >= kMaxSharedStrings ||
                totalChars_ + text.size() > kMaxSharedStringChars) {
                throw SheetError(
                    QStringLiteral("Файл отвергнут: таблица строк «%1» превышает допустимый "
                                   "объём.")
                        .arg(part_));
            }
            totalChars_ += text.size();
            strings.append(text);
        }
    }

    void characters(const char* data, int length) override {
        if (!inText_) return;
        // The cap applies to the raw bytes of one item, taken across all its runs, before
        // decoding.
        if (text_.size() + std::size_t(length) > std::size_t(kMaxCellTextBytes)) {
            throw SheetError(
                QStringLiteral("Файл отвергнут: строка в части «%1» длиннее допустимого.")
                    .arg(part_));
        }
        text_.append(data, std::size_t(length));
    }

    SharedStrings strings;

private:
    QString part_;
    std::string text_;
    qsizetype totalChars_ = 0;
    int phonetic_ = 0;
    bool inItem_ = false;
    bool inText_ = false;
};

}  // namespace

SharedStrings ReadSharedStrings(const XlsxPackage& package, const QString& part) {
    SharedStringsHandler handler(part);
    ParsePart(package, part, handler);
    return std::move(handler.strings);
}

}  // namespace sheet
