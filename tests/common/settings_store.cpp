/*
 * Opens the programs' settings store as a QSettings: a registry key on Windows, or an INI file
 * under the generic config location elsewhere. SettingsSandbox snapshots every key of that store
 * when it is built and then clears it. When it goes, it clears the store again and writes the
 * snapshot back. On other systems both steps compile to nothing.
 */
#include "common/settings_store.h"

#include <QDir>
#include <QStandardPaths>

namespace test {

std::unique_ptr<QSettings> OpenSettingsStore() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Tessan\\Velmor\\Settings"),
        QSettings::NativeFormat);
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<QSettings>(
        QDir(folder).filePath(QStringLiteral("Tessan/Velmor/Settings.ini")), QSettings::IniFormat);
#endif
}

SettingsSandbox::SettingsSandbox() {
#ifdef Q_OS_WIN
    const std::unique_ptr<QSettings> store = OpenSettingsStore();
    for (const QString& key : store->allKeys()) saved_.insert(key, store->value(key));
    store->clear();
#endif
}

SettingsSandbox::~SettingsSandbox() {
#ifdef Q_OS_WIN
    const std::unique_ptr<QSettings> store = OpenSettingsStore();
    // Clearing first drops any keys that tests added, so only the saved values remain.
    store->clear();
    for (auto it = saved_.cbegin(); it != saved_.cend(); ++it)
        store->setValue(it.key(), it.value());
#endif
}

}  // namespace test
