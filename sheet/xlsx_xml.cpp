/*
 * Runs expat over a package part and passes each element to an XmlHandler, with the element's
 * namespace resolved from the parser's own table of prefix bindings. start() and end() keep a
 * depth count and a stack of xmlns bindings, each tagged with the depth that declared it, so
 * lookups search from the innermost scope outward. Handler exceptions, a DOCTYPE and expat errors
 * all stop the parser and come out of finish(), which every parse() and resume() goes through.
 * ParsePart feeds a whole part in fixed-size chunks. A streaming reader can instead call parse()
 * itself and suspend from a handler.
 */
#include "sheet/xlsx_xml.h"

#include <expat.h>

#include <cstring>

#include "support/error.h"

namespace sheet {

namespace {

constexpr int kChunkBytes = 1 << 16;
// Nesting beyond this is no workbook; it only costs the parser stack.
constexpr int kMaxDepth = 256;

// Whether a C string equals the text, without measuring the string first.
bool Equals(const char* text, std::string_view wanted) {
    // strncmp stops at the terminator of text, so a shorter name is never read past its end. The
    // test of text[size] then rejects a longer name that only begins with the wanted one, such as
    // "refs" against "ref".
    return std::strncmp(text, wanted.data(), wanted.size()) == 0 && text[wanted.size()] == '\0';
}

}  // namespace

// Each known namespace is matched by both of its URIs; any other URI maps to Other.
XmlNs NamespaceOf(std::string_view uri) {
    if (uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
        uri == "http://purl.oclc.org/ooxml/spreadsheetml/main")
        return XmlNs::Spreadsheet;
    if (uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
        uri == "http://purl.oclc.org/ooxml/officeDocument/relationships")
        return XmlNs::Relationship;
    if (uri == "http://schemas.openxmlformats.org/package/2006/relationships")
        return XmlNs::PackageRelationship;
    return XmlNs::Other;
}

const char* XmlAttributes::value(std::string_view local) const {
    // The list is expat's null-terminated array of name and value pairs. The whole qualified name
    // is compared, so a prefixed attribute such as r:id never matches here.
    for (const char** a = list_; *a; a += 2) {
        if (Equals(a[0], local)) return a[1];
    }
    return nullptr;
}

const char* XmlAttributes::value(std::string_view local, XmlNs ns) const {
    for (const char** a = list_; *a; a += 2) {
        // Each name is resolved through the bindings in scope at this start tag, so any prefix the
        // part declares for the namespace is accepted.
        const XmlName name = parser_.resolve(a[0], true);
        if (name.local == local && name.ns == ns) return a[1];
    }
    return nullptr;
}

XmlName XmlParser::resolveElement(const char* qualified) const {
    // Measures the name and looks for a prefix in one pass: every element
    // of a sheet's cells comes here twice.
    const char* end = qualified;
    while (*end && *end != ':') ++end;
    // A prefixed name takes the general path. Only unprefixed names, the common case, use the
    // single-pass path below, which takes the innermost default namespace.
    if (*end == ':') return resolve(qualified, false);
    const std::string_view local(qualified, std::size_t(end - qualified));
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        if (it->prefix.empty()) return {it->ns, local};
    }
    return {XmlNs::Other, local};
}

XmlName XmlParser::resolve(std::string_view qualified, bool isAttribute) const {
    const std::size_t colon = qualified.find(':');
    std::string_view prefix;
    std::string_view local = qualified;
    if (colon != std::string_view::npos) {
        prefix = qualified.substr(0, colon);
        local = qualified.substr(colon + 1);
    } else if (isAttribute) {
        return {XmlNs::Other, local};  // unprefixed attributes are in no namespace
    }
    // Searching from the back finds the innermost declaration of the prefix; an undeclared prefix
    // yields Other.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        if (it->prefix == prefix) return {it->ns, local};
    }
    return {XmlNs::Other, local};
}

// The parser is created without expat's namespace processing, so names arrive as written, prefix
// and all. Registering this object as user data lets the static callbacks reach it.
XmlParser::XmlParser(XmlHandler& handler, QString partName)
    : parser_(XML_ParserCreate(nullptr)), handler_(handler), partName_(std::move(partName)) {
    if (!parser_) throw SheetError(QStringLiteral("Недостаточно памяти для чтения книги."));
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnCharacters);
    XML_SetStartDoctypeDeclHandler(parser_, OnDoctype);
}

XmlParser::~XmlParser() {
    XML_ParserFree(parser_);
}

// Expat owns this buffer; the next parse() call parses however many bytes were written into it.
char* XmlParser::buffer(int size) {
    char* data = static_cast<char*>(XML_GetBuffer(parser_, size));
    if (!data) throw SheetError(QStringLiteral("Недостаточно памяти для чтения книги."));
    return data;
}

XmlParser::Status XmlParser::parse(int length, bool last) {
    // Kept so that finish() can tell NeedMore from Finished after a successful step.
    last_ = last;
    return finish(XML_ParseBuffer(parser_, length, last ? XML_TRUE : XML_FALSE));
}

XmlParser::Status XmlParser::resume() {
    return finish(XML_ResumeParser(parser_));
}

void XmlParser::suspend() {
    // XML_TRUE makes the stop resumable: parse() or resume() then returns Suspended, and resume()
    // continues from the next event.
    XML_StopParser(parser_, XML_TRUE);
}

qint64 XmlParser::byteIndex() const {
    return qint64(XML_GetCurrentByteIndex(parser_));
}

XmlParser::Status XmlParser::finish(int status) {
    // These are checked before the status. A handler exception or a DOCTYPE stops expat with an
    // error status, so testing the status first would report a plain XML error instead.
    // std::exchange clears the pointer so the exception is thrown only once.
    if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
    if (doctype_) {
        throw SheetError(QStringLiteral("Файл отвергнут: часть «%1» содержит объявление DOCTYPE, "
                                        "недопустимое в книге .xlsx.")
                             .arg(partName_));
    }
    if (status == XML_STATUS_ERROR) throwParseError();
    if (status == XML_STATUS_SUSPENDED) return Status::Suspended;
    // A successful step on the last buffer ends the part; otherwise the caller must supply more
    // bytes.
    return last_ ? Status::Finished : Status::NeedMore;
}

void XmlParser::throwParseError() {
    throw SheetError(
        QStringLiteral("Файл повреждён: часть «%1» не читается как XML (строка %2: %3).")
            .arg(partName_)
            .arg(XML_GetCurrentLineNumber(parser_))
            .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser_)))));
}

void XmlParser::start(const char* name, const char** attributes) {
    // The depth is raised before bindings are recorded, so each binding carries the depth of the
    // element that declares it.
    if (++depth_ > kMaxDepth) {
        throw SheetError(
            QStringLiteral("Файл отвергнут: в части «%1» слишком глубокая вложенность.")
                .arg(partName_));
    }
    // Namespace declarations are rare (mostly on the root), so a quick test
    // of the first letter keeps this cheap.
    for (const char** a = attributes; *a; a += 2) {
        // Only "xmlns" itself (the default namespace) and "xmlns:prefix" declare bindings. Other
        // names beginning with these letters are ordinary attributes.
        if (a[0][0] != 'x' || std::strncmp(a[0], "xmlns", 5) != 0) continue;
        if (a[0][5] == '\0')
            bindings_.push_back({std::string(), NamespaceOf(a[1]), depth_});
        else if (a[0][5] == ':')
            bindings_.push_back({std::string(a[0] + 6), NamespaceOf(a[1]), depth_});
    }
    // The name is resolved after the element's own declarations are pushed, because a tag may
    // declare the prefix it uses.
    handler_.startElement(resolveElement(name), XmlAttributes(attributes, *this));
}

void XmlParser::end(const char* name) {
    // The name is resolved before the pop, since the end tag lies in the scope its start tag
    // opened. The depth is lowered after the pop, so that loop removes only this element's
    // bindings.
    const XmlName resolved = resolveElement(name);
    while (!bindings_.empty() && bindings_.back().depth == depth_) bindings_.pop_back();
    --depth_;
    handler_.endElement(resolved);
}

// Handlers run inside expat's C code: an exception must not cross it, so it
// is kept and the parser stopped; finish() throws it again.
void XmlParser::OnStart(void* self, const char* name, const char** attributes) {
    auto* parser = static_cast<XmlParser*>(self);
    try {
        parser->start(name, attributes);
    } catch (...) {
        parser->pending_ = std::current_exception();
        // XML_FALSE makes the stop final, so expat returns an error status and finish() replaces
        // it with the kept exception.
        XML_StopParser(parser->parser_, XML_FALSE);
    }
}

void XmlParser::OnEnd(void* self, const char* name) {
    auto* parser = static_cast<XmlParser*>(self);
    try {
        parser->end(name);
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
    // The callback cannot throw through expat, so it records the DOCTYPE and halts for good;
    // nothing after the declaration is parsed.
    parser->doctype_ = true;
    XML_StopParser(parser->parser_, XML_FALSE);
}

void ParsePart(const XlsxPackage& package, const QString& partName, XmlHandler& handler) {
    const auto stream = package.open(partName);
    XmlParser parser(handler, stream->partName());
    for (;;) {
        char* buffer = parser.buffer(kChunkBytes);
        const qint64 got = stream->read(buffer, kChunkBytes);
        // A read of zero bytes is taken as the end of the part and sent as the last, empty buffer.
        // Expat then reports Finished or an error.
        XmlParser::Status status = parser.parse(int(got), got == 0);
        while (status == XmlParser::Status::Suspended) status = parser.resume();
        // NeedMore loops back to read the next chunk. A suspension by a handler is simply resumed
        // above, since the whole part is wanted.
        if (status == XmlParser::Status::Finished) return;
    }
}

}  // namespace sheet
