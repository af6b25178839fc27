#pragma once

// File names for the C libraries that open files themselves (libzip,
// libxlsxwriter). On Windows both take UTF-8 and open the file by its UTF-16
// name, so a Cyrillic folder or file name works whatever the ANSI code page;
// elsewhere they take the file system's own encoding.

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray LibraryFileName(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}
