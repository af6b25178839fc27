/*
 * Checks an operator's login against the user table and turns each outcome into a message.
 * CheckLogin looks up the upper-cased login, compares an MD5 digest of login and password with the
 * stored hash, then tests the login right and the import right in that order. A user lacking both
 * rights is told only of the login right.
 */
#include "app/login_check.h"

#include "db/connection.h"
#include "db/query.h"
#include "db/statements.h"
#include "journal/journal.h"
#include "support/ansi.h"
#include "support/error.h"
#include "support/md5.h"

QString LoginMessage(LoginOutcome outcome) {
    switch (outcome) {
        case LoginOutcome::Passed:
            return QString();
        case LoginOutcome::UnknownUser:
            return QStringLiteral("Неверное системное имя пользователя!");
        case LoginOutcome::WrongPassword:
            return QStringLiteral("Введенный пароль неверен!");
        case LoginOutcome::NoLoginRight:
            return QStringLiteral(
                "Вы не обладаете правом входа в систему. За разъяснениями вы можете обратиться к "
                "администратору системы.");
        case LoginOutcome::NoImportRight:
            return QStringLiteral(
                "Вы не обладаете правом на импорт данных. За разъяснениями вы можете обратиться к "
                "администратору системы.");
        case LoginOutcome::DatabaseError:
            return QStringLiteral("Ошибка при обращении к базе данных!");
    }
    // Reached only for a value outside the enum's named cases.
    return QString();
}

LoginResult CheckLogin(db::Connection& connection, const QString& login, const QString& password) {
    auto result = [](LoginOutcome outcome) {
        LoginResult r;
        r.outcome = outcome;
        return r;
    };
    // The login field converts what is typed to upper case; callers without
    // that field get the same.
    const QString upperLogin = login.toUpper();
    try {
        db::Query query(connection, db::Query::Params::On);
        query.open(db::Name(db::sql::SelectUserByLogin) + db::QuotedText(upperLogin));
        if (query.isEmpty()) return result(LoginOutcome::UnknownUser);

        // The digest covers the upper-cased login followed by the password as typed, converted by
        // ToAnsi before hashing: login "ivanov" with password "pw" hashes "IVANOVpw".
        const QString digest = QString::fromLatin1(MD5String(ToAnsi(upperLogin + password)));
        if (digest != query.asText(db::Name(db::col::Hash))) {
            // The typed text stays out of the journal: a near-miss password
            // is as good as the password itself.
            journal::WriteEvent(connection, journal::kFailedLogin, QString(),
                                {journal::kWrongPasswordDetail});
            return result(LoginOutcome::WrongPassword);
        }
        if (!query.asBool(db::Name(db::col::RLogin))) return result(LoginOutcome::NoLoginRight);
        if (!query.asBool(db::Name(db::col::RImport))) {
            return result(LoginOutcome::NoImportRight);
        }
        return result(LoginOutcome::Passed);
    } catch (const AppError& e) {
        LoginResult r = result(LoginOutcome::DatabaseError);
        r.engineMessage = e.message();
        return r;
    } catch (const std::exception& e) {
        LoginResult r = result(LoginOutcome::DatabaseError);
        r.engineMessage = QString::fromUtf8(e.what());
        return r;
    }
}
