#pragma once

#include <QByteArrayView>
#include <QString>

// The Western ANSI code page (Windows-1252), which Excel assumes for the 8-bit
// text of a workbook that names no code page. The program's own table: the
// result depends neither on the system's locale nor on its converters.
QString FromWesternAnsi(QByteArrayView bytes);
