/*
 * Small libzip helpers that write, read and patch zip packages for the tests, plus a builder for
 * the member list of a minimal one-sheet .xlsx. WriteZipPackage creates or truncates an archive
 * and adds the members in order. ReadZipMember returns one member's bytes, or an empty array when
 * anything fails. ReplaceZipMember reopens an existing archive and overwrites or adds one member.
 * Both writers go through AddMember, whose buffers libzip reads only at zip_close, so every buffer
 * must live until the close. MinimalXlsx only assembles XML text and writes nothing.
 */
#include "zip_package.h"

#include <gtest/gtest.h>
#include <zip.h>

namespace test {

namespace {

// The data must live until zip_close(): libzip reads it in place then.
void AddMember(zip_t* archive, const QString& name, const QByteArray& data, bool replace) {
    // The final 0 means libzip neither takes nor frees the bytes; the caller's QByteArray keeps
    // owning them.
    zip_source_t* source = zip_source_buffer(archive, data.constData(), data.size(), 0);
    if (!source) {
        ADD_FAILURE() << "zip_source_buffer: " << zip_strerror(archive);
        return;
    }
    const QByteArray utf8 = name.toUtf8();
    // Without ZIP_FL_OVERWRITE, adding a name that already exists fails. With it, the member is
    // replaced.
    const zip_flags_t flags = ZIP_FL_ENC_UTF_8 | (replace ? ZIP_FL_OVERWRITE : 0);
    if (zip_file_add(archive, utf8.constData(), source, flags) < 0) {
        // The archive did not take the source, so it is freed here to avoid leaking it.
        zip_source_free(source);
        ADD_FAILURE() << "zip_file_add " << utf8.constData() << ": " << zip_strerror(archive);
    }
}

}  // namespace

void WriteZipPackage(const QString& path, const QList<ZipMember>& members) {
    int error = 0;
    // ZIP_TRUNCATE discards anything already stored at the path.
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // ASSERT_NE returns from this void function, so a failed open writes nothing.
    ASSERT_NE(archive, nullptr) << "zip_open " << path.toStdString() << " failed: " << error;
    // member.second refers into `members`, which outlives the zip_close below.
    for (const ZipMember& member : members) AddMember(archive, member.first, member.second, false);
    if (zip_close(archive) < 0) {
        // A failed close leaves the archive open, so zip_discard releases it without writing.
        ADD_FAILURE() << "zip_close: " << zip_strerror(archive);
        zip_discard(archive);
    }
}

QByteArray ReadZipMember(const QString& path, const QString& name) {
    int error = 0;
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    // An archive that is missing or unreadable gives the same empty result as a missing member.
    if (!archive) return {};
    QByteArray data;
    zip_stat_t stat;
    const QByteArray utf8 = name.toUtf8();
    // The size is needed to size the buffer. A missing member fails zip_stat and gives an empty
    // array.
    if (zip_stat(archive, utf8.constData(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
        if (zip_file_t* file = zip_fopen(archive, utf8.constData(), 0)) {
            data.resize(static_cast<qsizetype>(stat.size));
            const zip_int64_t got = zip_fread(file, data.data(), stat.size);
            // Shrinks to the bytes actually read, or to zero on a read error.
            data.resize(got < 0 ? 0 : static_cast<qsizetype>(got));
            zip_fclose(file);
        }
    }
    // The archive was opened read-only, so discarding it just closes it.
    zip_discard(archive);
    return data;
}

void ReplaceZipMember(const QString& path, const QString& name, const QByteArray& data) {
    int error = 0;
    // Flags 0 require an existing archive and keep its other members.
    zip_t* archive = zip_open(path.toUtf8().constData(), 0, &error);
    ASSERT_NE(archive, nullptr) << "zip_open " << path.toStdString() << " failed: " << error;
    AddMember(archive, name, data, true);
    if (zip_close(archive) < 0) {
        ADD_FAILURE() << "zip_close: " << zip_strerror(archive);
        zip_discard(archive);
    }
}

QList<ZipMember> MinimalXlsx(const QByteArray& sheetData, const QByteArray& sharedStrings,
                             const QByteArray& styles, const QByteArray& workbookPr) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    auto relationship = [&](const char* id, const char* type, const char* target) {
        return QByteArray("<Relationship Id=\"") + id + "\" Type=\"" + rel + "/" + type +
               "\" Target=\"" + target + "\"/>";
    };

    QList<ZipMember> members;
    auto add = [&](const char* name, const QByteArray& data) {
        // Every member starts with the same XML declaration.
        members.append(ZipMember(QString::fromUtf8(name), head + data));
    };
    // Content types come only from the extension defaults, with no per-part overrides.
    add("[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    add("_rels/.rels", "<Relationships xmlns=\"" + pkg + "\">" +
                           relationship("rId1", "officeDocument", "xl/workbook.xml") +
                           "</Relationships>");
    QByteArray workbookRels = "<Relationships xmlns=\"" + pkg + "\">" +
                              relationship("rId1", "worksheet", "worksheets/sheet1.xml");
    if (!sharedStrings.isNull())
        workbookRels += relationship("rId2", "sharedStrings", "sharedStrings.xml");
    if (!styles.isNull()) workbookRels += relationship("rId3", "styles", "styles.xml");
    add("xl/_rels/workbook.xml.rels", workbookRels + "</Relationships>");
    add("xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel + "\"><workbookPr " +
                               workbookPr +
                               "/><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/>"
                               "</sheets></workbook>");
    add("xl/worksheets/sheet1.xml",
        "<worksheet xmlns=\"" + ns + "\"><sheetData>" + sheetData + "</sheetData></worksheet>");
    if (!sharedStrings.isNull())
        add("xl/sharedStrings.xml", "<sst xmlns=\"" + ns + "\">" + sharedStrings + "</sst>");
    if (!styles.isNull())
        add("xl/styles.xml", "<styleSheet xmlns=\"" + ns + "\">" + styles + "</styleSheet>");
    return members;
}

}  // namespace test
