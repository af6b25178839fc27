/*
 * Writes a marked copy of the input workbook after a run: a data sheet repeating the input's
 * cells, with each row's outcome in an extra column and remarks as cell comments, and a report
 * sheet with the run's details and counters. WriteMarkedCopy refuses the input and the database
 * file as targets and reserves a temporary name beside the target. CopyWriter then streams both
 * sheets through libxlsxwriter in constant-memory mode. RowRemarks and the run's outcomes are
 * walked forward in step with the rows, so rows are written once, in increasing order. Only a
 * workbook that closed without error replaces the target; any throw before that removes the
 * temporary file.
 */
#include "import/marked_copy.h"

#include <xlsxwriter.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <vector>

#include "db/connection_string.h"
#include "sheet/columns.h"
#include "sheet/workbook.h"
#include "support/error.h"
#include "support/library_file_name.h"

namespace import {

namespace {

// Excel's built-in "@" format: what the operator types stays text.
constexpr int kBuiltinTextFormat = 49;
// Input columns 1..kColumnCount land at 0-based columns 0..kColumnCount-1, so this index is the
// first free column.
constexpr lxw_col_t kOutcomeColumn = sheet::kColumnCount;  // 0-based: after column 60
constexpr double kDataWidth = 16;
constexpr double kOutcomeWidth = 45;
constexpr double kReportCaptionWidth = 32;
constexpr double kReportValueWidth = 60;

// outcome_ is indexed by a kind's value, so this size holds only while Failed is the highest kind.
constexpr size_t kOutcomeKinds = static_cast<size_t>(RowOutcomeKind::Failed) + 1;

constexpr lxw_color_t kRemarkFill = 0xFFF2CC;
constexpr lxw_color_t kAddedFill = 0xC6EFCE;
constexpr lxw_color_t kOverwrittenFill = 0xDDEBF7;
constexpr lxw_color_t kSkippedFill = 0xFFEB9C;
constexpr lxw_color_t kFailedFill = 0xFFC7CE;
constexpr lxw_color_t kNotReadFill = 0xD9D9D9;

// Errors of the temporary file are reported under the target's path, the one the operator chose.
QString WriteFailed(const QString& path, const QString& why) {
    return QStringLiteral("Не удалось сохранить размеченную книгу в файле \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), why);
}

// The remark texts of the cells of one row at a time (column 0: the row as
// a whole), without the row number the report lines start with. The texts
// are made as the copy reaches their row, so the run's remarks are never
// all held as text at once.
class RowRemarks {
public:
    // order_ holds indices into remarks, so the list must outlive this object and stay unchanged
    // while it is used.
    explicit RowRemarks(const RemarkList& remarks) : remarks_(remarks) {
        order_.resize(std::size_t(remarks.size()));
        for (qsizetype i = 0; i < remarks.size(); ++i) order_[std::size_t(i)] = i;
        // They arise row by row; sorted all the same, keeping each row's order.
        std::stable_sort(order_.begin(), order_.end(), [&](qsizetype a, qsizetype b) {
            return remarks.place(a).row < remarks.place(b).row;
        });
    }

    // The texts of the row's cells; rows must come in increasing order.
    const QHash<int, QString>& at(int row) {
        // Rebuilt on each call: the returned reference is valid only until the next call.
        cells_.clear();
        while (next_ < order_.size() && remarks_.place(order_[next_]).row < row) ++next_;
        for (; next_ < order_.size(); ++next_) {
            const qsizetype i = order_[next_];
            const RemarkPlace place = remarks_.place(i);
            // With order_ sorted by row, the first remark of a later row ends this row's set and
            // stays for the next call.
            if (place.row != row) break;
            // Remarks on one cell join into one text, one per line; two remarks on column 5 give
            // "a\nb". Column 0 collects the remarks of the row as a whole.
            QString& cell = cells_[place.column];
            if (!cell.isEmpty()) cell += u'\n';
            cell += remarks_.text(i);
        }
        return cells_;
    }

private:
    const RemarkList& remarks_;
    std::vector<qsizetype> order_;
    std::size_t next_ = 0;
    QHash<int, QString> cells_;
};

// The libxlsxwriter workbook, closed (written) once or discarded.
class CopyWriter {
public:
    CopyWriter(const QString& tempPath, const QString& targetPath)
        : target_(targetPath),
          tempDir_(LibraryFileName(QDir::toNativeSeparators(QDir::tempPath()))) {
        lxw_workbook_options options{};
        // Rows go to a temporary file as they are written; only the comments
        // stay in memory.
        options.constant_memory = LXW_TRUE;
        // tmpdir points into tempDir_, a member, so the path stays valid as long as the workbook.
        options.tmpdir = tempDir_.data();
        // ZIP64 lets the written package go beyond the plain zip size limits.
        options.use_zip64 = LXW_TRUE;
        workbook_ = workbook_new_opt(
            LibraryFileName(QDir::toNativeSeparators(tempPath)).constData(), &options);
        // workbook_new_opt gives null when the file cannot be created; nothing else is set up
        // then.
        if (!workbook_) throw AppError(WriteFailed(target_, QStringLiteral("файл не создан")));
        // The data sheet is added first, so it is the first tab; the report follows.
        data_ = workbook_add_worksheet(workbook_, "Данные");
        report_ = workbook_add_worksheet(workbook_, kReportSheetName);
        header_ = workbook_add_format(workbook_);
        format_set_bold(header_);
        text_ = workbook_add_format(workbook_);
        // Set as the default format of every data column, so values typed into the copy stay text.
        format_set_num_format_index(text_, kBuiltinTextFormat);
        remark_ = Filled(kRemarkFill);
        // Both overwrite kinds share one fill and both skip kinds another, so the autofilter's
        // colour groups match the outcome groups.
        for (auto [kind, color] : {std::pair{RowOutcomeKind::Added, kAddedFill},
                                   {RowOutcomeKind::Overwritten, kOverwrittenFill},
                                   {RowOutcomeKind::OverwrittenKeepingData, kOverwrittenFill},
                                   {RowOutcomeKind::SkippedDuplicate, kSkippedFill},
                                   {RowOutcomeKind::SkippedNoName, kSkippedFill},
                                   {RowOutcomeKind::Failed, kFailedFill}}) {
            outcome_[static_cast<size_t>(kind)] = Filled(color);
        }
        notRead_ = Filled(kNotReadFill);
    }
    // Closing still writes the package; when an exception unwinds, WriteMarkedCopy's cleanup,
    // destroyed after this object, then removes the temporary file.
    ~CopyWriter() {
        // Not closed: the half-written copy is dropped with its temporary file.
        if (workbook_) workbook_close(workbook_);
    }
    CopyWriter(const CopyWriter&) = delete;
    CopyWriter& operator=(const CopyWriter&) = delete;

    lxw_worksheet* data() const { return data_; }
    lxw_worksheet* report() const { return report_; }
    lxw_format* header() const { return header_; }
    lxw_format* text() const { return text_; }
    lxw_format* remark() const { return remark_; }
    lxw_format* outcome(RowOutcomeKind kind) const { return outcome_[static_cast<size_t>(kind)]; }
    lxw_format* notRead() const { return notRead_; }

    // Text is passed as UTF-8; any library error becomes an AppError through check.
    void write(lxw_worksheet* sheet, int row0, int col0, const QString& value, lxw_format* format) {
        check(worksheet_write_string(sheet, static_cast<lxw_row_t>(row0),
                                     static_cast<lxw_col_t>(col0), value.toUtf8().constData(),
                                     format));
    }
    void blank(lxw_worksheet* sheet, int row0, int col0, lxw_format* format) {
        check(worksheet_write_blank(sheet, static_cast<lxw_row_t>(row0),
                                    static_cast<lxw_col_t>(col0), format));
    }
    void number(lxw_worksheet* sheet, int row0, int col0, double value) {
        check(worksheet_write_number(sheet, static_cast<lxw_row_t>(row0),
                                     static_cast<lxw_col_t>(col0), value, nullptr));
    }
    void comment(int row0, int col0, const QString& text) {
        lxw_comment_options options{};
        options.author = const_cast<char*>("SheetIntake");
        // The comment box is shown at twice the default width and one and a half times its height.
        options.x_scale = 2;
        options.y_scale = 1.5;
        check(worksheet_write_comment_opt(data_, static_cast<lxw_row_t>(row0),
                                          static_cast<lxw_col_t>(col0), text.toUtf8().constData(),
                                          &options));
    }
    // Turns a libxlsxwriter error code into an AppError carrying the library's own message.
    void check(lxw_error error) const {
        if (error != LXW_NO_ERROR) {
            throw AppError(WriteFailed(target_, QString::fromUtf8(lxw_strerror(error))));
        }
    }
    void close() {
        const lxw_error error = workbook_close(workbook_);
        // workbook_ is cleared before the check, so a failing close is not closed a second time by
        // the destructor.
        workbook_ = nullptr;
        check(error);
    }

private:
    // The fill keeps the text format, so a marked cell still takes typed values as text.
    lxw_format* Filled(lxw_color_t color) {
        lxw_format* format = workbook_add_format(workbook_);
        format_set_num_format_index(format, kBuiltinTextFormat);
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, color);
        return format;
    }

    QString target_;
    QByteArray tempDir_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* data_ = nullptr;
    lxw_worksheet* report_ = nullptr;
    lxw_format* header_ = nullptr;
    lxw_format* text_ = nullptr;
    lxw_format* remark_ = nullptr;
    lxw_format* notRead_ = nullptr;
    std::array<lxw_format*, kOutcomeKinds> outcome_{};
};

// The input's header row as text; the column captions when it is empty.
QStringList HeaderRow(sheet::Workbook& input) {
    QStringList cells;
    bool any = false;
    for (int c = 1; c <= sheet::kColumnCount; ++c) {
        QString text;
        try {
            text = input.cellText(1, c);
        } catch (const CellValueError&) {
            // An error value in a caption reads as no caption.
        }
        any = any || !text.isEmpty();
        cells.append(text);
    }
    if (!any) {
        for (int c = 1; c <= sheet::kColumnCount; ++c) cells[c - 1] = sheet::ColumnCaption(c);
    }
    return cells;
}

void WriteDataSheet(CopyWriter& out, sheet::Workbook& input, const RunState& state) {
    lxw_worksheet* sheet = out.data();
    // Data columns get the text format as their default, so empty cells edited later stay text
    // too.
    worksheet_set_column(sheet, 0, kOutcomeColumn - 1, kDataWidth, out.text());
    worksheet_set_column(sheet, kOutcomeColumn, kOutcomeColumn, kOutcomeWidth, nullptr);
    // Row 1 stays frozen so the captions remain visible while scrolling.
    worksheet_freeze_panes(sheet, 1, 0);

    const QStringList header = HeaderRow(input);
    for (int c = 0; c < sheet::kColumnCount; ++c) out.write(sheet, 0, c, header[c], out.header());
    out.write(sheet, 0, kOutcomeColumn, QString::fromUtf8(kOutcomeCaption), out.header());

    RowRemarks rowRemarks(state.remarks);
    // Outcomes are expected in increasing row order, as this cursor only moves forward.
    auto outcome = state.outcomes.begin();
    // Rows up to the last that holds a value, read in one forward pass.
    int lastRow = sheet::kFirstDataRow - 1;
    // endsBefore decides where the data ends; each row is read exactly once, as RowRemarks and the
    // outcome cursor require.
    for (int row = sheet::kFirstDataRow; !input.endsBefore(row); ++row) {
        lastRow = row;
        const QHash<int, QString>& remarks = rowRemarks.at(row);
        // Sheet rows count from 1, libxlsxwriter's from 0: row 2 is written at row0 1.
        const int row0 = row - 1;
        bool any = false;
        for (int c = 1; c <= sheet::kColumnCount; ++c) {
            QString text;
            QString note = remarks.value(c);
            try {
                text = input.cellText(row, c);
            } catch (const CellValueError& e) {
                // No text to give back: the cell stays empty, marked with why.
                if (!note.isEmpty()) note += u'\n';
                // The cell's read error is added after any remark of that cell, on its own line.
                note += e.message();
            }
            // A row counts as holding something when any cell has text or a note; that decides
            // whether a row without outcome is marked.
            any = any || !text.isEmpty() || !note.isEmpty();
            if (!note.isEmpty()) {
                if (text.isEmpty()) {
                    // Written blank with the fill, so an empty cell that carries a remark is still
                    // coloured.
                    out.blank(sheet, row0, c - 1, out.remark());
                } else {
                    out.write(sheet, row0, c - 1, text, out.remark());
                }
                out.comment(row0, c - 1, note);
            } else if (!text.isEmpty()) {
                out.write(sheet, row0, c - 1, text, nullptr);
            }
        }
        while (outcome != state.outcomes.end() && outcome->row < row) ++outcome;
        const QString rowNote = remarks.value(0);
        if (outcome != state.outcomes.end() && outcome->row == row) {
            out.write(sheet, row0, kOutcomeColumn, OutcomeText(*outcome),
                      out.outcome(outcome->kind));
        } else if (any) {
            out.write(sheet, row0, kOutcomeColumn, QString::fromUtf8(kNotRead), out.notRead());
        }
        // Remarks about the row as a whole become a comment on its outcome cell.
        if (!rowNote.isEmpty()) out.comment(row0, kOutcomeColumn, rowNote);
    }
    // lastRow - 1 is the last written row in 0-based terms; with no data rows lastRow stays one
    // before the first data row.
    worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(lastRow - 1), kOutcomeColumn);
}

void WriteReportSheet(CopyWriter& out, const RunState& state, const MarkedCopyInfo& info) {
    lxw_worksheet* sheet = out.report();
    worksheet_set_column(sheet, 0, 0, kReportCaptionWidth, nullptr);
    worksheet_set_column(sheet, 1, 1, kReportValueWidth, nullptr);
    // Without a finish time the moment of writing is shown.
    const QDateTime when = info.finished.isValid() ? info.finished : QDateTime::currentDateTime();
    const QList<std::pair<QString, QString>> about = {
        {QStringLiteral("Файл"),
         QDir::toNativeSeparators(QFileInfo(info.inputFile).absoluteFilePath())},
        {QStringLiteral("Дата и время"), when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))},
        {QStringLiteral("Пользователь"), info.user},
        {QStringLiteral("База данных"), ConnectionShown(info.connectionString)},
    };
    int row0 = 0;
    for (const auto& [caption, value] : about) {
        out.write(sheet, row0, 0, caption, out.header());
        out.write(sheet, row0, 1, value, nullptr);
        ++row0;
    }
    // One empty row separates the run's details from the counters.
    ++row0;
    out.write(sheet, row0++, 0, QStringLiteral("СТАТИСТИКА"), out.header());
    for (const StatisticsLine& line : Statistics(state.counters)) {
        out.write(sheet, row0, 0, line.caption, nullptr);
        // Written as numbers, so they can be summed or compared in the sheet.
        out.number(sheet, row0, 1, line.value);
        ++row0;
    }
}

// A file that does not exist yet cannot be the input, so false; canonical paths make links and "."
// or ".." parts compare equal.
bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (!fa.exists() || !fb.exists()) return false;
    return fa.canonicalFilePath() == fb.canonicalFilePath();
}

}  // namespace

QString OutcomeText(const RowOutcome& outcome) {
    switch (outcome.kind) {
        case RowOutcomeKind::Added:
            return QStringLiteral("добавлена");
        case RowOutcomeKind::Overwritten:
            return QStringLiteral("перезаписана");
        case RowOutcomeKind::OverwrittenKeepingData:
            return QStringLiteral("перезаписана с сохранением данных");
        case RowOutcomeKind::SkippedDuplicate:
            return QStringLiteral("пропущена: дубликат паспорта");
        case RowOutcomeKind::SkippedNoName:
            return QStringLiteral("пропущена: нет ФИО");
        case RowOutcomeKind::Failed:
            // Only a failure carries its reason after the fixed words.
            return QStringLiteral("не записана: ") + outcome.reason;
    }
    // Reached only by a value outside the listed kinds.
    return {};
}

void WriteMarkedCopy(const QString& path, const RunState& state, const MarkedCopyInfo& info) {
    // Checked before anything is created, so a refused target leaves no temporary file.
    if (SameFile(path, info.inputFile)) {
        throw AppError(WriteFailed(path, QStringLiteral("это входной файл")));
    }
    // The copy replaces the file it is written to: never the database's own.
    if (db::NamesDatabaseFile(path, info.connectionString)) {
        throw AppError(WriteFailed(path, QStringLiteral("это файл базы данных")));
    }
    const QFileInfo target(path);
    // Written beside the target and put in its place when complete, so a
    // failure leaves no half-written copy and an earlier copy stays whole.
    // The unique name is taken, then its file closed for good: a
    // QTemporaryFile holds its file open while it lives, and Windows lets
    // no one else (here libxlsxwriter) open it meanwhile.
    QString tempName;
    {
        // Kept in the target's folder so the final rename stays on one volume; Qt replaces the
        // XXXXXX with a unique part.
        QTemporaryFile reserved(target.absolutePath() +
                                QStringLiteral("/.sheetintake-XXXXXX.xlsx"));
        if (!reserved.open()) throw AppError(WriteFailed(path, reserved.errorString()));
        // Without this the reserved file would be deleted when the block ends; the block's end
        // closes it.
        reserved.setAutoRemove(false);
        tempName = reserved.fileName();
    }
    QFile temp(tempName);
    // Removes the temporary file on every exit before kept is set, a throw included.
    struct RemoveUnlessKept {
        QFile& file;
        bool kept = false;
        ~RemoveUnlessKept() {
            if (!kept) file.remove();
        }
    } cleanup{temp};

    // Opened after the name is reserved; if opening throws, cleanup still removes the reserved
    // file.
    std::unique_ptr<sheet::Workbook> input = sheet::OpenWorkbook(info.inputFile);
    {
        CopyWriter out(tempName, path);
        WriteDataSheet(out, *input, state);
        WriteReportSheet(out, state, info);
        // The input is released before workbook_close writes the package.
        input.reset();
        out.close();
    }
    // A temporary file is private to its owner; the copy is an ordinary file.
    temp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                        QFile::ReadGroup | QFile::ReadOther);
    // QFile::rename does not replace an existing file, so the old target is removed first.
    if (target.exists() && !QFile::remove(path)) {
        throw AppError(WriteFailed(path, QStringLiteral("файл занят или защищён от записи")));
    }
    if (!temp.rename(path)) throw AppError(WriteFailed(path, temp.errorString()));
    cleanup.kept = true;
}

QString MarkedCopyDefaultPath(const QString& inputFile) {
    const QFileInfo input(inputFile);
    // Drops only the last suffix: "C:/d/a.b.xlsx" gives "C:/d/a.b - результат.xlsx".
    return input.dir().filePath(input.completeBaseName() + QStringLiteral(" - результат.xlsx"));
}

QString ConnectionShown(const QString& connectionString) {
    const db::ConnectionString parsed(connectionString);
    // A string that does not parse shows nothing at all.
    if (!parsed.ok()) return {};
    QStringList parts;
    for (const db::ConnectionStringPart& part : parsed.parts()) {
        const QString key = part.key.trimmed();
        // Password and Pwd keys are matched after trimming and regardless of case;
        // "Server=x;Pwd=y" is shown as "Server=x". The values are kept as they stand.
        if (key.compare(u"Password", Qt::CaseInsensitive) == 0 ||
            key.compare(u"Pwd", Qt::CaseInsensitive) == 0) {
            continue;
        }
        parts.append(key + u'=' + part.value);
    }
    return parts.join(u';');
}

}  // namespace import
