// What the import stores for cells that do not hold plain values: 1C's empty
// cells written as error cells, formulas whose result the file does not hold,
// zero-padded numbers and control characters, on every engine.

#include <QFile>

#include "common/zip_package.h"
#include "import/remarks.h"
#include "import_fixture.h"
#include "sheet/columns.h"
#include "sheet/xlsx_text.h"

namespace test {
namespace {

namespace remark = import::remark;
namespace col = sheet::column;

const QString kWritten = QStringLiteral(SI_SOURCE_DIR "/tests/data/written/");

QByteArray Escaped(const QString& text) {
    QByteArray out = text.toUtf8();
    out.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    return out;
}

// The sheetData of a hand-built package: every value an inline string, and
// the extra cells (already written XML, keyed by column) in their places.
QByteArray SheetData(const QList<SheetRow>& rows, const QMap<int, QByteArray>& extraOfRow2) {
    QByteArray data;
    int number = 2;
    for (const SheetRow& row : rows) {
        data += "<row r=\"" + QByteArray::number(number) + "\">";
        for (int column = 1; column <= sheet::kColumnCount; ++column) {
            const QByteArray ref = sheet::CellReference(number, column).toUtf8();
            if (number == 2 && extraOfRow2.contains(column)) {
                QByteArray cell = extraOfRow2.value(column);
                cell.replace("@", ref);
                data += cell;
            } else if (row.contains(column)) {
                data += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                        Escaped(row.value(column).toString()) + "</t></is></c>";
            }
        }
        data += "</row>";
        ++number;
    }
    return data;
}

class ReadCellsTest : public ImportTest {
protected:
    QString package(const QList<SheetRow>& rows, const QMap<int, QByteArray>& extra) {
        const QString file = dir_.filePath(QStringLiteral("package%1.xlsx").arg(++packages_));
        WriteZipPackage(file, MinimalXlsx(SheetData(rows, extra)));
        return file;
    }
    QString runPackage(const QList<SheetRow>& rows, const QMap<int, QByteArray>& extra) {
        state_ = import::RunState();
        return runFile(db(), package(rows, extra), host_, state_);
    }
    QString runWritten(const char* file) {
        state_ = import::RunState();
        return runFile(db(), kWritten + QString::fromUtf8(file), host_, state_);
    }
    QVariantMap card(int n) {
        return db()
            .rows(QStringLiteral("SELECT * FROM PERSON WHERE FAM = 'Фамилия%1'").arg(n))
            .value(0);
    }

private:
    int packages_ = 0;
};
SI_ALL_ENGINES(ReadCellsTest);

// 1C writes empty cells as <c t="e"/>: the row loads as if they were empty.
TEST_P(ReadCellsTest, EmptyErrorCellsOfOneCAreEmpty) {
    const QMap<int, QByteArray> empties = {
        {col::Birthplace, "<c r=\"@\" t=\"e\"/>"},
        {col::PassportPlace, "<c r=\"@\" t=\"e\"><v></v></c>"},
        {16, "<c r=\"@\" s=\"0\" t=\"e\"/>"},
    };
    EXPECT_EQ(runPackage({Card(1), Card(2)}, empties), QString());
    EXPECT_EQ(state_.counters.cardsAdded, 2);
    EXPECT_TRUE(state_.remarks.lines().isEmpty())
        << state_.remarks.lines().join(u'\n').toStdString();
    EXPECT_EQ(Shown(card(1).value("PSP_PLACE")), "NULL");
}

struct WrittenCase {
    const char* file;
    const char* place;  // PSP_PLACE of card 1
    const char* date;   // PSP_DATE of card 1
    bool remarks;       // the two formula cells are named in remarks
};

// Library writers leave formulas uncalculated; their cells are stored as
// empty, with a remark each. LibreOffice's recalculated copies store results.
TEST_P(ReadCellsTest, FormulasWithoutResultAreNotStored) {
    const WrittenCase cases[] = {
        {"formulas-xlsxwriter.xlsx", "NULL", "NULL", true},
        {"formulas-openpyxl.xlsx", "NULL", "NULL", true},
        {"formulas-xlwt.xls", "NULL", "NULL", true},
        {"formulas-libreoffice.xlsx", "ОВД района", "2010-05-17", false},
        {"formulas-libreoffice.xls", "123", "2010-05-17", false},
    };
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.file);
        resetDatabase();
        EXPECT_EQ(runWritten(c.file), QString());
        EXPECT_EQ(state_.counters.cardsAdded, 2);
        const QVariantMap first = card(1);
        EXPECT_EQ(Shown(first.value("PSP_PLACE")), c.place);
        EXPECT_EQ(Shown(first.value("PSP_DATE")), c.date);
        const QStringList expected =
            c.remarks ? QStringList{RemarkLine(2, remark::FormulaNotCalculated, col::PassportPlace),
                                    RemarkLine(2, remark::FormulaNotCalculated, col::PassportDate)}
                      : QStringList();
        EXPECT_EQ(state_.remarks.lines(), expected);
    }
}

// A passport number typed 012345 under "000000" is stored as shown, and then
// finds the card already stored with that number.
TEST_P(ReadCellsTest, ZeroPaddedNumbersAreStoredAsShown) {
    for (const char* file : {"zero-padded-xlsxwriter.xlsx", "zero-padded-libreoffice.xlsx",
                             "zero-padded-xlwt.xls", "zero-padded-libreoffice.xls"}) {
        SCOPED_TRACE(file);
        resetDatabase();
        EXPECT_EQ(runWritten(file), QString());
        const QVariantMap first = card(1);
        EXPECT_EQ(Shown(first.value("PSP_NUM")), "012345");
        EXPECT_EQ(Shown(first.value("INN")), "000771234567");
        EXPECT_EQ(Shown(first.value("STRAH")), "012-345-678 01");
        EXPECT_EQ(Shown(card(2).value("PSP_NUM")), "1234567");

        // The same passport typed as text is a duplicate, not a second card.
        ScriptedHost host;
        host.answers = {{false, false}};  // skip it
        import::RunState state;
        EXPECT_EQ(runOn(db(), {With(Card(1), {{col::PassportNumber, QStringLiteral("012345")}})},
                        host, state),
                  QString());
        EXPECT_EQ(host.questions.size(), 1);
        EXPECT_EQ(state.counters.duplicatesIgnored, 1);
        EXPECT_EQ(count("PERSON"), 2);
    }
}

// A NUL or another control character in a cell is removed with a remark;
// the run goes on and the other cells keep their text.
TEST_P(ReadCellsTest, ControlCharactersAreRemoved) {
    const QMap<int, QByteArray> bad = {
        {col::PassportPlace, "<c r=\"@\" t=\"inlineStr\"><is><t>ОВД_x0000_ района</t></is></c>"},
        {col::AddressPassport,
         "<c r=\"@\" t=\"inlineStr\"><is><t>ул. Ленина,_x0007_&#10;д. 1</t></is></c>"},
        {col::Surname, "<c r=\"@\" t=\"inlineStr\"><is><t>Фамилия_x0000_1</t></is></c>"},
    };
    EXPECT_EQ(runPackage({Card(1), Card(2)}, bad), QString());
    EXPECT_EQ(state_.counters.cardsAdded, 2);
    const QVariantMap first = card(1);
    EXPECT_EQ(Shown(first.value("FAM")), "Фамилия1");
    EXPECT_EQ(Shown(first.value("PSP_PLACE")), "ОВД района");
    const QStringList expected = {
        RemarkLine(2, remark::CharactersRemoved, col::Surname),
        RemarkLine(2, remark::CharactersRemoved, col::PassportPlace),
        RemarkLine(2, remark::CharactersRemoved, col::AddressPassport),
    };
    QStringList got = state_.remarks.lines();
    got.sort();
    QStringList want = expected;
    want.sort();
    EXPECT_EQ(got, want);
    // The line break typed in the address stays.
    EXPECT_TRUE(values(QStringLiteral("SELECT ADDR_STR FROM ADDR"))
                    .contains(QStringLiteral("ул. Ленина,\nд. 1")))
        << values(QStringLiteral("SELECT ADDR_STR FROM ADDR")).join(u'|').toStdString();
}

// The same for raw control characters in .xls text.
TEST_P(ReadCellsTest, ControlCharactersInXlsTextAreRemoved) {
    EXPECT_EQ(runWritten("control-characters-xlwt.xls"), QString());
    EXPECT_EQ(state_.counters.cardsAdded, 2);
    const QVariantMap first = card(1);
    EXPECT_EQ(Shown(first.value("BIRTHPLACE")), "г. Москва");
    EXPECT_EQ(Shown(first.value("PSP_PLACE")), "ОВД\nрайона");
    EXPECT_EQ(state_.remarks.lines(),
              QStringList{RemarkLine(2, remark::CharactersRemoved, col::Birthplace)});
}

}  // namespace
}  // namespace test
