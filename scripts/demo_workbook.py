#!/usr/bin/python3
"""Fills an input workbook made by `sheetintake-cli template` with demo rows.

Usage: demo_workbook.py TEMPLATE.xlsx OUTPUT.xlsx

About forty employees of a small plant, as a personnel department would type
them. Most rows are clean; a few carry the mistakes the import reports (a
taxpayer number one digit too long, a date that does not exist, a five-digit
post code, a sex written as "м.", a year of two digits), one row lacks the
first name and is skipped, and one employee appears twice with the same
passport, so the import asks whether to overwrite. Institutions, posts and
departments are not in the fresh host database: the run adds them.
"""

import datetime
import random
import sys

import openpyxl

MALE_SURNAMES = ["Иванов", "Смирнов", "Кузнецов", "Попов", "Васильев", "Петров", "Соколов",
                 "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев",
                 "Семёнов", "Егоров", "Павлов", "Козлов", "Степанов", "Николаев"]
MALE_NAMES = ["Александр", "Сергей", "Дмитрий", "Андрей", "Алексей", "Максим", "Евгений",
              "Иван", "Михаил", "Николай", "Владимир", "Павел"]
FEMALE_NAMES = ["Елена", "Ольга", "Наталья", "Татьяна", "Ирина", "Светлана", "Анна", "Мария",
                "Юлия", "Екатерина"]
FATHERS = [("Александрович", "Александровна"), ("Сергеевич", "Сергеевна"),
           ("Викторович", "Викторовна"), ("Николаевич", "Николаевна"),
           ("Петрович", "Петровна"), ("Игоревич", "Игоревна"), ("Юрьевич", "Юрьевна"),
           ("Владимирович", "Владимировна"), ("Михайлович", "Михайловна")]
PLACES = ["г. Тула", "г. Москва", "г. Рязань", "г. Калуга", "Тульская обл., г. Новомосковск",
          "Тульская обл., г. Алексин", "г. Орёл"]
STREETS = ["ул. Советская", "ул. Ленина", "пр-т Ленина", "ул. Октябрьская", "ул. Пушкинская",
           "ул. Болдина", "ул. Металлургов", "ул. Кирова"]
ISSUERS = ["Отделом УФМС России по Тульской обл. в Центральном р-не г. Тулы",
           "Отделом УФМС России по Тульской обл. в Зареченском р-не г. Тулы",
           "УМВД России по Тульской обл.",
           "Отделением УФМС России по Тульской обл. в г. Новомосковске"]
# (institution, level, qualification, speciality)
EDUCATION = [
    ("Тульский государственный университет", "ВО", "Инженер", "Технология машиностроения"),
    ("Тульский государственный педагогический университет им. Л. Н. Толстого", "ВО",
     "Учитель", "Математика"),
    ("Финансовый университет при Правительстве РФ", "ВО", "Экономист",
     "Бухгалтерский учёт, анализ и аудит"),
    ("Тульский машиностроительный колледж", "СПО", "Техник", "Технология машиностроения"),
    ("Новомосковский политехнический колледж", "СПО", "Техник-электрик",
     "Электрооборудование промышленных предприятий"),
    ("Тульский экономический колледж", "СПО", "Бухгалтер", "Экономика и бухгалтерский учёт"),
]
# (post, OKPDTR code, OKPDTR name)
POSTS = [
    ("Инженер-технолог", "22854", "Инженер-технолог"),
    ("Токарь", "19149", "Токарь"),
    ("Фрезеровщик", "19479", "Фрезеровщик"),
    ("Бухгалтер", "20336", "Бухгалтер"),
    ("Главный бухгалтер", "21299", "Главный бухгалтер"),
    ("Инспектор по кадрам", "23307", "Инспектор по кадрам"),
    ("Электромонтёр", "19861", "Электромонтер по ремонту и обслуживанию электрооборудования"),
    ("Мастер участка", "23796", "Мастер участка"),
]
# (full name, short name)
DEPARTMENTS = [
    ("Механосборочный цех № 1", "Цех № 1"),
    ("Механосборочный цех № 2", "Цех № 2"),
    ("Бухгалтерия", "Бухгалтерия"),
    ("Отдел кадров", "ОК"),
    ("Отдел главного технолога", "ОГТ"),
    ("Служба главного энергетика", "СГЭ"),
]
WORKERS = {"Токарь", "Фрезеровщик", "Электромонтёр"}
OFFICE = {"Бухгалтер", "Главный бухгалтер", "Инспектор по кадрам"}

# Column numbers of the input layout.
(SURNAME, NAME, PATRONYMIC, SEX, BIRTHDAY, BIRTHPLACE, CITIZENSHIP, INN, STRAH, PSP_SER,
 PSP_NUM, PSP_PLACE, PSP_DATE, ZIP_PSP, ADDR_PSP, ZIP_ACT, ADDR_ACT, PHONE_HOME, PHONE_WORK,
 ED_LEVEL, INST1, DOC1, DIP_SER1, DIP_NUM1, END1, KVAL1, NAPR1) = range(1, 28)
INST2 = 28
TAB_NUMB, POST, OKPDTR, OKPDTR_NAME, DEP_FULL, DEP_SHORT, WORK_KIND, WORK_CHAR = range(35, 43)
IN_DATE, IN_ORDER, IN_ORDER_DATE = 43, 44, 45
RANK, STAFF, VUS, RESERVE, FAMILY, FITNESS, REGISTERED, MOB, OVK, W_DATE, CARD = range(46, 57)
MIL_DOCUMENT = 60


def date_between(rng, first_year, last_year):
    start = datetime.date(first_year, 1, 1).toordinal()
    end = datetime.date(last_year, 12, 28).toordinal()
    return datetime.date.fromordinal(rng.randint(start, end))


def employee(rng, n):
    female = n % 3 == 1
    surname = rng.choice(MALE_SURNAMES)
    if female:
        surname += "а"
    father = rng.choice(FATHERS)
    birthday = date_between(rng, 1962, 2001)
    place = rng.choice(PLACES)
    street = f"{rng.choice(STREETS)}, д. {rng.randint(1, 120)}, кв. {rng.randint(1, 210)}"
    zip_code = rng.choice([300001, 300012, 300026, 300041, 301650, 301361])
    institution, level, qualification, speciality = rng.choice(EDUCATION)
    post, code, code_name = rng.choice(POSTS)
    if post in WORKERS:
        department = rng.choice(DEPARTMENTS[:2] + DEPARTMENTS[5:])
    elif post in OFFICE:
        department = DEPARTMENTS[2] if "бухгалтер" in post.lower() else DEPARTMENTS[3]
    else:
        department = rng.choice(DEPARTMENTS[:2] + DEPARTMENTS[4:5])
    hired = date_between(rng, max(birthday.year + 19, 1995), 2023)
    graduated = birthday.year + (22 if level == "ВО" else 19)

    row = {
        SURNAME: surname,
        NAME: rng.choice(FEMALE_NAMES if female else MALE_NAMES),
        PATRONYMIC: father[1] if female else father[0],
        SEX: "Ж" if female else "М",
        BIRTHDAY: birthday,
        BIRTHPLACE: place,
        CITIZENSHIP: "ГР",
        INN: "71" + "".join(str(rng.randint(0, 9)) for _ in range(10)),
        STRAH: "%03d-%03d-%03d %02d" % (rng.randint(100, 999), rng.randint(0, 999),
                                        rng.randint(0, 999), rng.randint(0, 99)),
        PSP_SER: "70 %02d" % rng.randint(0, 23),
        PSP_NUM: "%06d" % (100000 + n * 7919 % 899999),
        PSP_PLACE: rng.choice(ISSUERS),
        PSP_DATE: date_between(rng, max(birthday.year + 20, 2002), 2023),
        ZIP_PSP: zip_code,
        ADDR_PSP: f"Тульская обл., г. Тула, {street}",
        PHONE_HOME: "8 (4872) %02d-%02d-%02d" % (rng.randint(20, 79), rng.randint(0, 99),
                                                 rng.randint(0, 99)),
        PHONE_WORK: "8 (4872) 36-%02d-%02d" % (rng.randint(0, 99), rng.randint(0, 99)),
        ED_LEVEL: level,
        INST1: institution,
        DOC1: "Диплом",
        DIP_SER1: "%06d" % rng.randint(100000, 999999),
        DIP_NUM1: "%07d" % rng.randint(1000000, 9999999),
        END1: str(graduated),
        KVAL1: qualification,
        NAPR1: speciality,
        TAB_NUMB: "%05d" % (100 + n),
        POST: post,
        OKPDTR: code,
        OKPDTR_NAME: code_name,
        DEP_FULL: department[0],
        DEP_SHORT: department[1],
        WORK_KIND: "СОВМ" if n % 11 == 0 else "ОСН",
        WORK_CHAR: "ВРЕМ" if n % 13 == 0 else "ПОСТ",
        IN_DATE: hired,
        IN_ORDER: "Приказ № %d-к" % rng.randint(10, 250),
        IN_ORDER_DATE: hired - datetime.timedelta(days=rng.randint(1, 5)),
        FAMILY: rng.randint(1, 4),
        REGISTERED: 0 if female else 1,
        OVK: rng.choice([1, 2, 3]),
    }
    if rng.random() < 0.4:
        row[ZIP_ACT] = zip_code
        row[ADDR_ACT] = f"г. Тула, {rng.choice(STREETS)}, д. {rng.randint(1, 90)}"
    if not female:
        row.update({RANK: rng.choice([1, 2, 3, 4, 6]), STAFF: 1, VUS: "%06d" % rng.choice(
            [21101, 113194, 837037, 461185]), RESERVE: rng.choice([1, 2]), FITNESS: "А",
            MOB: "Не имеет",
            W_DATE: date_between(rng, max(birthday.year + 18, 1990), 2023),
            CARD: rng.randint(1, 999), MIL_DOCUMENT: 1})
    if n % 9 == 4:
        # A second education: the evening department of the university.
        second = EDUCATION[0] if institution != EDUCATION[0][0] else EDUCATION[2]
        row.update({INST2: second[0], INST2 + 1: "Диплом", INST2 + 2: "1071",
                    INST2 + 3: "%07d" % rng.randint(1000000, 9999999),
                    INST2 + 4: str(min(graduated + 6, 2023)), INST2 + 5: second[2],
                    INST2 + 6: second[3]})
    return row


def rows(count):
    rng = random.Random(375)
    people = [employee(rng, n) for n in range(1, count + 1)]
    # The usual mistakes, each reported by the import with its row and column.
    people[3][INN] = people[3][INN] + "5"          # 13 digits: cut, with a remark
    people[6][BIRTHDAY] = "31.02.1985"             # no such day
    people[9][ZIP_PSP] = 30001                     # five digits
    people[12][SEX] = "м."                         # not a code word; the patronymic decides
    people[15][END1] = "99"                        # neither a year nor a date
    del people[18][NAME]                           # no first name: the row is skipped
    # The same employee typed in again further down, with a new phone.
    again = dict(people[5])
    again[PHONE_WORK] = "8 (4872) 36-00-15"
    people.insert(30, again)
    return people


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    book = openpyxl.load_workbook(sys.argv[1])
    sheet = book.active
    for r, row in enumerate(rows(40), start=2):
        for column, value in row.items():
            cell = sheet.cell(row=r, column=column, value=value)
            if isinstance(value, datetime.date):
                cell.number_format = "DD.MM.YYYY"
    book.save(sys.argv[2])


if __name__ == "__main__":
    main()
