#include "sheet/xlsx_xml.h"

#include <expat.h>

#include <cstring>

#include "support/error.h"

namespace sheet {

namespace {

constexpr char kNsSeparator = '\x1F';
constexpr int kChunkBytes = 1 << 16;

XmlName SplitName(const char* name) {
    const std::string_view full(name);
    const std::size_t separator = full.find(kNsSeparator);
    if (separator == std::string_view::npos) return {std::string_view(), full};
    return {full.substr(0, separator), full.substr(separator + 1)};
}

}  // namespace

bool IsSpreadsheetNs(std::string_view ns) {
    return ns == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           ns == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}

bool IsRelationshipNs(std::string_view ns) {
    return ns == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
           ns == "http://purl.oclc.org/ooxml/officeDocument/relationships";
}

bool IsPackageRelationshipNs(std::string_view ns) {
    return ns == "http://schemas.openxmlformats.org/package/2006/relationships";
}

const char* XmlAttribute(const char** attributes, std::string_view local) {
    for (const char** a = attributes; *a; a += 2) {
        if (std::strchr(a[0], kNsSeparator) == nullptr && local == a[0]) return a[1];
    }
    return nullptr;
}

const char* XmlAttribute(const char** attributes, std::string_view local,
                         bool (*inNamespace)(std::string_view)) {
    for (const char** a = attributes; *a; a += 2) {
        const XmlName name = SplitName(a[0]);
        if (name.local == local && inNamespace(name.ns)) return a[1];
    }
    return nullptr;
}

XmlParser::XmlParser(XmlHandler& handler, QString partName)
    : parser_(XML_ParserCreateNS(nullptr, kNsSeparator)),
      handler_(handler),
      partName_(std::move(partName)) {
    if (!parser_) throw SheetError(QStringLiteral("Недостаточно памяти для чтения книги."));
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnCharacters);
    XML_SetStartDoctypeDeclHandler(parser_, OnDoctype);
}

XmlParser::~XmlParser() {
    XML_ParserFree(parser_);
}

char* XmlParser::buffer(int size) {
    char* data = static_cast<char*>(XML_GetBuffer(parser_, size));
    if (!data) throw SheetError(QStringLiteral("Недостаточно памяти для чтения книги."));
    return data;
}

XmlParser::Status XmlParser::parse(int length, bool last) {
    last_ = last;
    return finish(XML_ParseBuffer(parser_, length, last ? XML_TRUE : XML_FALSE));
}

XmlParser::Status XmlParser::resume() {
    return finish(XML_ResumeParser(parser_));
}

void XmlParser::suspend() {
    XML_StopParser(parser_, XML_TRUE);
}

XmlParser::Status XmlParser::finish(int status) {
    if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
    if (doctype_) {
        throw SheetError(QStringLiteral("Файл отвергнут: часть «%1» содержит объявление DOCTYPE, "
                                        "недопустимое в книге .xlsx.")
                             .arg(partName_));
    }
    if (status == XML_STATUS_ERROR) throwParseError();
    if (status == XML_STATUS_SUSPENDED) return Status::Suspended;
    return last_ ? Status::Finished : Status::NeedMore;
}

void XmlParser::throwParseError() {
    throw SheetError(
        QStringLiteral("Файл повреждён: часть «%1» не читается как XML (строка %2: %3).")
            .arg(partName_)
            .arg(XML_GetCurrentLineNumber(parser_))
            .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser_)))));
}

// Handlers run inside expat's C code: an exception must not cross it, so it
// is kept and the parser stopped; finish() throws it again.
void XmlParser::OnStart(void* self, const char* name, const char** attributes) {
    auto* parser = static_cast<XmlParser*>(self);
    try {
        parser->handler_.startElement(SplitName(name), attributes);
    } catch (...) {
        parser->pending_ = std::current_exception();
        XML_StopParser(parser->parser_, XML_FALSE);
    }
}

void XmlParser::OnEnd(void* self, const char* name) {
    auto* parser = static_cast<XmlParser*>(self);
    try {
        parser->handler_.endElement(SplitName(name));
    } catch (...) {
        parser->pending_ = std::current_exception();
        XML_StopParser(parser->parser_, XML_FALSE);
    }
}

void XmlParser::OnCharacters(void* self, const char* data, int length) {
    auto* parser = static_cast<XmlParser*>(self);
    try {
        parser->handler_.characters(data, length);
    } catch (...) {
        parser->pending_ = std::current_exception();
        XML_StopParser(parser->parser_, XML_FALSE);
    }
}

void XmlParser::OnDoctype(void* self, const char*, const char*, const char*, int) {
    auto* parser = static_cast<XmlParser*>(self);
    parser->doctype_ = true;
    XML_StopParser(parser->parser_, XML_FALSE);
}

void ParsePart(const XlsxPackage& package, const QString& partName, XmlHandler& handler) {
    const auto stream = package.open(partName);
    XmlParser parser(handler, stream->partName());
    for (;;) {
        char* buffer = parser.buffer(kChunkBytes);
        const qint64 got = stream->read(buffer, kChunkBytes);
        XmlParser::Status status = parser.parse(int(got), got == 0);
        while (status == XmlParser::Status::Suspended) status = parser.resume();
        if (status == XmlParser::Status::Finished) return;
    }
}

}  // namespace sheet
