#pragma once

#include <QString>
#include <exception>
#include <string_view>

#include "sheet/xlsx_package.h"

struct XML_ParserStruct;

namespace sheet {

// An element name split into namespace URI and local name.
struct XmlName {
    std::string_view ns;
    std::string_view local;
};

// The spreadsheet, relationship and package namespaces, in their
// transitional and strict spellings.
bool IsSpreadsheetNs(std::string_view ns);
bool IsRelationshipNs(std::string_view ns);
bool IsPackageRelationshipNs(std::string_view ns);

// Value of an attribute by local name (and namespace, for prefixed ones);
// null when absent.
const char* XmlAttribute(const char** attributes, std::string_view local);
const char* XmlAttribute(const char** attributes, std::string_view local,
                         bool (*inNamespace)(std::string_view));

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void startElement(const XmlName& name, const char** attributes) = 0;
    virtual void endElement(const XmlName& name) = 0;
    virtual void characters(const char* /*data*/, int /*length*/) {}
};

// A namespace-aware expat parser over one package part. Any DOCTYPE is
// refused (the package format forbids them; that also shuts out entity
// expansion). Exceptions thrown by the handler come out of parse().
class XmlParser {
public:
    XmlParser(XmlHandler& handler, QString partName);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    enum class Status { NeedMore, Suspended, Finished };

    // A buffer of `size` bytes to fill, then parse() the bytes filled.
    char* buffer(int size);
    Status parse(int length, bool last);
    // Continues after a handler called suspend().
    Status resume();
    // From inside a handler: pause after the current event.
    void suspend();

private:
    Status finish(int status);
    [[noreturn]] void throwParseError();

    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnCharacters(void* self, const char* data, int length);
    static void OnDoctype(void* self, const char*, const char*, const char*, int);

    XML_ParserStruct* parser_;
    XmlHandler& handler_;
    QString partName_;
    std::exception_ptr pending_;
    bool doctype_ = false;
    bool last_ = false;
};

// Parses a whole part with the handler.
void ParsePart(const XlsxPackage& package, const QString& partName, XmlHandler& handler);

}  // namespace sheet
