// sheetintake-cli template: an empty input workbook that prevents the usual
// mistakes (numbers that lose leading zeros, dates typed as text, code words
// misspelled).

#include <xlsxwriter.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <span>
#include <vector>

#include "app/cli/arguments.h"
#include "app/cli/commands.h"
#include "import/code_lists.h"
#include "sheet/columns.h"
#include "support/library_file_name.h"

namespace cli {

namespace {

namespace col = sheet::column;

const QString kTemplateUsage = QStringLiteral("Использование: sheetintake-cli template ФАЙЛ.xlsx");
const char* const kSheetName = "Лист1";
const char* const kTextFormat = "@";
// The built-in number format of Excel's Text category ("@").
constexpr uint8_t kBuiltinTextFormat = 49;
const char* const kDateFormat = "dd.mm.yyyy";
constexpr double kColumnWidth = 20;
constexpr double kHeaderHeight = 60;

void PrintErr(const QString& text) {
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

// A coded column and the code words its drop-down list offers.
struct CodedColumn {
    sheet::ColumnNo column;
    std::span<const char* const> words;
};

const CodedColumn kCodedColumns[] = {
    {col::Sex, import::codes::kSex},
    {col::Citizenship, import::codes::kCitizenship},
    {col::EducationLevel, import::codes::kEducationLevel},
    {col::WorkKind, import::codes::kWorkKind},
    {col::WorkCharacter, import::codes::kWorkCharacter},
};

// Text columns and coded columns keep exactly what is typed (leading zeros of
// passport and taxpayer numbers, code words); a date-or-year column as well,
// so a bare year stays a year. Date columns get a date format; integer codes
// stay general.
const char* NumberFormatOf(sheet::ColumnNo column) {
    const int kind = sheet::ColumnKind(column);
    if (kind > 0 || kind == sheet::kKindCoded || kind == sheet::kKindDateOrYear) {
        return kTextFormat;
    }
    if (kind == sheet::kKindDate) return kDateFormat;
    return nullptr;
}

// Owns the workbook until it is closed; a workbook not closed is freed
// without being written.
class TemplateWriter {
public:
    explicit TemplateWriter(const QByteArray& path) : workbook_(workbook_new(path.constData())) {}
    ~TemplateWriter() {
        if (workbook_) workbook_close(workbook_);
    }
    TemplateWriter(const TemplateWriter&) = delete;
    TemplateWriter& operator=(const TemplateWriter&) = delete;

    bool ok() const { return workbook_ != nullptr; }

    void build() {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook_, kSheetName);
        lxw_format* header = workbook_add_format(workbook_);
        format_set_bold(header);
        format_set_text_wrap(header);
        format_set_align(header, LXW_ALIGN_VERTICAL_TOP);
        format_set_num_format_index(header, kBuiltinTextFormat);
        lxw_format* text = workbook_add_format(workbook_);
        format_set_num_format_index(text, kBuiltinTextFormat);
        lxw_format* date = workbook_add_format(workbook_);
        format_set_num_format(date, kDateFormat);

        for (sheet::ColumnNo c = 1; c <= sheet::kColumnCount; ++c) {
            const char* numberFormat = NumberFormatOf(c);
            lxw_format* format = nullptr;
            if (numberFormat == kTextFormat) format = text;
            if (numberFormat == kDateFormat) format = date;
            const lxw_col_t index = static_cast<lxw_col_t>(c - 1);
            worksheet_set_column(sheet, index, index, kColumnWidth, format);
            worksheet_write_string(sheet, 0, index, sheet::ColumnCaption(c).toUtf8().constData(),
                                   header);
        }
        worksheet_set_row(sheet, 0, kHeaderHeight, header);
        worksheet_freeze_panes(sheet, 1, 0);

        for (const CodedColumn& coded : kCodedColumns) addList(sheet, coded);
    }

    bool close() {
        const lxw_error error = workbook_close(workbook_);
        workbook_ = nullptr;
        return error == LXW_NO_ERROR;
    }

private:
    void addList(lxw_worksheet* sheet, const CodedColumn& coded) {
        // The empty word (an empty cell) needs no entry in the list.
        std::vector<QByteArray> words;
        for (const char* word : coded.words) {
            if (*word) words.emplace_back(word);
        }
        std::vector<char*> list;
        for (QByteArray& word : words) list.push_back(word.data());
        list.push_back(nullptr);

        lxw_data_validation validation{};
        validation.validate = LXW_VALIDATION_TYPE_LIST;
        validation.value_list = list.data();
        validation.ignore_blank = LXW_VALIDATION_ON;
        validation.dropdown = LXW_VALIDATION_ON;
        validation.show_error = LXW_VALIDATION_ON;
        validation.error_type = LXW_VALIDATION_ERROR_TYPE_WARNING;
        QByteArray title = sheet::ColumnCaption(coded.column).toUtf8();
        QByteArray message = QStringLiteral(
                                 "Значение не входит в список допустимых: при загрузке "
                                 "оно будет заменено.")
                                 .toUtf8();
        validation.error_title = title.data();
        validation.error_message = message.data();
        const lxw_col_t index = static_cast<lxw_col_t>(coded.column - 1);
        worksheet_data_validation_range(sheet, 1, index, LXW_ROW_MAX - 1, index, &validation);
    }

    lxw_workbook* workbook_;
};

}  // namespace

int Template(const QStringList& args) {
    QCommandLineParser parser;
    if (ParseArguments(parser, {}, args) || parser.positionalArguments().size() != 1) {
        PrintErr(kTemplateUsage);
        return kExitNothingRan;
    }
    const QString path = parser.positionalArguments().constFirst();
    // An existing workbook may be a filled one: never replace it.
    if (QFileInfo::exists(path)) {
        PrintErr(QStringLiteral("Файл уже существует: %1").arg(path));
        return kExitNothingRan;
    }
    TemplateWriter writer(LibraryFileName(path));
    if (!writer.ok()) {
        PrintErr(QStringLiteral("Не удалось создать файл: %1").arg(path));
        return kExitRunError;
    }
    writer.build();
    if (!writer.close()) {
        PrintErr(QStringLiteral("Не удалось записать файл: %1").arg(path));
        return kExitRunError;
    }
    return kExitOk;
}

}  // namespace cli
