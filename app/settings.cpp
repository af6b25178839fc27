/*
 * Reads and writes the program's settings store and turns its raw values into typed ones. Each
 * read or write opens the store anew through OpenStore. On Windows writes go through QSettings on
 * the registry; elsewhere Write asks QSettings for the encoded line in a scratch file and patches
 * only that line into the INI text with SetIniValue. Write failures are logged every time but
 * reach the notifier once, until SetWriteFailureNotifier arms it again.
 */
#include "app/settings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "app/database_password.h"
#include "app/ini_text.h"
#include "app/settings_values.h"
#include "support/error.h"

namespace settings {

namespace {

// The provider property that takes the database password.
const QString kPasswordProperty = QStringLiteral("Jet OLEDB:Database Password");

// Opens the settings store; it closes (and writes what was set) when the
// object goes.
#ifndef Q_OS_WIN
QString StoreFile() {
    // GenericConfigLocation is the user's configuration folder; the file sits in subfolders below
    // it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(QStringLiteral("Tessan/Velmor/Settings.ini"));
}
#endif

// Each call builds a new QSettings, and destroying it writes pending changes, so callers keep it
// only for one operation.
std::unique_ptr<QSettings> OpenStore() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Tessan\\Velmor\\Settings"),
        QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(StoreFile(), QSettings::IniFormat);
#endif
}

QString Key(const QString& section, const QString& name) {
    return section + u'/' + name;
}

QVariant Read(const QString& section, const QString& name) {
    return OpenStore()->value(Key(section, name));
}

// Function-local statics shared by ReportWriteFailure and SetWriteFailureNotifier: the notifier
// and whether it has already been called.
std::function<void(const QString&)>& WriteFailureNotifier() {
    static std::function<void(const QString&)> notifier;
    return notifier;
}

bool& WriteFailureShown() {
    static bool shown = false;
    return shown;
}

// A store that cannot be written costs the operator one warning; the program
// goes on with the values it has.
void ReportWriteFailure(const QString& key, const QString& where, const QString& cause) {
    QString message = QStringLiteral("Не удалось записать настройку %1 в %2.").arg(key, where);
    if (!cause.isEmpty()) message += u'\n' + cause;
    qWarning().noquote() << message;
    // The flag lets only the first failure reach the notifier.
    if (WriteFailureShown()) return;
    WriteFailureShown() = true;
    if (WriteFailureNotifier()) WriteFailureNotifier()(message);
}

#ifndef Q_OS_WIN
// The line QSettings itself would write for the value, so that it reads the
// value back as it was given.
QByteArray EncodedLine(const QString& name, const QVariant& value) {
    // Letting QSettings write the value into a scratch file gives the escaping and quoting it
    // expects when reading the real file. A name that QSettings writes in another form would not
    // match the prefix; the result is then empty and Write reports it.
    QTemporaryDir folder;
    if (!folder.isValid()) return QByteArray();
    const QString path = folder.filePath(QStringLiteral("value.ini"));
    {
        QSettings encoder(path, QSettings::IniFormat);
        encoder.setValue(name, value);
        encoder.sync();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    const QByteArray prefix = name.toUtf8() + '=';
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith(prefix)) return line;
    }
    return QByteArray();
}
#endif

void Write(const QString& section, const QString& name, const QVariant& value) {
    // The connection belongs to the host program; it is only read here.
    Q_ASSERT(section != key::SectionConnection);
    const QString key = Key(section, name);
#ifdef Q_OS_WIN
    const std::unique_ptr<QSettings> store = OpenStore();
    store->setValue(key, value);
    store->sync();
    if (store->status() != QSettings::NoError)
        ReportWriteFailure(key, store->fileName(), QString());
#else
    // Only the one value changes: the rest of the file, written by hand or
    // by the host program, is kept as it stands.
    const QString path = StoreFile();
    const QFileInfo info(path);
    // The folder may not exist on first use; mkpath creates every missing level.
    if (!QDir().mkpath(info.absolutePath())) {
        ReportWriteFailure(key, path,
                           QStringLiteral("Не удалось создать папку %1.").arg(info.absolutePath()));
        return;
    }
    QByteArray text;
    // A missing file leaves text empty, so SetIniValue yields just the section header and the
    // value line.
    if (info.exists()) {
        QFile current(path);
        if (!current.open(QIODevice::ReadOnly)) {
            ReportWriteFailure(key, path, current.errorString());
            return;
        }
        text = current.readAll();
        // The read-only check fails before anything is encoded or saved.
        if (!info.isWritable()) {
            ReportWriteFailure(key, path, QStringLiteral("Файл доступен только для чтения."));
            return;
        }
    }
    const QByteArray line = EncodedLine(name, value);
    if (line.isEmpty()) {
        ReportWriteFailure(key, path, QStringLiteral("Не удалось подготовить значение."));
        return;
    }
    const QByteArray changed = SetIniValue(text, section, name, line);
    // An existing file whose value already holds this text is left untouched.
    if (info.exists() && changed == text) return;
    // QSaveFile writes a temporary file and replaces the store only on commit, so a failed write
    // leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(changed) != changed.size() ||
        !file.commit()) {
        ReportWriteFailure(key, path, file.errorString());
    }
#endif
}

// Reverses UTF-16 code units; the compiled-in password is kept in reverse order.
QString Reversed(const char16_t* text) {
    QString s = QString::fromUtf16(text);
    std::reverse(s.begin(), s.end());
    return s;
}

}  // namespace

void SetWriteFailureNotifier(std::function<void(const QString&)> notifier) {
    WriteFailureNotifier() = std::move(notifier);
    WriteFailureShown() = false;
}

// Registry numbers and INI text both arrive here. Examples: a UInt 4294967295 becomes -1 through
// quint32; a LongLong 3000000000 lies outside int and gives the default; text "+7" gives 7, " 7"
// fails the pattern, and "99999999999" matches but fails toInt, both giving the default; any other
// type, such as bool, gives the default.
int IntegerValue(const QVariant& value, int defaultValue) {
    if (!value.isValid() || value.isNull()) return defaultValue;
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            // A 32-bit number value; the registry's DWORD reads as unsigned.
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            if (!ok) return defaultValue;
            if (value.typeId() == QMetaType::UInt) return int(quint32(n));
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
                return defaultValue;
            }
            return int(n);
        }
        case QMetaType::QString: {
            static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
            const QString text = value.toString();
            if (!decimal.match(text).hasMatch()) return defaultValue;
            bool ok = false;
            const int n = text.toInt(&ok);
            return ok ? n : defaultValue;
        }
        default:
            return defaultValue;
    }
}

// Any nonzero integer is true: "0" is false, "2" is true, and text that is no integer gives the
// default.
bool BooleanValue(const QVariant& value, bool defaultValue) {
    return IntegerValue(value, defaultValue ? 1 : 0) != 0;
}

// Example: the INI text a,b reads as the list {a, b} and is returned as "a, b".
QString TextValue(const QVariant& value, const QString& defaultValue) {
    if (!value.isValid()) return defaultValue;
    // An INI value with unquoted commas reads as a list: the commas were
    // part of the text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// One store serves all four reads; a missing or unusable timeout falls back to 150 or 300 seconds.
db::ConnectionOptions ReadConnectionOptions() {
    const std::unique_ptr<QSettings> store = OpenStore();
    auto read = [&](const QString& name) {
        return store->value(Key(key::SectionConnection, name));
    };
    db::ConnectionOptions options;
    options.connectionString = TextValue(read(key::ConnectionString), QString());
    options.prompt = BooleanValue(read(key::ConnectionPrompt), false);
    options.connectionTimeoutSec =
        IntegerValue(read(key::ConnectionTimeout), kDefaultConnectionTimeout);
    options.commandTimeoutSec = IntegerValue(read(key::CommandTimeout), kDefaultCommandTimeout);
    return options;
}

QString DatabasePassword() {
    const QString fileName = TextValue(Read(key::SectionOwn, key::DatabasePasswordFile), QString());
    // A name of only spaces counts as none.
    if (fileName.trimmed().isEmpty()) return Reversed(kReplaceWithHostDatabasePasswordReversed);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(QStringLiteral("Не удалось прочитать пароль базы данных из файла %1: %2")
                           .arg(fileName, file.errorString()));
    }
    // Only the first line is read; CR and LF at its end go first, then a leading byte order mark,
    // so a file holding only a mark and a newline is empty and throws.
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
    if (line.isEmpty()) {
        throw AppError(QStringLiteral("В файле %1 нет пароля базы данных (первая строка пуста).")
                           .arg(fileName));
    }
    return QString::fromUtf8(line);
}

void ApplyDatabasePassword(db::Connection& connection) {
    // Only the Access provider takes it; other engines never read the file.
    if (connection.engine() != db::Engine::Access) return;
    QString password;
    try {
        password = DatabasePassword();
    } catch (const AppError& e) {
        // The failure is not thrown: the connection keeps the message and refuses to open with it.
        connection.refuse(e.message());
        return;
    }
    try {
        connection.setProviderProperty(kPasswordProperty, password);
    } catch (...) {
        // A provider without the property: the connection works without it.
    }
}

bool LoadConnectionSettings(db::Connection& connection) {
    // The options are set before the password, whose step asks the connection for its engine.
    connection.configure(ReadConnectionOptions());
    ApplyDatabasePassword(connection);
    return true;
}

QString GetLastLogin() {
    return TextValue(Read(key::SectionCommon, key::LastLogin), kDefaultLogin);
}

void SetLastLogin(const QString& login) {
    Write(key::SectionCommon, key::LastLogin, login);
}

QString LoadFileName() {
    return TextValue(Read(key::SectionOwn, key::FileName), QString());
}

bool LoadKeepData() {
    const QVariant value = Read(key::SectionOwn, key::KeepData);
    // Only the exact text "1" is true; SaveKeepData writes "1" or an empty text, so false is
    // stored as empty rather than "0".
    return value.isValid() && TextValue(value, QString()) == u"1";
}

void SaveFileName(const QString& fileName) {
    Write(key::SectionOwn, key::FileName, fileName);
}

void SaveKeepData(bool keepData) {
    Write(key::SectionOwn, key::KeepData, keepData ? QStringLiteral("1") : QStringLiteral(""));
}

}  // namespace settings
