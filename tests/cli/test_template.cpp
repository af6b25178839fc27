// sheetintake-cli template: an empty input workbook our reader reads back.

#include <QFile>
#include <QTemporaryDir>

#include "cli_runner.h"
#include "common/test_db.h"
#include "common/zip_package.h"
#include "import/run.h"
#include "sheet/columns.h"
#include "sheet/workbook.h"

namespace test {
namespace {

// Each test starts from a template freshly written into its own temporary folder, with a config
// folder beside it. The Cyrillic file name means every test also runs the command on a non-ASCII
// path.
class TemplateTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("шаблон.xlsx");
        // The second argument is the config folder the CLI runs against, kept inside the temporary
        // folder.
        const CliResult r = RunCli({"template", path_}, dir_.filePath("config"));
        ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
        // A successful template run writes nothing to standard output; errors go to errText.
        ASSERT_TRUE(r.out.isEmpty());
    }
    QTemporaryDir dir_;
    QString path_;
};

// lastRow() of 1 means the caption row is the only row. Each column from 1 to kColumnCount must
// carry its caption in row 1 and an empty string in row 2.
TEST_F(TemplateTest, ReadsBackAsAnEmptySheetWithTheCaptions) {
    std::unique_ptr<sheet::Workbook> book = sheet::OpenWorkbook(path_);
    EXPECT_EQ(book->lastRow(), 1);
    for (int c = 1; c <= sheet::kColumnCount; ++c) {
        EXPECT_EQ(book->cellText(1, c), sheet::ColumnCaption(c)) << c;
        EXPECT_EQ(book->cellText(2, c), QString()) << c;
    }
}

TEST_F(TemplateTest, FrozenHeaderFormatsAndLists) {
    // The package parts are checked as raw XML text, not through the workbook reader.
    const QString sheetXml = QString::fromUtf8(ReadZipMember(path_, "xl/worksheets/sheet1.xml"));
    const QString styles = QString::fromUtf8(ReadZipMember(path_, "xl/styles.xml"));
    // A frozen pane with ySplit 1 keeps the caption row visible while scrolling.
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("state=\"frozen\""))) << sheetXml.toStdString();
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("ySplit=\"1\"")));
    // Text (built-in format 49) and the date format.
    EXPECT_TRUE(styles.contains(QStringLiteral("numFmtId=\"49\"")));
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"dd.mm.yyyy\"")));
    // Each entry pairs a column's validation range, which starts at row 2 below the captions, with
    // the quoted inline list expected for it.
    const struct {
        const char* range;
        const char* list;
    } lists[] = {
        {"D2:D1048576", "\"Ж,М\""},
        {"G2:G1048576", "\"ГР,ГР2,ИГ,БГ\""},
        {"T2:T1048576", "\"ДО,НО,ООО,СОО,НПО,СПО,НВО,ВО,ВОПК,ВОБ,ВОСМ,ВОС,ВОМ\""},
        {"AO2:AO1048576", "\"ОСН,СОВМ\""},
        {"AP2:AP1048576", "\"ПОСТ,ВРЕМ\""},
    };
    for (const auto& l : lists) {
        // The search runs from the range's sqref to the next closing dataValidation tag, so the
        // list must sit inside that same validation and not in a neighbouring one.
        const qsizetype at = sheetXml.indexOf(QStringLiteral("sqref=\"%1\"").arg(l.range));
        ASSERT_GE(at, 0) << l.range;
        const qsizetype end = sheetXml.indexOf(QStringLiteral("</dataValidation>"), at);
        EXPECT_TRUE(sheetXml.mid(at, end - at).contains(QString::fromUtf8(l.list))) << l.range;
    }
}

TEST_F(TemplateTest, NeverReplacesAnExistingFile) {
    // If the file cannot be opened, the snapshot falls back to an empty array, and the later byte
    // comparison then fails.
    const QByteArray before = [&] {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const CliResult r = RunCli({"template", path_}, dir_.filePath("config"));
    // A second run onto the file SetUp already wrote must exit with 2, name the path in its error,
    // and leave the file's bytes unchanged.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.errText().contains(path_));
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(TemplateTest, UsageError) {
    // template without a path is a usage error: exit code 2, with the command named in the
    // message.
    const CliResult r = RunCli({"template"}, dir_.filePath("config"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.errText().contains("template"));
}

// The template as an operator fills it: typed values in the text-formatted
// columns stay text, so leading zeros survive.
TEST_F(TemplateTest, FilledTemplateImports) {
    // Row 2 is spliced in as inline-string cells just before the closing sheetData tag. The cells
    // hold text as it was typed, the way a filled text-formatted column would.
    QByteArray sheetXml = ReadZipMember(path_, "xl/worksheets/sheet1.xml");
    auto cell = [](const char* ref, const QString& text) {
        return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>")
            .arg(QLatin1String(ref), text)
            .toUtf8();
    };
    // H2, J2 and K2 start with zeros. The INN, PSP_SER and PSP_NUM checks below fail if any step
    // turns these values into numbers.
    const QByteArray row = "<row r=\"2\">" + cell("A2", "Иванова") + cell("B2", "Анна") +
                           cell("C2", "Петровна") + cell("D2", "Ж") + cell("G2", "ГР") +
                           cell("H2", "012345678901") + cell("J2", "0045") + cell("K2", "012345") +
                           "</row>";
    const qsizetype end = sheetXml.indexOf("</sheetData>");
    // The closing tag must be found past position 0 before anything is inserted, or the splice
    // would corrupt the part.
    ASSERT_GT(end, 0);
    sheetXml.insert(end, row);
    ReplaceZipMember(path_, "xl/worksheets/sheet1.xml", sheetXml);

    TestDatabase db(Engine::SQLite);
    const QString connection = db.connectionString();
    // The --skip values are passed through as they stand; this test's outcome relies on them.
    const CliResult r = RunCli({"import", "--connection", connection, "--skip", "50,54", path_},
                               dir_.filePath("config"));
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_TRUE(r.outText().contains("добавлено карточек: 1")) << r.outText().toStdString();
    EXPECT_TRUE(r.outText().contains("Без замечаний.")) << r.outText().toStdString();
    EXPECT_EQ(db.scalar("SELECT INN FROM PERSON").toString(), "012345678901");
    EXPECT_EQ(db.scalar("SELECT PSP_SER FROM PERSON").toString(), "0045");
    EXPECT_EQ(db.scalar("SELECT PSP_NUM FROM PERSON").toString(), "012345");
    // With D2 set as above, the stored MALE flag must be 0.
    EXPECT_EQ(db.scalar("SELECT MALE FROM PERSON").toInt(), 0);
}

TEST_F(TemplateTest, EmptyTemplateImportsNothing) {
    // Importing the untouched template must succeed and print exactly the report that BuildReport
    // makes from two empty lists.
    TestDatabase db(Engine::SQLite);
    const CliResult r =
        RunCli({"import", "--connection", db.connectionString(), path_}, dir_.filePath("config"));
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(r.outText(), import::BuildReport({}, {}));
}

}  // namespace
}  // namespace test
