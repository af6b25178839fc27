#include "wizard/startup.h"

#include <QApplication>

#include "app/settings.h"
#include "journal/journal.h"
#include "wizard/dialogs/message_boxes.h"
#include "wizard/notices.h"
#include "wizard/qt_translations.h"

// The pictures live in a static library, whose resources are registered by
// hand.
static void InitResources() {
    Q_INIT_RESOURCE(resources);
}

namespace wizard {

void InitApplication() {
    InitResources();
    // No display name: the platform would add it to every window's title.
    QApplication::setApplicationName(QStringLiteral("SheetIntake"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        LoadQtTranslations(*application);
    journal::SetNotifier(ShowJournalNotice);
}

Wizard StartUp() {
    Wizard wizard;
    // One warning per run of the program for a store that cannot be written.
    settings::SetWriteFailureNotifier([](const QString& message) { dialogs::WarningBox(message); });
    wizard.form = std::make_unique<WizardWindow>();
    wizard.dataModule = std::make_unique<DataModule>();
    wizard.dataModule->configureConnection();
    wizard.form->setDataModule(wizard.dataModule.get());
    return wizard;
}

}  // namespace wizard
