/*
 * Each test starts with an emptied settings store. useDatabase creates the host database and
 * writes its connection string into that store, and start then builds the window and data module
 * from those settings, so useDatabase must come before start. The page helpers drive the login and
 * field pages through their widgets, and journal reads the Event and EventDetail tables back as
 * text. TearDown drops the window, the data module and the database in that order, then clears the
 * store again.
 */
#include "wizard_fixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>

#include "common/settings_store.h"
#include "modal_script.h"
#include "qt_print.h"
#include "wizard/fields_page.h"
#include "wizard/login_page.h"

namespace wiztest {

// The path is under the generic config location, which the test environment moves into a temporary
// folder through XDG_CONFIG_HOME before any test runs.
QString SettingsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tessan/Velmor/Settings.ini"));
}

// On Windows the store is not a file, so it is emptied through the store itself. Elsewhere the INI
// file is deleted, and a file that is already missing leaves nothing to do.
void ClearSettings() {
#ifdef Q_OS_WIN
    test::OpenSettingsStore()->clear();
#else
    QFile::remove(SettingsFile());
#endif
}

// Keys are joined as section/key, the group form the store reads, e.g.
// CONNECTION/CONNECTION_STRING.
void WriteSetting(const char* section, const char* key, const QVariant& value) {
    test::OpenSettingsStore()->setValue(QString::fromUtf8(section) + u'/' + QString::fromUtf8(key),
                                        value);
}

QVariant ReadSetting(const char* section, const char* key) {
    return test::OpenSettingsStore()->value(QString::fromUtf8(section) + u'/' +
                                            QString::fromUtf8(key));
}

void WizardTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    ClearSettings();
}

void WizardTest::TearDown() {
    // The window is hidden and destroyed before the data module and the test database it was built
    // on, the reverse of the order start and useDatabase made them.
    if (wizard_.form) wizard_.form->hide();
    wizard_.form.reset();
    wizard_.dataModule.reset();
    db_.reset();
    ClearSettings();
}

void WizardTest::useDatabase(test::Engine engine) {
    db_ = std::make_unique<test::TestDatabase>(engine, kPassword);
    // The program reads the connection only when start() builds it, so this value must be in place
    // before start().
    WriteSetting("CONNECTION", "CONNECTION_STRING", db_->connectionString());
}

void WizardTest::start() {
    wizard_ = wizard::StartUp();
    wizard_.form->show();
}

QString WizardTest::path(const QString& name) const {
    return dir_.filePath(name);
}

QString WizardTest::writeSheet(const QString& name, const QList<test::SheetRow>& rows) {
    const QString file = path(name);
    test::WriteImportSheet(file, rows);
    return file;
}

void WizardTest::pressNext(const QString& file, const QString& password) {
    form().loginPage()->fileEdit()->setText(file);
    form().loginPage()->passwordEdit()->setText(password);
    form().loginPage()->nextButton()->click();
}

void WizardTest::passFirstPage(const QString& file) {
    ModalScript script;
    pressNext(file, kPassword);
    // The script here has no answers, so any dialog the login shows ends up in unexpected() and
    // fails the test.
    ASSERT_TRUE(script.unexpected().isEmpty()) << script.unexpected().first().text.toStdString();
    ASSERT_TRUE(onPage("P11"));
}

void WizardTest::pressStart() {
    form().fieldsPage()->nextButton()->click();
}

QStringList WizardTest::journal() {
    QStringList out;
    // Each event becomes "Type|Object" followed by its detail values in EventDetail_Id order, with
    // one extra query per event.
    const auto events = db().rows(
        QStringLiteral("SELECT Event_id, Type, Object, Who FROM Event ORDER BY Event_id"));
    for (const QVariantMap& e : events) {
        QStringList parts{e.value(QStringLiteral("TYPE")).toString(),
                          e.value(QStringLiteral("OBJECT")).toString()};
        const auto details =
            db().rows(QStringLiteral("SELECT Value FROM EventDetail WHERE Event_id = %1 "
                                     "ORDER BY EventDetail_Id")
                          .arg(e.value(QStringLiteral("EVENT_ID")).toLongLong()));
        for (const QVariantMap& d : details) parts << d.value(QStringLiteral("VALUE")).toString();
        out << parts.join(u'|');
    }
    return out;
}

bool WizardTest::onPage(const char* name) const {
    // Compares the current page's object name, e.g. "P11" once page 1 has been passed.
    return wizard_.form->pages()->currentWidget()->objectName() == QLatin1String(name);
}

}  // namespace wiztest
