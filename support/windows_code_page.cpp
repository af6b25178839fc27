/*
 * Decodes an 8-bit code page through Windows' own converter, with a check that the system has that
 * code page.
 */
#include "support/windows_code_page.h"

#ifdef Q_OS_WIN
#include <windows.h>

bool WindowsHasCodePage(int codePage) {
    return codePage > 0 && IsValidCodePage(UINT(codePage));
}

QString FromWindowsCodePage(int codePage, QByteArrayView bytes) {
    if (bytes.isEmpty()) return {};
    const int size = int(bytes.size());
    // The first call, with no buffer, only returns the number of UTF-16 units needed; the second
    // call fills a string of exactly that length.
    const int length = MultiByteToWideChar(UINT(codePage), 0, bytes.data(), size, nullptr, 0);
    QString out(length, Qt::Uninitialized);
    MultiByteToWideChar(UINT(codePage), 0, bytes.data(), size,
                        reinterpret_cast<wchar_t*>(out.data()), length);
    return out;
}
#endif
