/*
 * Reads three kinds of small workbook-package parts into plain values: a part's relationship list,
 * the workbook part's sheet list and settings, and the per-cell-format date and zero-padding flags
 * from the styles part. Each public reader builds one handler, hands it to ParsePart, which pushes
 * element start and end events into it, and then takes the result the handler has built up.
 * Handlers keep only what they need from the event stream: an element depth for the workbook, an
 * inside-cellXfs flag for styles. Each handler caps the number of entries it collects and throws
 * SheetError once a part goes past the cap.
 */
#include "sheet/xlsx_parts.h"

#include <QHash>
#include <charconv>
#include <cstring>

#include "sheet/number_format.h"
#include "sheet/xlsx_xml.h"
#include "support/error.h"

namespace sheet {

namespace {

// Far beyond what a real workbook holds (Excel allows 64,000 cell formats).
constexpr int kMaxStyles = 1 << 20;
// Caps on entries gathered from one part, each checked before an entry is added, so a hostile part
// fails early instead of filling memory.
constexpr int kMaxSheets = 1 << 16;
constexpr int kMaxRelationships = 1 << 16;

// Succeeds only when the whole text is a decimal int. from_chars takes no leading whitespace or
// '+', so " 3" and "+3" fail, as do null, empty text and values outside int range.
bool ParseInt(const char* text, int& value) {
    if (!text) return false;
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

QString Utf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// Both spellings of XML true are accepted; a missing attribute counts as false.
bool IsTrue(const char* text) {
    return text && (std::strcmp(text, "1") == 0 || std::strcmp(text, "true") == 0);
}

[[noreturn]] void ThrowTooMany(const QString& part) {
    throw SheetError(
        QStringLiteral("Файл отвергнут: в части «%1» недопустимо много записей.").arg(part));
}

// Collects the Relationship entries of one .rels part. Internal targets are resolved against the
// source part's name, so callers get part names they can open directly.
class RelationshipsHandler : public XmlHandler {
public:
    RelationshipsHandler(const QString& sourcePart, const QString& relsPart)
        : sourcePart_(sourcePart), relsPart_(relsPart) {}

    void startElement(const XmlName& name, const XmlAttributes& attributes) override {
        // Only Relationship elements in the package-relationship namespace count; the root
        // Relationships element and anything foreign are passed over.
        if (name.local != "Relationship" || name.ns != XmlNs::PackageRelationship) return;
        if (relationships.size() >= kMaxRelationships) ThrowTooMany(relsPart_);
        XlsxRelationship r;
        r.id = Utf8(attributes.value("Id"));
        const QString type = Utf8(attributes.value("Type"));
        // Keeps only the last URI segment, so a type ending in "/relationships/worksheet" becomes
        // "worksheet". When there is no slash, lastIndexOf gives -1 and the whole type is kept.
        r.type = type.mid(type.lastIndexOf(u'/') + 1);
        const char* mode = attributes.value("TargetMode");
        r.external = mode && std::strcmp(mode, "External") == 0;
        const QString target = Utf8(attributes.value("Target"));
        // External targets are URIs outside the package and are kept as written, not resolved.
        r.target = r.external ? target : ResolvePartTarget(sourcePart_, target);
        relationships.append(r);
    }
    void endElement(const XmlName&) override {}

    QList<XlsxRelationship> relationships;

private:
    QString sourcePart_;
    QString relsPart_;
};

// Reads the workbook part: whether its root is a spreadsheet workbook, the workbookPr, first
// workbookView and calcPr settings, and the sheet list in document order.
class WorkbookHandler : public XmlHandler {
public:
    explicit WorkbookHandler(const QString& part) : part_(part) {}

    void startElement(const XmlName& name, const XmlAttributes& attributes) override {
        // The depth is counted before the namespace test so that endElement, which decrements for
        // every element, stays balanced with it.
        ++depth_;
        if (name.ns != XmlNs::Spreadsheet) return;
        if (depth_ == 1) {
            isWorkbook = name.local == "workbook";
        } else if (name.local == "workbookPr") {
            info.date1904 = IsTrue(attributes.value("date1904"));
        } else if (name.local == "workbookView" && !seenView_) {
            seenView_ = true;
            int tab = 0;
            if (ParseInt(attributes.value("activeTab"), tab)) info.activeTab = tab;
        } else if (name.local == "calcPr") {
            info.fullCalcOnLoad = IsTrue(attributes.value("fullCalcOnLoad"));
        } else if (name.local == "sheet" && depth_ == 3) {
            if (info.sheets.size() >= kMaxSheets) ThrowTooMany(part_);
            info.sheets.append({Utf8(attributes.value("name")),
                                Utf8(attributes.value("id", XmlNs::Relationship))});
        }
    }
    void endElement(const XmlName&) override { --depth_; }

    XlsxWorkbookInfo info;
    bool isWorkbook = false;

private:
    QString part_;
    int depth_ = 0;
    bool seenView_ = false;
};

// Records the numFmtId of each xf inside cellXfs in order, so a cell's s attribute indexes
// xfFormats_ directly, together with the custom format codes keyed by id. The xf entries of
// cellStyleXfs fall outside cellXfs and are not counted.
class StylesHandler : public XmlHandler {
public:
    explicit StylesHandler(const QString& part) : part_(part) {}

    void startElement(const XmlName& name, const XmlAttributes& attributes) override {
        if (name.ns != XmlNs::Spreadsheet) return;
        if (name.local == "cellXfs") {
            inCellXfs_ = true;
        } else if (name.local == "numFmt") {
            int id = 0;
            // The cap counts distinct ids, since a repeated numFmtId replaces the earlier code in
            // the hash rather than adding one.
            if (customFormats_.size() >= kMaxStyles) ThrowTooMany(part_);
            if (ParseInt(attributes.value("numFmtId"), id))
                customFormats_.insert(id, Utf8(attributes.value("formatCode")));
        } else if (name.local == "xf" && inCellXfs_) {
            if (int(xfFormats_.size()) >= kMaxStyles) ThrowTooMany(part_);
            int id = 0;
            // An xf with no readable numFmtId still takes its slot, with format 0, so later xf
            // entries keep their index.
            xfFormats_.push_back(ParseInt(attributes.value("numFmtId"), id) ? id : 0);
        }
    }
    void endElement(const XmlName& name) override {
        if (name.local == "cellXfs" && name.ns == XmlNs::Spreadsheet) inCellXfs_ = false;
    }

    // A custom code may redefine a built-in id, so it is looked at first.
    // Built-in ids pad nothing ("0" is one digit), so only custom codes do.
    XlsxCellStyles cellStyles() const {
        XlsxCellStyles result;
        result.isDate.reserve(xfFormats_.size());
        result.padded.reserve(xfFormats_.size());
        // One entry per xf in both vectors, in the same order, so both are indexed by a cell's
        // style number.
        for (int id : xfFormats_) {
            const auto custom = customFormats_.constFind(id);
            const QString code = custom != customFormats_.constEnd() ? *custom : QString();
            result.isDate.push_back(IsDateFormat(id, code));
            result.padded.push_back(code.isEmpty() ? ZeroPaddedFormat()
                                                   : ParseZeroPaddedFormat(code));
        }
        return result;
    }

private:
    QString part_;
    bool inCellXfs_ = false;
    QHash<int, QString> customFormats_;
    std::vector<int> xfFormats_;
};

}  // namespace

// Builds the .rels name from the source: "xl/workbook.xml" splits at the slash at index 2 into
// "xl/" + "_rels/" + "workbook.xml" + ".rels". An empty source gives the package's own
// "_rels/.rels".
QList<XlsxRelationship> ReadRelationships(const XlsxPackage& package, const QString& sourcePart) {
    const QString source = NormalisePartName(sourcePart);
    const qsizetype slash = source.lastIndexOf(u'/');
    const QString relsPart = source.isEmpty() ? QStringLiteral("_rels/.rels")
                                              : source.left(slash + 1) + QStringLiteral("_rels/") +
                                                    source.mid(slash + 1) + QStringLiteral(".rels");
    // A part with no relationship part has no relationships, which is not an error.
    if (!package.contains(relsPart)) return {};
    RelationshipsHandler handler(source, relsPart);
    ParsePart(package, relsPart, handler);
    return handler.relationships;
}

XlsxWorkbookInfo ReadWorkbookInfo(const XlsxPackage& package, const QString& workbookPart) {
    WorkbookHandler handler(workbookPart);
    ParsePart(package, workbookPart, handler);
    // isWorkbook is set only from the root element, so a part whose root is anything else, or in
    // another namespace, is rejected here.
    if (!handler.isWorkbook) {
        throw SheetError(QStringLiteral("Файл «%1» не является книгой Excel: в пакете нет "
                                        "рабочей книги.")
                             .arg(package.fileName()));
    }
    return handler.info;
}

XlsxCellStyles ReadCellStyles(const XlsxPackage& package, const QString& stylesPart) {
    StylesHandler handler(stylesPart);
    ParsePart(package, stylesPart, handler);
    return handler.cellStyles();
}

}  // namespace sheet
