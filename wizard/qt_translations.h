#pragma once

class QCoreApplication;

namespace wizard {

// Loads Qt's own Russian texts (standard buttons, the file dialog, context
// menus) whatever the system's language: from "translations" beside the
// program, else from where Qt's translations are installed. False when none
// was found; the standard texts then stay English.
bool LoadQtTranslations(QCoreApplication& application);

}  // namespace wizard
