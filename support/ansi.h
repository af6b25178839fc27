#pragma once

#include <QByteArray>
#include <QString>

// The Russian ANSI code page (Windows-1251). A character the code page cannot
// represent becomes '?', the Windows default character.
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);
