// The marked-up copy: read back with the program's own reader it gives the
// rows as imported, each row's outcome, the remarks as comments on filled
// cells and the run's report sheet; fixed and imported again it loads exactly
// the rows the first run did not.

#include <QFileInfo>
#include <QRegularExpression>

#include "common/zip_package.h"
#include "import/marked_copy.h"
#include "import/remarks.h"
#include "import_fixture.h"
#include "sheet/workbook.h"
#include "support/error.h"

namespace test {
namespace {

namespace remark = import::remark;
// The outcome column sits just after the sheet's data columns; the checks below show it as column
// BI.
constexpr int kOutcomeColumn = sheet::kColumnCount + 1;

class MarkedCopyTest : public ImportTest {
protected:
    // Writes the copy of the last run of `input` and returns its path.
    QString writeCopy(const QString& input, const QString& name = QStringLiteral("copy.xlsx")) {
        // The copy is given the input path, a user, a connection string carrying a password and a
        // fixed time; the report test checks the first three appear and the password does not.
        const QString path = dir_.filePath(name);
        import::WriteMarkedCopy(path, state_,
                                {input, QStringLiteral("ADMIN"),
                                 QStringLiteral("Provider=SQLite;Data Source=/x/host.db;"
                                                "Password=tajna"),
                                 QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))});
        return path;
    }

    // The outcome column of rows 2..last.
    static QStringList Outcomes(const QString& copy) {
        const std::unique_ptr<sheet::Workbook> book = sheet::OpenWorkbook(copy);
        QStringList outcomes;
        // lastRow covers rows the run never reached too, so those still get an outcome.
        for (int r = sheet::kFirstDataRow; r <= book->lastRow(); ++r) {
            outcomes.append(book->cellText(r, kOutcomeColumn));
        }
        return outcomes;
    }
};
SI_ALL_ENGINES(MarkedCopyTest);

// answers feed the duplicate questions, stopAfterRows of -1 lets the run go to the end, and
// outcomes lists one text per data row.
struct OutcomeCase {
    const char* name;
    QList<SheetRow> rows;
    QList<ScriptedHost::Answer> answers;
    bool keep;
    int stopAfterRows;
    // Adds cells the rows cannot express (error values).
    std::function<void(XlsxBuilder&)> extra;
    // A table whose inserts the database refuses.
    const char* refusedTable;
    QStringList outcomes;  // a text ending in "*" is compared as a prefix
};

// In the failing cases the row after the failure is "не прочитана", so a failed row ends the run;
// in the first case the row holding only column 1 ends reading, and it and the card after it are
// not read.
TEST_P(MarkedCopyTest, EveryRowGetsItsOutcome) {
    const OutcomeCase cases[] = {
        {"added, skipped for want of a name, duplicate skipped, not read after the end",
         {Card(1), With(Card(2), {{2, QString()}}), Card(1), SheetRow{{1, QStringLiteral("Хвост")}},
          Card(3)},
         {{false, true}},
         false,
         -1,
         {},
         nullptr,
         {"добавлена", "пропущена: нет ФИО", "пропущена: дубликат паспорта", "не прочитана",
          "не прочитана"}},
        {"overwritten, with and without kept data",
         {Card(1), Card(1)},
         {{true, true}},
         false,
         -1,
         {},
         nullptr,
         {"добавлена", "перезаписана"}},
        {"overwritten keeping data",
         {Card(1), Card(1)},
         {{true, true}},
         true,
         -1,
         {},
         nullptr,
         {"добавлена", "перезаписана с сохранением данных"}},
        {"Stop: the rows after the stopping point are not read",
         {Card(1), Card(2), Card(3), Card(4)},
         {},
         false,
         2,
         {},
         nullptr,
         {"добавлена", "добавлена", "не прочитана", "не прочитана"}},
        {"a cell holding an error value fails its row",
         {Card(1), With(Card(2), Job("Инженер", "ОГМ")), Card(3)},
         {},
         false,
         -1,
         [](XlsxBuilder& sheet) { sheet.error(3, 43, QStringLiteral("#N/A")); },
         nullptr,
         {"добавлена", "не записана: *", "не прочитана"}},
        {"a database error fails its row with the engine's text",
         {Card(1), With(Card(2), Job("Инженер", "ОГМ")), Card(3)},
         {},
         false,
         -1,
         {},
         "Appointment",
         {"добавлена", "не записана: ошибка базы данных: *", "не прочитана"}},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetDatabase();
        // A null refusedTable leaves the database accepting every insert.
        if (c.refusedTable) refuseInserts(QString::fromUtf8(c.refusedTable));
        const QString input = writeSheet(c.rows, c.extra);
        ScriptedHost host;
        host.answers = c.answers;
        host.keep = c.keep;
        host.stopAfterRows = c.stopAfterRows;
        // A fresh state per case keeps one case's rows and remarks out of the next copy.
        state_ = import::RunState{};
        // The result is not checked because failing cases return an error text; only the copy is
        // examined.
        runFile(db(), input, host, state_);
        const QStringList outcomes = Outcomes(writeCopy(input));
        ASSERT_EQ(outcomes.size(), c.outcomes.size()) << outcomes.join(" | ").toStdString();
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            const QString& want = c.outcomes[i];
            // A trailing "*" needs the outcome to start with the rest and to add some detail after
            // it.
            if (want.endsWith(u'*')) {
                EXPECT_TRUE(outcomes[i].startsWith(want.chopped(1)) &&
                            outcomes[i] != want.chopped(1))
                    << "row " << i + 2 << ": " << outcomes[i].toStdString();
            } else {
                EXPECT_EQ(outcomes[i], want) << "row " << i + 2;
            }
        }
    }
}

// The style index of a cell in the first sheet's XML, -1 when it has none.
int StyleOf(const QByteArray& sheetXml, const QString& ref) {
    // The quote after the reference keeps "A2" from matching "A20"; the s attribute must follow r
    // inside the same tag.
    const QRegularExpression cell(QStringLiteral("<c r=\"%1\"[^>]* s=\"(\\d+)\"").arg(ref));
    const QRegularExpressionMatch m = cell.match(QString::fromUtf8(sheetXml));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The fill of a cell format (cellXfs entry) in styles.xml.
int FillOf(const QByteArray& stylesXml, int style) {
    const QString styles = QString::fromUtf8(stylesXml);
    const qsizetype xfs = styles.indexOf(QStringLiteral("<cellXfs"));
    QRegularExpression xf(QStringLiteral("<xf [^>]*fillId=\"(\\d+)\""));
    // Matching starts at cellXfs, so entries of any earlier xf list are not counted; the n-th
    // match is cell format n.
    QRegularExpressionMatchIterator it = xf.globalMatch(styles, xfs);
    for (int i = 0; it.hasNext(); ++i) {
        const QRegularExpressionMatch m = it.next();
        if (i == style) return m.captured(1).toInt();
    }
    return -1;
}

// Row 2 has a 13-digit column 8 and a date, row 3 an odd column 4 and a zero-led column 11, and
// row 4 repeats card 1 and is answered with skip.
TEST_P(MarkedCopyTest, ValuesCommentsFillsAndTheReportSheet) {
    const QList<SheetRow> rows = {
        With(Card(1), {{8, QStringLiteral("1234567890123")}, {5, QDate(1980, 5, 17)}}),
        With(Card(2), {{4, QStringLiteral("X")}, {11, QStringLiteral("000123")}}),
        Card(1),
    };
    const QString input = writeSheet(rows);
    host_.answers = {{false, true}};
    ASSERT_EQ(runFile(db(), input, host_, state_), QString());
    const QString copy = writeCopy(input);

    // Every value as the import read it, the header as the input had it.
    const std::unique_ptr<sheet::Workbook> in = sheet::OpenWorkbook(input);
    const std::unique_ptr<sheet::Workbook> out = sheet::OpenWorkbook(copy);
    // The copy has the same rows as the input; no row is added or dropped.
    ASSERT_EQ(out->lastRow(), in->lastRow());
    for (int r = 1; r <= in->lastRow(); ++r) {
        for (int c = 1; c <= sheet::kColumnCount; ++c) {
            ASSERT_EQ(out->cellText(r, c), in->cellText(r, c)) << "row " << r << " column " << c;
        }
    }
    EXPECT_EQ(out->cellText(1, kOutcomeColumn), "Результат");
    // The date cell comes back as dd.MM.yyyy text, and the leading zeros of the number text are
    // kept.
    EXPECT_EQ(out->cellText(2, 5), "17.05.1980");
    EXPECT_EQ(out->cellText(3, 11), "000123");

    // The remarks as comments on their cells; the duplicate's on the outcome.
    const QString comments = QString::fromUtf8(ReadZipMember(copy, "xl/comments1.xml"));
    struct Note {
        const char* ref;
        QString text;
    };
    const Note notes[] = {
        {"H2", QString::fromUtf8(remark::Truncated).replace("%s", "ИНН")},
        {"D3", QString::fromUtf8(remark::NotInSet).replace("%s", "Пол")},
        {"BI4", QString::fromUtf8(remark::DuplicateSkipped) + " (тот же паспорт, что в строке 2)"},
    };
    for (const Note& n : notes) {
        const QRegularExpression note(
            QStringLiteral("<comment ref=\"%1\"[^>]*>.*?<t[^>]*>([^<]*)</t>").arg(n.ref));
        const QRegularExpressionMatch m = note.match(comments);
        ASSERT_TRUE(m.hasMatch()) << n.ref;
        // The comment XML escapes quotes, so they are restored before comparing with the remark
        // text.
        EXPECT_EQ(m.captured(1).replace("&quot;", "\""), n.text) << n.ref;
    }
    // Exactly three comments: no other cell received one.
    EXPECT_EQ(comments.count(QStringLiteral("<comment ")), 3);

    // Remark cells filled, plain cells not, outcomes coloured by kind.
    const QByteArray sheetXml = ReadZipMember(copy, "xl/worksheets/sheet1.xml");
    const QByteArray styles = ReadZipMember(copy, "xl/styles.xml");
    const int remarkStyle = StyleOf(sheetXml, "H2");
    EXPECT_GT(FillOf(styles, remarkStyle), 0);
    EXPECT_EQ(StyleOf(sheetXml, "D3"), remarkStyle);
    // A2 has no style attribute, so StyleOf gives -1 and style 0 is checked in its place.
    EXPECT_LE(FillOf(styles, std::max(0, StyleOf(sheetXml, "A2"))), 0);
    EXPECT_GT(FillOf(styles, StyleOf(sheetXml, "BI2")), 0);
    EXPECT_NE(StyleOf(sheetXml, "BI2"), StyleOf(sheetXml, "BI4")) << "added and skipped alike";
    // The header row is frozen, and the filter spans the header through the outcome column down to
    // the last row.
    EXPECT_TRUE(sheetXml.contains("<pane ySplit=\"1\""));
    EXPECT_TRUE(sheetXml.contains("<autoFilter ref=\"A1:BI4\""));

    // The second sheet: where the run came from and went, and its statistics.
    EXPECT_TRUE(ReadZipMember(copy, "xl/workbook.xml").contains("name=\"Отчёт\""));
    const QString report = QString::fromUtf8(ReadZipMember(copy, "xl/worksheets/sheet2.xml"));
    for (const QString& text :
         {QStringLiteral("Пользователь"), QStringLiteral("ADMIN"),
          QStringLiteral("04.03.2026 05:06:07"),
          QStringLiteral("Provider=SQLite;Data Source=/x/host.db"), QStringLiteral("считано строк"),
          QStringLiteral("проигнорировано дубликатов"), QStringLiteral("sheet1.xlsx")}) {
        EXPECT_TRUE(report.contains(text)) << text.toStdString();
    }
    EXPECT_FALSE(report.contains("tajna")) << "the password is never written";
#ifdef Q_OS_UNIX
    EXPECT_TRUE(QFileInfo(copy).permissions() & QFile::ReadOther)
        << "an ordinary file, not a private temporary one";
#endif
    // The read-rows counter is 3, as written in a value cell.
    EXPECT_TRUE(report.contains("<v>3</v>")) << "three rows read";
}

TEST_P(MarkedCopyTest, TheFixedCopyLoadsExactlyTheRowsNotLoadedBefore) {
    // Row 3 lacks its first name, and the run is stopped after three rows.
    const QList<SheetRow> rows = {Card(1), With(Card(2), {{2, QString()}}), Card(3), Card(4),
                                  Card(5)};
    const QString input = writeSheet(rows);
    host_.stopAfterRows = 3;
    ASSERT_EQ(runFile(db(), input, host_, state_), QString());
    // Cards 1 and 3 were added; card 2 was skipped and the last two rows were never read.
    ASSERT_EQ(count("PERSON"), 2);
    const QString copy = writeCopy(input);
    ASSERT_EQ(Outcomes(copy), (QStringList{"добавлена", "пропущена: нет ФИО", "добавлена",
                                           "не прочитана", "не прочитана"}));

    // The operator fills the marked cell and saves: every cell as the copy
    // holds it, as text, the outcome column included.
    const QString fixed = dir_.filePath("fixed.xlsx");
    {
        // Every cell goes back as text, so the second run must read the outcome column without
        // taking it as data.
        const std::unique_ptr<sheet::Workbook> book = sheet::OpenWorkbook(copy);
        XlsxBuilder sheet(fixed);
        for (int r = 1; r <= book->lastRow(); ++r) {
            for (int c = 1; c <= kOutcomeColumn; ++c) {
                const QString text = book->cellText(r, c);
                if (!text.isEmpty()) sheet.text(r, c, text);
            }
        }
        // Row 3, column 2 gets the missing first name.
        sheet.text(3, 2, QStringLiteral("Мария"));
    }
    ScriptedHost again;
    again.answers = {{false, true}};
    import::RunState second;
    ASSERT_EQ(runFile(db(), fixed, again, second), QString());
    // All five rows are read; cards 2, 4 and 5 are added and the two already loaded are met as
    // duplicates and skipped.
    EXPECT_EQ(second.counters.rowsRead, 5);
    EXPECT_EQ(second.counters.cardsAdded, 3);
    EXPECT_EQ(second.counters.duplicatesIgnored, 2);
    EXPECT_EQ(count("PERSON"), 5);
    EXPECT_EQ(value("SELECT IM FROM PERSON WHERE PSP_NUM = '100002'"), "Мария");
}

// Writing the copy over its own input throws AppError, and the input's sheet stays byte for byte
// the same.
TEST_P(MarkedCopyTest, RefusesToReplaceItsInput) {
    const QString input = writeSheet({Card(1)});
    ASSERT_EQ(runFile(db(), input, host_, state_), QString());
    const QByteArray before = ReadZipMember(input, "xl/worksheets/sheet1.xml");
    try {
        import::WriteMarkedCopy(input, state_, {input, {}, {}, {}});
        ADD_FAILURE() << "the input was replaced";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains("входной файл")) << e.message().toStdString();
    }
    EXPECT_EQ(ReadZipMember(input, "xl/worksheets/sheet1.xml"), before);

    // Nor the database's own file, whatever its name ends with.
    if (db().storage() != Engine::SQLite) return;
    const QString database = db().sqlitePath();
    const qint64 size = QFileInfo(database).size();
    try {
        import::WriteMarkedCopy(database, state_,
                                {input, {}, "Provider=SQLite;Data Source=" + database, {}});
        ADD_FAILURE() << "the database was replaced";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains("файл базы данных")) << e.message().toStdString();
    }
    EXPECT_EQ(QFileInfo(database).size(), size);
}

// The default path swaps only the last suffix for " - результат.xlsx", so .xls becomes .xlsx; the
// connection shown drops every password key, whatever its case, including a quoted value holding a
// semicolon.
TEST(MarkedCopyNames, DefaultPathAndConnectionShown) {
    EXPECT_EQ(import::MarkedCopyDefaultPath("/data/сотрудники.xls"),
              "/data/сотрудники - результат.xlsx");
    EXPECT_EQ(import::MarkedCopyDefaultPath("/data/list.2026.xlsx"),
              "/data/list.2026 - результат.xlsx");
    EXPECT_EQ(import::ConnectionShown(
                  "Provider=PostgreSQL;Host=h;Database=kadry;User ID=u;password=\"a;b\";PWD=x"),
              "Provider=PostgreSQL;Host=h;Database=kadry;User ID=u");
}

}  // namespace
}  // namespace test
