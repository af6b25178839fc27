#pragma once

// A real wizard window on a real host database: the settings store points at
// the database, the window and data module are made in start-up order, and
// modal dialogs are answered by a ModalScript.

#include <gtest/gtest.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

#include "common/test_db.h"
#include "common/xlsx_builder.h"
#include "wizard/startup.h"

namespace wiztest {

inline const QString kPassword = QStringLiteral("Секрет1");

// The settings store the program reads (an INI file under $XDG_CONFIG_HOME,
// on Windows the registry key).
QString SettingsFile();
void ClearSettings();
void WriteSetting(const char* section, const char* key, const QVariant& value);
QVariant ReadSetting(const char* section, const char* key);

class WizardTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Creates the host database and points the settings store at it.
    void useDatabase(test::Engine engine);
    // Creates the window and the data module as the program does.
    void start();

    QString writeSheet(const QString& name, const QList<test::SheetRow>& rows);
    QString path(const QString& name) const;

    wizard::WizardWindow& form() { return *wizard_.form; }
    wizard::DataModule& dataModule() { return *wizard_.dataModule; }
    test::TestDatabase& db() { return *db_; }

    // Fills page 1 and presses Next (a ModalScript answers the dialogs).
    void pressNext(const QString& file, const QString& password);
    // Page 1 passed with the right password, no dialog on the way.
    void passFirstPage(const QString& file);
    // Next on the field page: the whole run, then the report page.
    void pressStart();

    // Journal rows as "Type|Object|detail|detail...".
    QStringList journal();
    bool onPage(const char* name) const;

    QTemporaryDir dir_;
    std::unique_ptr<test::TestDatabase> db_;
    wizard::Wizard wizard_;
};

// Parameterised by host database engine.
class WizardEngineTest : public WizardTest, public testing::WithParamInterface<test::Engine> {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        useDatabase(GetParam());
    }
};

}  // namespace wiztest
