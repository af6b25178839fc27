#include "wizard/startup.h"

#include <QApplication>

#include "support/journal.h"
#include "wizard/notices.h"

// The pictures live in a static library, whose resources are registered by
// hand.
static void InitResources() {
    Q_INIT_RESOURCE(resources);
}

namespace wizard {

void InitApplication() {
    InitResources();
    QApplication::setApplicationName(QStringLiteral("SheetIntake"));
    QApplication::setApplicationDisplayName(QStringLiteral("SheetIntake"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));
    journal::SetNotifier(ShowJournalNotice);
}

Wizard StartUp() {
    Wizard wizard;
    wizard.form = std::make_unique<TfmMain>();
    wizard.dataModule = std::make_unique<TdmMain>();
    wizard.dataModule->DataModuleCreate();
    wizard.form->setDataModule(wizard.dataModule.get());
    return wizard;
}

}  // namespace wizard
