#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
#ifdef Q_OS_WIN
    // Windows' own file dialogs have no widgets for the tests to fill in.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
