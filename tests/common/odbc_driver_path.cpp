/*
 * Turns a database file's path into the name an ODBC driver opens. On Windows the path gets native
 * separators, and kernel32 is asked for wine_get_unix_file_name; when that export exists and
 * returns a name, the Unix name is returned instead. Elsewhere the path comes back unchanged.
 */
#include "common/odbc_driver_path.h"

#include <QDir>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace test {

QString OdbcDriverPath(const QString& path) {
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path);
    // Only wine's kernel32 has it: on Windows the name stays native.
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const FARPROC found =
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (found == nullptr) return native;
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void (*)()>(found));
    char* unixName = toUnix(reinterpret_cast<const wchar_t*>(native.utf16()));
    if (unixName == nullptr) return native;
    const QString result = QString::fromUtf8(unixName);
    // The name comes back in a buffer from the process heap, so it is freed there once it has been
    // copied into the QString.
    HeapFree(GetProcessHeap(), 0, unixName);
    return result;
#else
    return path;
#endif
}

}  // namespace test
