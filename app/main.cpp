/*
 * Shows one label in a window and runs the Qt event loop.
 */
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("SheetIntake, ver. 1.2"));
    label.show();
    return app.exec();
}
