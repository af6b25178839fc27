/*
 * Runs the import scenario tests: they build workbooks from row maps, run the real import into a
 * test database per engine, and read results back as text. SetUp checks the temporary directory,
 * then creates a database through newDatabase, which seeds row 1 of KOVK. run() resets state_,
 * writes a newly numbered workbook and calls runFile. runFile sets the host's file and turns an
 * AppError into its message. value, values and count read results through Shown, and refuseInserts
 * makes a table reject new rows through a trigger.
 */
#include "import_fixture.h"

#include <QDate>
#include <QDateTime>

#include "sheet/columns.h"
#include "support/error.h"

namespace test {

// An invalid value and a null both print "NULL", and a QDateTime keeps only its date. A double
// with no fraction prints as an integer, so 42.0 gives "42", while 42.5 goes through toString.
QString Shown(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    switch (value.typeId()) {
        case QMetaType::QDate:
            return value.toDate().toString(Qt::ISODate);
        case QMetaType::QDateTime:
            return value.toDateTime().date().toString(Qt::ISODate);
        case QMetaType::Double: {
            const double d = value.toDouble();
            if (d == static_cast<double>(static_cast<long long>(d))) {
                return QString::number(static_cast<long long>(d));
            }
            return value.toString();
        }
        default:
            return value.toString();
    }
}

// The map keys are sheet column numbers. The date is fixed, so expectations can name 2020-01-15.
SheetRow Job(const QString& post, const QString& department) {
    return {
        {36, post},
        {40, department},
        {41, QStringLiteral("ОСН")},
        {42, QStringLiteral("ПОСТ")},
        {43, QDate(2020, 1, 15)},
    };
}

// Every "%s" is replaced, not only the first. For example, row 7 with "bad %s" and column 3 gives
// "7 bad " followed by column 3's caption.
QString RemarkLine(int row, const char* message, int column) {
    QString text = QString::fromUtf8(message);
    text.replace(QStringLiteral("%s"), sheet::ColumnCaption(column));
    return QString::number(row) + u' ' + text;
}

QString Today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

void ImportTest::SetUp() {
    // The assertion stops the test before any database is created when the temporary directory is
    // missing.
    ASSERT_TRUE(dir_.isValid());
    resetDatabase();
}

void ImportTest::resetDatabase() {
    // The old database is destroyed before the new one is created, so the two never exist at once.
    db_.reset();
    db_ = newDatabase();
}

std::unique_ptr<TestDatabase> ImportTest::newDatabase() const {
    auto db = std::make_unique<TestDatabase>(GetParam());
    db->exec(QStringLiteral("INSERT INTO KOVK (OVK_ID) VALUES (1)"));
    return db;
}

QString ImportTest::writeSheet(const QList<SheetRow>& rows,
                               const std::function<void(XlsxBuilder&)>& extra) {
    // sheets_ counts up, so each workbook in a test gets its own name: sheet1.xlsx, sheet2.xlsx
    // and so on.
    const QString path = dir_.filePath(QStringLiteral("sheet%1.xlsx").arg(++sheets_));
    // Without extra, the shared writer is used. With extra, the sheet is built here, with captions
    // in row 1 and data from kFirstDataRow, so extra can add cells before saving.
    if (!extra) {
        WriteImportSheet(path, rows);
        return path;
    }
    XlsxBuilder sheet(path);
    for (int c = 1; c <= sheet::kColumnCount; ++c) sheet.text(1, c, sheet::ColumnCaption(c));
    int r = sheet::kFirstDataRow;
    for (const SheetRow& row : rows) {
        for (auto it = row.begin(); it != row.end(); ++it) {
            const QVariant& v = it.value();
            // Dates become date cells, Int and Double values become numbers, and anything else
            // becomes text.
            if (v.typeId() == QMetaType::QDate) {
                sheet.date(r, it.key(), v.toDate());
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double) {
                sheet.number(r, it.key(), v.toDouble());
            } else {
                sheet.text(r, it.key(), v.toString());
            }
        }
        ++r;
    }
    extra(sheet);
    sheet.save();
    return path;
}

QString ImportTest::runFile(TestDatabase& target, const QString& path, ScriptedHost& host,
                            import::RunState& state, const import::RunOptions& options) {
    host.file = path;
    try {
        import::RunImport(target.connection(), host, state, options);
    } catch (const AppError& e) {
        // An error with no text gets a placeholder, so an empty return always means a normal end.
        return e.message().isEmpty() ? QStringLiteral("(error without text)") : e.message();
    }
    return QString();
}

QString ImportTest::run(const QList<SheetRow>& rows, ScriptedHost& host,
                        const import::RunOptions& options) {
    // state_ is reset before each run so nothing carries over; runOn uses the caller's state
    // instead.
    state_ = import::RunState{};
    return runFile(*db_, writeSheet(rows), host, state_, options);
}

QString ImportTest::runOn(TestDatabase& target, const QList<SheetRow>& rows, ScriptedHost& host,
                          import::RunState& state, const import::RunOptions& options) {
    return runFile(target, writeSheet(rows), host, state, options);
}

void ImportTest::refuseInserts(const QString& table) {
    // The SQLite trigger aborts with RAISE. The other engine needs a shared trigger function,
    // created with CREATE OR REPLACE so refusing a second table works, plus one row trigger per
    // table.
    if (db_->storage() == Engine::SQLite) {
        db_->exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 BEGIN "
                                 "SELECT RAISE(ABORT, 'строка отклонена'); END")
                      .arg(table));
    } else {
        db_->exec(
            QStringLiteral("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger AS $$ "
                           "BEGIN RAISE EXCEPTION 'строка отклонена'; END $$ LANGUAGE plpgsql"));
        db_->exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 FOR EACH ROW "
                                 "EXECUTE FUNCTION refuse_row()")
                      .arg(table));
    }
}

QString ImportTest::value(const QString& sql) {
    return Shown(db_->scalar(sql));
}

QStringList ImportTest::values(const QString& sql) {
    QStringList out;
    // Only the first column of each row is shown.
    for (const QVariantMap& row : db_->rows(sql)) out.append(Shown(row.first()));
    return out;
}

int ImportTest::count(const QString& table) {
    return db_->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

}  // namespace test
