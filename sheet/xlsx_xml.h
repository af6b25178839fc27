#pragma once

#include <QString>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/xlsx_package.h"

struct XML_ParserStruct;

namespace sheet {

// The namespaces the reader looks at, each in its transitional and strict
// spelling; anything else is Other.
enum class XmlNs : quint8 { Other, Spreadsheet, Relationship, PackageRelationship };

XmlNs NamespaceOf(std::string_view uri);

// An element name: its namespace and local name.
struct XmlName {
    XmlNs ns = XmlNs::Other;
    std::string_view local;
};

class XmlParser;

// The attributes of a start tag.
class XmlAttributes {
public:
    XmlAttributes(const char** list, const XmlParser& parser) : list_(list), parser_(parser) {}
    // An attribute without a prefix; null when absent.
    const char* value(std::string_view local) const;
    // A prefixed attribute in that namespace (r:id); null when absent.
    const char* value(std::string_view local, XmlNs ns) const;

private:
    const char** list_;
    const XmlParser& parser_;
};

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void startElement(const XmlName& name, const XmlAttributes& attributes) = 0;
    virtual void endElement(const XmlName& name) = 0;
    virtual void characters(const char* /*data*/, int /*length*/) {}
};

// An expat parser over one package part that resolves namespace prefixes
// itself (cheaper than expat's own expansion of every name). Any DOCTYPE is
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
    // From inside a handler: the offset in the part of the current event.
    qint64 byteIndex() const;

    // Splits a qualified name and resolves its prefix against the
    // declarations in scope.
    XmlName resolve(std::string_view qualified, bool isAttribute) const;

private:
    XmlName resolveElement(const char* qualified) const;
    Status finish(int status);
    [[noreturn]] void throwParseError();
    void start(const char* name, const char** attributes);
    void end(const char* name);

    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnCharacters(void* self, const char* data, int length);
    static void OnDoctype(void* self, const char*, const char*, const char*, int);

    struct Binding {
        std::string prefix;  // empty: the default namespace
        XmlNs ns;
        int depth;
    };

    XML_ParserStruct* parser_;
    XmlHandler& handler_;
    QString partName_;
    std::vector<Binding> bindings_;
    int depth_ = 0;
    std::exception_ptr pending_;
    bool doctype_ = false;
    bool last_ = false;
};

// Parses a whole part with the handler.
void ParsePart(const XlsxPackage& package, const QString& partName, XmlHandler& handler);

}  // namespace sheet
