// The event journal on every engine, and its failure notice.

#include <gtest/gtest.h>

#include "common/test_db.h"
#include "journal/journal.h"

namespace {

// One notice as handed to the notifier: its title and its text.
struct Notice {
    QString title;
    QString text;
};

// SetUp collects every failure notice into notices so that tests can assert on them. TearDown
// passes nullptr to remove the notifier before the fixture and its list are destroyed.
class JournalTest : public testing::TestWithParam<test::Engine> {
protected:
    void SetUp() override {
        journal::SetNotifier([this](const QString& title, const QString& text) {
            notices.append({title, text});
        });
    }
    void TearDown() override { journal::SetNotifier(nullptr); }

    test::TestDatabase database{GetParam()};
    QList<Notice> notices;
};

// Details are written in list order, the empty string included, and each is linked to the first
// event. The second event, with an empty list, writes no detail rows. The logout, given an empty
// object, is stored with the object "Система".
TEST_P(JournalTest, WritesTheEventAndItsDetailsInOrder) {
    journal::WriteEvent(database.connection(), journal::kLogout, QString(),
                        {journal::kLogoutDetail, "вторая строка", ""});
    journal::WriteEvent(database.connection(), journal::kLogin, journal::kLoginObject, {});
    EXPECT_TRUE(notices.isEmpty()) << notices.value(0).text.toStdString();

    const QList<QVariantMap> events = database.rows("SELECT * FROM Event ORDER BY Event_id");
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0]["TYPE"].toString(), QString("Выход из системы."));
    EXPECT_EQ(events[0]["OBJECT"].toString(), QString("Система"));
    EXPECT_EQ(events[0]["WHO"].toInt(), 0);
    EXPECT_EQ(events[1]["TYPE"].toString(), QString("Вход в систему."));
    EXPECT_EQ(events[1]["OBJECT"].toString(), QString("SheetIntake"));

    const QList<QVariantMap> details =
        database.rows("SELECT * FROM EventDetail ORDER BY EventDetail_Id");
    ASSERT_EQ(details.size(), 3) << "an empty list adds no detail rows";
    for (const QVariantMap& d : details) EXPECT_EQ(d["EVENT_ID"], events[0]["EVENT_ID"]);
    EXPECT_EQ(details[0]["VALUE"].toString(), QString("Причина: Закрытие программы SheetIntake."));
    EXPECT_EQ(details[1]["VALUE"].toString(), QString("вторая строка"));
    EXPECT_EQ(details[2]["VALUE"].toString(), QString(""));
}

// The object is cut to its first 50 characters, while the 1600-character type and the
// 2400-character detail are stored whole.
TEST_P(JournalTest, ObjectIsCutToFiftyCharactersAndTextsAreStoredWhole) {
    const QString object = QString(60, QChar(u'ж'));
    const QString longText = QString("Событие ").repeated(200);
    const QString longDetail = QString("деталь; ").repeated(300);
    journal::WriteEvent(database.connection(), longText, object, {longDetail});
    ASSERT_TRUE(notices.isEmpty()) << notices.value(0).text.toStdString();
    EXPECT_EQ(database.scalar("SELECT Object FROM Event").toString(), object.left(50));
    EXPECT_EQ(database.scalar("SELECT Type FROM Event").toString(), longText);
    EXPECT_EQ(database.scalar("SELECT Value FROM EventDetail").toString(), longDetail);
}

// With the Event table dropped the insert fails, yet WriteEvent returns normally. The failure
// arrives as exactly one notice titled "Журнал событий". Its text is the fixed phrase and the
// event type, then a CR, then the engine's own message, which mentions the table.
TEST_P(JournalTest, AFailureBecomesTheNoticeAndNeverReachesTheCaller) {
    database.exec("DROP TABLE Event");
    EXPECT_NO_THROW(
        journal::WriteEvent(database.connection(), journal::kLogin, journal::kLoginObject, {}));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].title, QString("Журнал событий"));
    const QString prefix = "Невозможно записать событие: Вход в систему.\r";
    EXPECT_TRUE(notices[0].text.startsWith(prefix)) << notices[0].text.toStdString();
    EXPECT_TRUE(notices[0].text.mid(prefix.size()).contains("event", Qt::CaseInsensitive))
        << "the engine's message follows: " << notices[0].text.toStdString();
}

// The event row is written ahead of its details. With EventDetail dropped, an event without
// details raises no notice, while one with a detail raises one notice, and both events remain in
// Event.
TEST_P(JournalTest, AnEventStaysWhenItsDetailsFail) {
    database.exec("DROP TABLE EventDetail");
    journal::WriteEvent(database.connection(), journal::kLogin, journal::kLoginObject, {});
    EXPECT_TRUE(notices.isEmpty()) << "no details: the detail table is not touched";
    journal::WriteEvent(database.connection(), journal::kLogout, QString(),
                        {journal::kLogoutDetail});
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM Event").toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, JournalTest, testing::ValuesIn(test::AllEngines()),
                         test::EngineParamName);

// With no notifier set, the notice goes to standard error. The unconfigured connection fails
// because no connection string is set, and that reason is printed along with the title and the
// event.
TEST(Journal, DefaultNoticeGoesToStandardError) {
    db::Connection unconfigured;
    testing::internal::CaptureStderr();
    journal::WriteEvent(unconfigured, journal::kLogin, journal::kLoginObject, {});
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(err.contains("Журнал событий")) << err.toStdString();
    EXPECT_TRUE(err.contains("Невозможно записать событие: Вход в систему.")) << err.toStdString();
    EXPECT_TRUE(err.contains("Строка подключения к базе данных не задана.")) << err.toStdString();
}

}  // namespace
