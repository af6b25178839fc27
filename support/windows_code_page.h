#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
// Windows' own table of an 8-bit code page. Qt on Windows converts only
// Unicode and Latin-1 by name; the system decodes every code page it has,
// whatever the user's locale.
bool WindowsHasCodePage(int codePage);
QString FromWindowsCodePage(int codePage, QByteArrayView bytes);
#endif
