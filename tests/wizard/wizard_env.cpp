// Everything the widget tests share: the application set up as the program
// sets it up, and a settings store of their own in a temporary folder, set
// before the first use.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include "common/settings_store.h"
#include "wizard/startup.h"

namespace {

class WizardEnvironment : public testing::Environment {
public:
    void SetUp() override {
        config_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(config_->isValid());
        qputenv("XDG_CONFIG_HOME", config_->path().toLocal8Bit());
        registry_ = std::make_unique<test::SettingsSandbox>();
        wizard::InitApplication();
    }
    void TearDown() override {
        registry_.reset();
        config_.reset();
    }

private:
    // On Windows the store is the registry: its values come back afterwards.
    std::unique_ptr<test::SettingsSandbox> registry_;
    std::unique_ptr<QTemporaryDir> config_;
};

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new WizardEnvironment);

}  // namespace
