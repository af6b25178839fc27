#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}

namespace journal {

inline const QString kDefaultObject = QStringLiteral("Система");
inline constexpr int kObjectMaxLength = 50;
inline const QString kNoticeTitle = QStringLiteral("Журнал событий");
inline const QString kNoticePrefix = QStringLiteral("Невозможно записать событие: ");

// Event texts and details the program writes.
inline const QString kLogin = QStringLiteral("Вход в систему.");
inline const QString kLoginObject = QStringLiteral("SheetIntake");
inline const QString kFailedLogin = QStringLiteral("Неудачная попытка входа в систему.");
inline const QString kWrongPasswordDetail = QStringLiteral("Неверный пароль: ********");
inline const QString kLogout = QStringLiteral("Выход из системы.");
inline const QString kLogoutDetail = QStringLiteral("Причина: Закрытие программы SheetIntake.");

// Where the failure notice goes: the wizard shows a system message box
// titled kNoticeTitle, the CLI writes standard error.
using Notifier = std::function<void(const QString& title, const QString& text)>;
void SetNotifier(Notifier notifier);

// Writes one event with its detail lines. Never fails towards the caller:
// an error becomes the notice "Невозможно записать событие: " + event text +
// "\r" + the error's message.
void WriteEvent(db::Connection& connection, const QString& eventText, const QString& objectText,
                const QStringList& details);

}  // namespace journal
