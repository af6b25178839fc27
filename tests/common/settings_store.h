#pragma once

// The settings store the programs read, as the tests see it: the INI file
// under $XDG_CONFIG_HOME (each test points it at a folder of its own), or on
// Windows the registry key shared with the host program.

#include <QSettings>
#include <QVariantMap>
#include <memory>

namespace test {

std::unique_ptr<QSettings> OpenSettingsStore();

// On Windows: empties the registry key for the tests and puts its values back
// when it goes, so a test run leaves the host program's settings as they
// were. Elsewhere it does nothing.
class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

private:
    QVariantMap saved_;
};

}  // namespace test
