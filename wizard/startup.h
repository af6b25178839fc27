#pragma once

#include <memory>

#include "wizard/data_module.h"
#include "wizard/wizard_window.h"

namespace wizard {

// The application's name (the title of the plain notices and of the
// overwrite question), Qt's Russian texts, and where the journal's failures
// are shown.
void InitApplication();

// The program's window and data module, created in start-up order: the form
// first (it reads its settings), then the data module (it configures the
// connection without opening it). The form goes before the data module it
// uses.
struct Wizard {
    std::unique_ptr<DataModule> dataModule;
    std::unique_ptr<WizardWindow> form;
};

Wizard StartUp();

}  // namespace wizard
