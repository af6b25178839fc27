/*
 * Carries out the report page's Copy and Save: it converts line ends for the clipboard, writes the
 * file in the ANSI code page and words the saved notice.
 */
#include "wizard/report_actions.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include "support/ansi.h"
#include "support/error.h"
#include "wizard/keyboard_layout.h"
#include "wizard/messages.h"

namespace wizard {

void CopyReport(const QString& report) {
    RussianKeyboardLayout russian;
    // The clipboard takes plain line feeds; the platform adds its own line
    // ends where it wants carriage returns.
    QString text = report;
    // Each CR LF pair becomes one LF, while a lone CR stays as it is.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QGuiApplication::clipboard()->setText(text);
}

void WriteReportFile(const QString& path, const QString& report) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw AppError(QStringLiteral("Не удалось создать файл \"%1\": %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const QByteArray bytes = ToAnsi(report);
    // A short write or a failed flush counts as failure, and the message carries the file's own
    // error text.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        throw AppError(QStringLiteral("Не удалось записать файл \"%1\": %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

QString SavedNotice(const QString& path) {
    // A relative path is made absolute against the current folder and shown with the platform's
    // separators.
    const QString full = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    return msg::kReportSavedPrefix + QLatin1Char('"') + full + QStringLiteral("\".");
}

}  // namespace wizard
