/*
 * Tries three translation folders in turn and installs the first qtbase catalogue found for
 * Russian in Russia, so Qt's own dialogs and buttons speak Russian.
 */
#include "wizard/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace wizard {

bool LoadQtTranslations(QCoreApplication& application) {
    const QStringList folders = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QStringLiteral("/usr/share/qt6/translations"),
    };
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    for (const QString& folder : folders) {
        // Parented to the application, so an installed translator lives as long as the
        // application; a translator that fails to load is deleted at once.
        auto* translator = new QTranslator(&application);
        if (translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}

}  // namespace wizard
