#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}

namespace journal {

inline constexpr const char* kDefaultObject = "Система";
inline constexpr int kObjectMaxLength = 50;
inline constexpr const char* kNoticeTitle = "Журнал событий";
inline constexpr const char* kNoticePrefix = "Невозможно записать событие: ";

// Event texts and details the program writes.
inline constexpr const char* kLogin = "Вход в систему.";
inline constexpr const char* kLoginObject = "SheetIntake";
inline constexpr const char* kFailedLogin = "Неудачная попытка входа в систему.";
inline constexpr const char* kWrongPasswordDetail = "Неверный пароль: ********";
inline constexpr const char* kLogout = "Выход из системы.";
inline constexpr const char* kLogoutDetail = "Причина: Закрытие программы SheetIntake.";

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
