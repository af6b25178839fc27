/*
 * Creates the application, builds the wizard, shows its form and runs the event loop.
 */
#include <QApplication>

#include "wizard/startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    wizard::InitApplication();
    wizard::Wizard program = wizard::StartUp();
    program.form->show();
    return app.exec();
}
