/*
 * Opens a zip workbook package with libzip and reads its parts by name. The constructor indexes
 * each entry under its normalised, lower-cased name, so contains() and open() match names
 * regardless of slashes, dot segments or case. open() rejects encrypted parts and compression
 * other than store or deflate. It then returns a Stream that owns the libzip file handle, counts
 * the inflated bytes and throws once the part passes the limit. Failures surface as SheetError
 * messages naming the file or the part.
 */
#include "sheet/xlsx_package.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "support/error.h"
#include "support/library_file_name.h"

namespace sheet {

namespace {

// Listed codes get a short message of their own; any other code falls back to libzip's text.
QString ZipProblem(int code) {
    switch (code) {
        case ZIP_ER_NOZIP:
            return QStringLiteral("это не zip-архив");
        case ZIP_ER_INCONS:
            return QStringLiteral("оглавление архива противоречиво");
        case ZIP_ER_CRC:
            return QStringLiteral("не сходится контрольная сумма");
        case ZIP_ER_COMPNOTSUPP:
            return QStringLiteral("неизвестный метод сжатия");
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            return QStringLiteral("части архива зашифрованы");
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
            return QStringLiteral("файл не читается");
        case ZIP_ER_MEMORY:
            return QStringLiteral("недостаточно памяти");
        default: {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString text = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            return QStringLiteral("ошибка архива: %1").arg(text);
        }
    }
}

[[noreturn]] void ThrowDamaged(const QString& fileName, const QString& problem) {
    throw SheetError(QStringLiteral("Файл «%1» повреждён или не является книгой .xlsx: %2.")
                         .arg(fileName, problem));
}

}  // namespace

// Backslashes become slashes, empty and "." segments drop out, and ".." removes the previous
// segment but is ignored at the root: \xl\.\worksheets\..\styles.xml and /../xl/styles.xml both
// give xl/styles.xml.
QString NormalisePartName(const QString& name) {
    QString slashed = name;
    slashed.replace(u'\\', u'/');
    QStringList parts;
    for (const QString& segment : slashed.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        else if (segment == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else
            parts.append(segment);
    }
    return parts.join(u'/');
}

// A target starting with "/" is taken from the package root; otherwise it joins the source part's
// folder, so "../media/a.png" from "xl/drawings/d1.xml" gives "xl/media/a.png".
QString ResolvePartTarget(const QString& sourcePart, const QString& target) {
    QString slashed = target;
    slashed.replace(u'\\', u'/');
    if (slashed.startsWith(u'/')) return NormalisePartName(slashed);
    const QString source = NormalisePartName(sourcePart);
    const qsizetype slash = source.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : source.left(slash + 1);
    return NormalisePartName(folder + slashed);
}

XlsxPackage::XlsxPackage(const QString& path, const XlsxLimits& limits)
    : fileName_(QFileInfo(path).fileName()), limits_(limits) {
    int error = 0;
    archive_ = zip_open(LibraryFileName(path).constData(), ZIP_RDONLY, &error);
    if (!archive_) ThrowDamaged(fileName_, ZipProblem(error));

    const zip_int64_t entries = zip_get_num_entries(archive_, 0);
    // The archive is discarded here because a constructor that throws never reaches the
    // destructor.
    if (entries > kMaxPackageEntries) {
        zip_discard(archive_);
        ThrowDamaged(fileName_, QStringLiteral("в архиве слишком много частей (%1)").arg(entries));
    }
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(archive_, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name) continue;
        // Lower-casing applies only to the index key; open() reports the normalised name with its
        // case kept.
        const QString key = NormalisePartName(QString::fromUtf8(name)).toLower();
        if (!index_.contains(key)) index_.insert(key, i);  // the first of duplicates
    }
}

XlsxPackage::~XlsxPackage() {
    if (archive_) zip_discard(archive_);
}

bool XlsxPackage::contains(const QString& partName) const {
    return index_.contains(NormalisePartName(partName).toLower());
}

std::unique_ptr<XlsxPackage::Stream> XlsxPackage::open(const QString& partName) const {
    const QString name = NormalisePartName(partName);
    const auto it = index_.constFind(name.toLower());
    if (it == index_.constEnd())
        ThrowDamaged(fileName_, QStringLiteral("нет части «%1»").arg(name));

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, zip_uint64_t(it.value()), 0, &stat) != 0)
        ThrowDamaged(fileName_, ZipProblem(zip_error_code_zip(zip_get_error(archive_))));
    // Encryption and compression are checked only when libzip marks those stat fields valid.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        ThrowDamaged(fileName_, QStringLiteral("часть «%1» зашифрована").arg(name));
    if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE &&
        stat.comp_method != ZIP_CM_DEFLATE)
        ThrowDamaged(fileName_, QStringLiteral("часть «%1» сжата неизвестным методом").arg(name));

    // The Stream takes this handle and closes it in its destructor.
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(it.value()), 0);
    if (!file) ThrowDamaged(fileName_, ZipProblem(zip_error_code_zip(zip_get_error(archive_))));
    // An unknown size becomes 0, which Stream treats as no size given.
    const qint64 size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
    return std::make_unique<Stream>(file, name, limits_.maxPartBytes, size);
}

// A negative size is stored as 0.
XlsxPackage::Stream::Stream(zip_file* file, QString partName, qint64 maxBytes, qint64 size)
    : file_(file),
      partName_(std::move(partName)),
      maxBytes_(maxBytes),
      size_(size >= 0 ? size : 0) {}

XlsxPackage::Stream::~Stream() {
    zip_fclose(file_);
}

// zip_fread may return fewer bytes than asked; 0 means the end of the part.
qint64 XlsxPackage::Stream::read(char* buffer, qint64 size) {
    const zip_int64_t got = zip_fread(file_, buffer, zip_uint64_t(size));
    if (got < 0) {
        throw SheetError(
            QStringLiteral("Файл повреждён: часть «%1» не распаковывается (%2).")
                .arg(partName_, ZipProblem(zip_error_code_zip(zip_file_get_error(file_)))));
    }
    // total_ counts inflated bytes across all calls, so the limit applies to the whole part
    // whatever the chunk size; the message states it in MiB, which is 2048 for the default 2 <<
    // 30.
    total_ += got;
    if (total_ > maxBytes_) {
        throw SheetError(
            QStringLiteral("Файл отвергнут: часть «%1» распаковывается больше чем в %2 МБ.")
                .arg(partName_)
                .arg(maxBytes_ >> 20));
    }
    return got;
}

}  // namespace sheet
