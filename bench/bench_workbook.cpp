/*
 * Generates a benchmark input workbook with libxlsxwriter. One mt19937 seeded from the plan drives
 * every choice, so with the same seed and standard library the draws repeat in the same order.
 * MakeBooks first builds reference lists by crossing the small word tables; each row then draws
 * from those lists and from the tables directly. Writer keeps the workbook in constant-memory
 * mode, so cells must go in row order, and it takes 1-based row and column numbers.
 * WriteBenchWorkbook writes the captions in row 1, one row per plan row from sheet::kFirstDataRow,
 * and ends with close() so that write errors surface as exceptions.
 */
#include "bench_workbook.h"

#include <xlsxwriter.h>

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QStringList>
#include <random>
#include <stdexcept>
#include <vector>

#include "sheet/columns.h"

namespace bench {

namespace {

const char* const kSurnames[] = {
    "Иванов",  "Петров",   "Сидоров", "Кузнецов", "Смирнов", "Попов",    "Васильев",
    "Соколов", "Михайлов", "Новиков", "Фёдоров",  "Морозов", "Волков",   "Алексеев",
    "Лебедев", "Семёнов",  "Егоров",  "Павлов",   "Козлов",  "Степанов", "Николаев",
    "Орлов",   "Андреев",  "Макаров", "Никитин",  "Захаров", "Зайцев",   "Соловьёв"};
const char* const kMaleNames[] = {"Александр", "Сергей", "Дмитрий", "Андрей",   "Алексей",
                                  "Иван",      "Михаил", "Николай", "Владимир", "Евгений"};
const char* const kFemaleNames[] = {"Елена", "Ольга", "Татьяна",  "Наталья", "Ирина",
                                    "Анна",  "Мария", "Светлана", "Юлия",    "Екатерина"};
const char* const kFathers[] = {"Александров", "Сергеев",  "Дмитриев", "Андреев",    "Алексеев",
                                "Иванов",      "Михайлов", "Николаев", "Владимиров", "Петров"};
const char* const kCities[] = {"Москва", "Тула",   "Калуга",   "Рязань",   "Тверь",    "Орёл",
                               "Курск",  "Брянск", "Смоленск", "Владимир", "Ярославль"};
const char* const kStreets[] = {"Ленина",   "Мира",   "Садовая", "Советская", "Заводская",
                                "Школьная", "Лесная", "Полевая", "Новая",     "Центральная"};
const char* const kLevels[] = {"СОО", "НПО", "СПО", "ВО", "ВОПК", "ВОБ", "ВОСМ", "ВОС", "ВОМ"};
const char* const kDocuments[] = {"Диплом", "Аттестат", "Свидетельство", "Удостоверение",
                                  "Сертификат"};
const char* const kInstitutionKinds[] = {"Государственный университет", "Технический университет",
                                         "Политехнический колледж",     "Педагогический институт",
                                         "Медицинское училище",         "Академия управления"};
const char* const kFields[] = {"Машиностроение", "Экономика",          "Право",      "Педагогика",
                               "Строительство",  "Энергетика",         "Химия",      "Информатика",
                               "Медицина",       "Менеджмент",         "Транспорт",  "Связь",
                               "Металлургия",    "Бухгалтерский учёт", "Электроника"};
const char* const kPostWords[] = {
    "Инженер",  "Техник",     "Экономист", "Бухгалтер",   "Мастер",    "Слесарь",  "Токарь",
    "Оператор", "Специалист", "Механик",   "Программист", "Кладовщик", "Водитель", "Электромонтёр"};
// The first grade is empty, so every post word also appears bare; 14 words times 18 grades give
// the 252 posts.
const char* const kPostGrades[] = {
    "",         " 1 категории",     " 2 категории",  " 3 категории", " ведущий",
    " старший", " по охране труда", " по снабжению", " по качеству", " участка",
    " смены",   " по ремонту",      " по наладке",   " цеха",        " отдела",
    " склада",  " по планированию", " по сбыту"};
const char* const kDepartmentKinds[] = {"Цех",    "Отдел", "Участок", "Лаборатория",
                                        "Служба", "Бюро",  "Сектор",  "Склад"};

// N is deduced from the array, so a table's length never needs stating; the index is drawn from 0
// to N - 1 inclusive.
template <size_t N>
QString Pick(std::mt19937& rng, const char* const (&list)[N]) {
    return QString::fromUtf8(list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)]);
}

// Both ends are inclusive: Between(rng, 0, 1) yields 0 or 1.
int Between(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// Built as text, so leading zeros survive: a draw may give "007".
QString Digits(std::mt19937& rng, int count) {
    QString out;
    for (int i = 0; i < count; ++i) out += QChar(u'0' + Between(rng, 0, 9));
    return out;
}

// A reference book of a few hundred distinct names.
struct Books {
    QStringList institutions;
    QStringList qualifications;
    QStringList specialities;
    QStringList posts;
    // postCodes[i] is the code of posts[i]; both lists grow in the same loop.
    QStringList postCodes;
    // departmentShort[i] and departmentFull[i] name the same department.
    QStringList departmentShort;
    QStringList departmentFull;
};

Books MakeBooks() {
    Books b;
    for (const char* city : kCities) {
        for (const char* kind : kInstitutionKinds) {
            for (int n = 1; n <= 5; ++n) {
                b.institutions.append(QStringLiteral("%1 № %2 г. %3")
                                          .arg(QString::fromUtf8(kind))
                                          .arg(n)
                                          .arg(QString::fromUtf8(city)));
            }
        }
    }  // 330 institutions
    // 15 fields times 14 post words give 210 qualifications, and 15 times 10 profiles give 150
    // specialities.
    for (const char* field : kFields) {
        for (const char* word : kPostWords) {
            b.qualifications.append(QString::fromUtf8(word) + QStringLiteral(" (") +
                                    QString::fromUtf8(field) + u')');
        }
        for (int n = 1; n <= 10; ++n) {
            b.specialities.append(QString::fromUtf8(field) + QStringLiteral(", профиль %1").arg(n));
        }
    }
    // Each post steps the code by 37 before it is stored: the first gets 11037, the 252nd 11000 +
    // 252 × 37 = 20324, so every code differs.
    int code = 11000;
    for (const char* word : kPostWords) {
        for (const char* grade : kPostGrades) {
            b.posts.append(QString::fromUtf8(word) + QString::fromUtf8(grade));
            b.postCodes.append(QString::number(code += 37));
        }
    }  // 252 posts
    for (const char* kind : kDepartmentKinds) {
        for (int n = 1; n <= 25; ++n) {
            const QString kindText = QString::fromUtf8(kind);
            // First three letters upper-cased plus the number: kind "Цех" with n = 1 gives
            // "ЦЕХ-1".
            b.departmentShort.append(
                QStringLiteral("%1-%2").arg(kindText.left(3).toUpper()).arg(n));
            b.departmentFull.append(
                QStringLiteral("%1 № %2 производственного комплекса").arg(kindText).arg(n));
        }
    }  // 200 departments
    return b;
}

class Writer {
public:
    explicit Writer(const QString& path) {
        // Rows are written in order, so each is flushed to disk as the next
        // one starts and memory stays flat.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // The path goes through the file-name encoding; a failure throws before any sheet exists.
        workbook_ = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!workbook_) throw std::runtime_error("workbook_new failed");
        sheet_ = workbook_add_worksheet(workbook_, "Лист1");
        date_ = workbook_add_format(workbook_);
        format_set_num_format(date_, "dd.mm.yyyy");
    }
    // Closes here only when close() was not reached, for example after an exception; any error of
    // that close is lost.
    ~Writer() {
        if (workbook_) workbook_close(workbook_);
    }
    // Rows and columns are 1-based here and 0-based in the library: text(1, 1, ...) writes the
    // top-left cell. The UTF-8 bytes live until the call returns.
    void text(int row, int column, const QString& value) {
        const QByteArray bytes = value.toUtf8();
        worksheet_write_string(sheet_, static_cast<lxw_row_t>(row - 1),
                               static_cast<lxw_col_t>(column - 1), bytes.constData(), nullptr);
    }
    void number(int row, int column, double value) {
        worksheet_write_number(sheet_, static_cast<lxw_row_t>(row - 1),
                               static_cast<lxw_col_t>(column - 1), value, nullptr);
    }
    // Written as a spreadsheet date carrying the dd.mm.yyyy format; the time fields stay zero.
    void date(int row, int column, const QDate& value) {
        lxw_datetime dt{};
        dt.year = value.year();
        dt.month = value.month();
        dt.day = value.day();
        worksheet_write_datetime(sheet_, static_cast<lxw_row_t>(row - 1),
                                 static_cast<lxw_col_t>(column - 1), &dt, date_);
    }
    // workbook_ is cleared before the throw, so the destructor never closes the workbook a second
    // time.
    void close() {
        const lxw_error error = workbook_close(workbook_);
        workbook_ = nullptr;
        if (error != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(error));
    }

private:
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* date_ = nullptr;
};

QDate RandomDate(std::mt19937& rng, int fromYear, int toYear) {
    // The day stops at 28 so the date is valid in every month, February included.
    return QDate(Between(rng, fromYear, toYear), Between(rng, 1, 12), Between(rng, 1, 28));
}

}  // namespace

void WriteBenchWorkbook(const QString& path, const WorkbookTemplate& plan) {
    std::mt19937 rng(plan.seed);
    const Books books = MakeBooks();
    Writer w(path);
    for (int c = 1; c <= sheet::kColumnCount; ++c) w.text(1, c, sheet::ColumnCaption(c));

    // Every row's series and number are kept so that a later row can copy one.
    std::vector<std::pair<QString, QString>> passports;
    for (int i = 0; i < plan.rows; ++i) {
        const int r = sheet::kFirstDataRow + i;
        const bool female = Between(rng, 0, 1) == 1;
        // Female rows add "а" to the surname and take "на" instead of "ич" as the patronymic
        // ending.
        const QString surname = Pick(rng, kSurnames) + (female ? QStringLiteral("а") : QString());
        const QString name = female ? Pick(rng, kFemaleNames) : Pick(rng, kMaleNames);
        const QString patronymic =
            Pick(rng, kFathers) + (female ? QStringLiteral("на") : QStringLiteral("ич"));
        // Two digits, a space and two zero-padded digits: draws 45 and 7 give "45 07".
        QString series = QStringLiteral("%1 %2")
                             .arg(Between(rng, 10, 99))
                             .arg(Between(rng, 0, 99), 2, 10, QChar(u'0'));
        // Row index plus the base: with the default base, row 0 gets 100000 and row 1 gets 100001.
        QString number = QString::number(plan.firstPassportNumber + i);
        // With duplicateEvery 50, rows 50, 100, ... copy the passport of a random earlier row; row
        // 0 never does, as no earlier row exists. The copy is stored too, so a later duplicate may
        // repeat a repeat.
        if (plan.duplicateEvery > 0 && i > 0 && i % plan.duplicateEvery == 0) {
            const auto& earlier = passports[static_cast<size_t>(Between(rng, 0, i - 1))];
            series = earlier.first;
            number = earlier.second;
        }
        passports.emplace_back(series, number);
        // One city per row, shared by the birthplace, the issuing office and both addresses.
        const QString city = Pick(rng, kCities);

        w.text(r, 1, surname);
        w.text(r, 2, name);
        w.text(r, 3, patronymic);
        w.text(r, 4, female ? QStringLiteral("Ж") : QStringLiteral("М"));
        w.date(r, 5, RandomDate(rng, 1955, 2002));
        w.text(r, 6, QStringLiteral("г. ") + city);
        w.text(r, 7, QStringLiteral("ГР"));
        // Row 0 always matches when remarkEvery > 0; with 100, rows 0, 100, 200 get 13 digits
        // instead of 12.
        const bool remark = plan.remarkEvery > 0 && i % plan.remarkEvery == 0;
        w.text(r, 8, Digits(rng, 12) + (remark ? QStringLiteral("0") : QString()));
        w.text(r, 9,
               QStringLiteral("%1-%2-%3 %4")
                   .arg(Digits(rng, 3), Digits(rng, 3), Digits(rng, 3), Digits(rng, 2)));
        w.text(r, 10, series);
        w.text(r, 11, number);
        w.text(r, 12, QStringLiteral("Отделом УФМС России по г. ") + city);
        w.date(r, 13, RandomDate(rng, 2000, 2022));
        w.number(r, 14, Between(rng, 100000, 999999));
        w.text(r, 15,
               QStringLiteral("г. %1, ул. %2, д. %3, кв. %4")
                   .arg(city, Pick(rng, kStreets))
                   .arg(Between(rng, 1, 120))
                   .arg(Between(rng, 1, 300)));
        w.number(r, 16, Between(rng, 100000, 999999));
        w.text(r, 17,
               QStringLiteral("г. %1, ул. %2, д. %3")
                   .arg(city, Pick(rng, kStreets))
                   .arg(Between(rng, 1, 120)));
        w.text(r, 18,
               QStringLiteral("8 (%1) %2-%3-%4")
                   .arg(Digits(rng, 3), Digits(rng, 3), Digits(rng, 2), Digits(rng, 2)));
        w.text(r, 19, QStringLiteral("%1-%2").arg(Digits(rng, 2), Digits(rng, 2)));
        w.text(r, 20, Pick(rng, kLevels));
        // Two education records of seven consecutive columns each; the second starts seven columns
        // after sheet::column::Institution1.
        for (int record = 0; record < 2; ++record) {
            const int base = sheet::column::Institution1 + record * 7;
            w.text(r, base,
                   books.institutions[Between(rng, 0, int(books.institutions.size()) - 1)]);
            w.text(r, base + 1, Pick(rng, kDocuments));
            w.text(r, base + 2, QStringLiteral("ВСГ"));
            w.text(r, base + 3, Digits(rng, 7));
            // Half the rows get a bare year as a number and half a full date as text, so both
            // forms reach the reader.
            if (Between(rng, 0, 1)) {
                w.number(r, base + 4, Between(rng, 1975, 2022));
            } else {
                w.text(r, base + 4,
                       RandomDate(rng, 1975, 2022).toString(QStringLiteral("dd.MM.yyyy")));
            }
            w.text(r, base + 5,
                   books.qualifications[Between(rng, 0, int(books.qualifications.size()) - 1)]);
            w.text(r, base + 6,
                   books.specialities[Between(rng, 0, int(books.specialities.size()) - 1)]);
        }
        // The row's 1-based sequence, stored as text.
        w.text(r, 35, QString::number(i + 1));
        // One post index serves columns 36 to 38, so the post and its code agree, and columns 36
        // and 38 carry the same text.
        const int post = Between(rng, 0, int(books.posts.size()) - 1);
        w.text(r, 36, books.posts[post]);
        w.text(r, 37, books.postCodes[post]);
        w.text(r, 38, books.posts[post]);
        // The shared index keeps the full and short department names in the same row consistent.
        const int department = Between(rng, 0, int(books.departmentShort.size()) - 1);
        w.text(r, 39, books.departmentFull[department]);
        w.text(r, 40, books.departmentShort[department]);
        w.text(r, 41, Between(rng, 0, 9) ? QStringLiteral("ОСН") : QStringLiteral("СОВМ"));
        w.text(r, 42, Between(rng, 0, 9) ? QStringLiteral("ПОСТ") : QStringLiteral("ВРЕМ"));
        const QDate appointed = RandomDate(rng, 2005, 2023);
        w.date(r, 43, appointed);
        w.text(r, 44, QStringLiteral("Приказ № %1-к").arg(Between(rng, 1, 999)));
        // Column 45 lies 0 to 10 days before the date in column 43.
        w.date(r, 45, appointed.addDays(-Between(rng, 0, 10)));
        w.number(r, 46, Between(rng, 1, 37));
        w.number(r, 47, Between(rng, 1, 5));
        w.text(r, 48, Digits(rng, 6));
        w.number(r, 49, Between(rng, 1, 2));
        w.number(r, 50, Between(rng, 1, 7));
        w.text(r, 51, QStringLiteral("А"));
        w.number(r, 52, Between(rng, 0, 1));
        w.text(r, 53, QStringLiteral("Не вручено"));
        // 1 to 20, the codes that FreshDatabase inserts into KOVK.
        w.number(r, 54, Between(rng, 1, 20));
        w.date(r, 55, RandomDate(rng, 1975, 2020));
        w.number(r, 56, Between(rng, 1, 99999));
        w.date(r, 57, RandomDate(rng, 2023, 2024));
        w.text(r, 58, QStringLiteral("%1-у").arg(Between(rng, 1, 999)));
        w.date(r, 59, RandomDate(rng, 2023, 2024));
        w.number(r, 60, Between(rng, 0, 3));
    }
    // Closing here rather than in the destructor turns a failed write into an exception.
    w.close();
}

}  // namespace bench
