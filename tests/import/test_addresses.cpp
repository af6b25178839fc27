// Addresses and phones: which rows are written, their keys and types.

#include "import/remarks.h"
#include "import_fixture.h"

namespace test {
namespace {

namespace remark = import::remark;

class AddressTest : public ImportTest {
protected:
    // "K:T" of every row of a query that selects K and T.
    QString keys(const char* sql) {
        // Joins every row as Shown(K), a colon and Shown(T), blank-separated and in the query's
        // order: rows (1,0) and (2,1) give "1:0 2:1". No rows give an empty string, which is how
        // the cases below say nothing was written.
        QStringList out;
        for (const QVariantMap& row : db().rows(QString::fromUtf8(sql))) {
            out.append(Shown(row.value("K")) + u':' + Shown(row.value("T")));
        }
        return out.join(u' ');
    }
};
SI_ALL_ENGINES(AddressTest);

// One scenario: the sheet columns the host leaves unloaded, optional setup SQL, and the key
// strings card 1 should end with.
struct KeyCase {
    const char* name;
    QList<int> skipped;
    const char* arrange;  // SQL run before the import, or nullptr
    QString addrKeys;     // "ADDR_ID:ADDR_TYPE" of the card, by key
    QString phoneKeys;    // "PH_ID:PH_TYPE"
};

// Columns 14 and 15 feed the passport address (type 0), 16 and 17 the actual address (type 1), 19
// the work phone (type 1) and 18 the home phone (type 2). With rows already stored for person 99,
// the new keys are the table maximum plus two: ADDR 10 gives 12 and PHONES 7 gives 9. A lone post
// code still writes the passport address.
TEST_P(AddressTest, KeysAndTypes) {
    const KeyCase cases[] = {
        {"empty tables, everything loaded", {}, nullptr, "1:0 2:1", "1:1 2:2"},
        {"only the actual address and the home phone",
         {14, 15, 19},
         "INSERT INTO ADDR (ADDR_ID, PERS_ID, ADDR_TYPE) VALUES (10, 99, 0);"
         "INSERT INTO PHONES (PH_ID, PERS_ID, PH_TYPE) VALUES (7, 99, 1)",
         "12:1",
         "9:2"},
        {"only the passport address and the work phone", {16, 17, 18}, nullptr, "1:0", "1:1"},
        {"only a post code", {15, 16, 17, 18, 19}, nullptr, "1:0", ""},
        {"nothing loaded", {14, 15, 16, 17, 18, 19}, nullptr, "", ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        if (c.arrange) {
            // The setup holds several statements, and each is run on its own.
            for (const QString& sql : QString::fromUtf8(c.arrange).split(u';')) db().exec(sql);
        }
        ScriptedHost host;
        for (int column : c.skipped) host.skipColumn(column);
        ASSERT_EQ(run({Card(1)}, host), QString());
        EXPECT_EQ(keys("SELECT ADDR_ID AS K, ADDR_TYPE AS T FROM ADDR WHERE PERS_ID = 1 "
                       "ORDER BY ADDR_ID"),
                  c.addrKeys);
        EXPECT_EQ(keys("SELECT PH_ID AS K, PH_TYPE AS T FROM PHONES WHERE PERS_ID = 1 "
                       "ORDER BY PH_ID"),
                  c.phoneKeys);
    }
}

// Oversized values are cut and remarked: a 101-character address keeps 100 and a 51-character
// phone keeps 50. The post code 99999 is stored as NULL with a NotInSet remark, and the quoted
// address text is stored unchanged. Remarks follow column order for sheet row 2, the first card.
TEST_P(AddressTest, ValuesAndRemarksInColumnOrder) {
    ASSERT_EQ(run({With(Card(1), {{14, 101000},
                                  {15, QString(101, u'п')},
                                  {16, 99999},
                                  {17, "Фактический, кв. 'угловая'"},
                                  {18, QString(51, u'8')},
                                  {19, "+7 (495) 000-00-00"}})}),
              QString());
    EXPECT_EQ(value("SELECT POST_CODE FROM ADDR WHERE ADDR_TYPE = 0"), "101000");
    EXPECT_EQ(value("SELECT ADDR_STR FROM ADDR WHERE ADDR_TYPE = 0"), QString(100, u'п'));
    EXPECT_EQ(value("SELECT POST_CODE FROM ADDR WHERE ADDR_TYPE = 1"), "NULL");
    EXPECT_EQ(value("SELECT ADDR_STR FROM ADDR WHERE ADDR_TYPE = 1"), "Фактический, кв. 'угловая'");
    EXPECT_EQ(value("SELECT PH_NUMBER FROM PHONES WHERE PH_TYPE = 1"), "+7 (495) 000-00-00");
    EXPECT_EQ(value("SELECT PH_NUMBER FROM PHONES WHERE PH_TYPE = 2"), QString(50, u'8'));
    const QStringList expected = {RemarkLine(2, remark::Truncated, 15),
                                  RemarkLine(2, remark::NotInSet, 16),
                                  RemarkLine(2, remark::Truncated, 18)};
    EXPECT_EQ(state_.remarks.lines(), expected);
}

// Every loaded address and phone column writes its row even with empty cells. Two cards therefore
// give two addresses and two phones each, all NULL, and the keys run on across cards: 1 and 2 for
// card 1, 3 and 4 for card 2.
TEST_P(AddressTest, LoadedColumnsWithEmptyCellsStillWriteTheirRows) {
    ASSERT_EQ(run({Card(1), Card(2)}), QString());
    EXPECT_EQ(count("ADDR"), 4);
    EXPECT_EQ(count("PHONES"), 4);
    EXPECT_EQ(count("ADDR WHERE ADDR_STR IS NULL AND POST_CODE IS NULL"), 4);
    EXPECT_EQ(count("PHONES WHERE PH_NUMBER IS NULL"), 4);
    EXPECT_EQ(keys("SELECT ADDR_ID AS K, PERS_ID AS T FROM ADDR ORDER BY ADDR_ID"),
              "1:1 2:1 3:2 4:2");
}

// With keep set but no stored card to match, the rows are appended with fresh keys as in a plain
// run.
TEST_P(AddressTest, KeepDataOnANewCardAppendsAsUsual) {
    host_.keep = true;
    ASSERT_EQ(run({With(Card(1), {{15, "Адрес"}})}), QString());
    EXPECT_EQ(keys("SELECT ADDR_ID AS K, ADDR_TYPE AS T FROM ADDR ORDER BY ADDR_ID"), "1:0 2:1");
}

// Card(1) carries the stored passport, so keeping data and answering overwrite edits the card in
// place. Of the two passport addresses, only the lower key, 3, takes the new text, and 4 stays.
TEST_P(AddressTest, KeepDataUpdatesOnlyTheFirstAddressOfAType) {
    db().exec(
        "INSERT INTO PERSON (PERS_ID, FAM, PSP_SER, PSP_NUM) VALUES (1, 'Ф', '45 01', '100001')");
    db().exec(
        "INSERT INTO ADDR (ADDR_ID, PERS_ID, ADDR_TYPE, ADDR_STR) VALUES (3, 1, 0, 'первый')");
    db().exec(
        "INSERT INTO ADDR (ADDR_ID, PERS_ID, ADDR_TYPE, ADDR_STR) VALUES (4, 1, 0, 'второй')");
    host_.keep = true;
    host_.answers = {{true, false}};
    host_.skipColumns({16, 17});
    ASSERT_EQ(run({With(Card(1), {{15, "новый"}})}), QString());
    EXPECT_EQ(values("SELECT ADDR_STR FROM ADDR ORDER BY ADDR_ID"),
              (QStringList{"новый", "второй"}));
}

}  // namespace
}  // namespace test
