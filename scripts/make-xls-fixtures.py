#!/usr/bin/python3
"""Writes the .xls fixtures of the reader tests with xlwt (python3-xlwt) and
checks each one back with xlrd (python3-xlrd).

Run with Debian's /usr/bin/python3 from the repository root (scripts/deps.sh dev
installs the generators):
    scripts/make-xls-fixtures.py [--bench ROWS OUT.xls]
The committed files in tests/data/xls/ are the output; the tests do not need
this script. Formula results come from scripts/make-xls-fixtures.pl.
"""
import datetime
import os
import sys

import xlrd
import xlwt

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "xls")

LATIN = "abcdefghijklmnopqrstuvwxyz"
CYRILLIC = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"


def long_text(i):
    """The i-th string of long-sst.xls; the test rebuilds it the same way."""
    base = (LATIN, CYRILLIC, LATIN + CYRILLIC)[i % 3]
    length = 20 + (i * 37) % 200
    return "%d:" % i + (base * (length // len(base) + 1))[:length]


def huge_text():
    """One string longer than two records: three CONTINUE parts."""
    return ("Ж" + LATIN) * 700  # 18900 characters, 16-bit


def serial(d):
    epoch = datetime.datetime(1899, 12, 30)
    return (d - epoch).total_seconds() / 86400.0


def values():
    wb = xlwt.Workbook(encoding="utf-8")
    first = wb.add_sheet("Первый")
    first.write(0, 0, "первый лист")
    first.write(1, 0, "не тот лист")
    data = wb.add_sheet("Данные")
    hidden = wb.add_sheet("Скрытый")
    hidden.write(0, 0, "скрытый")
    hidden.visibility = 1
    wb.active_sheet = 1

    date = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    date_time = xlwt.easyxf(num_format_str="DD.MM.YYYY HH:MM:SS")
    time = xlwt.easyxf(num_format_str="h:mm")          # built-in id 20
    builtin_date = xlwt.easyxf(num_format_str="M/D/YY")  # built-in id 14
    elapsed = xlwt.easyxf(num_format_str="[h]:mm:ss")    # built-in id 46
    money = xlwt.easyxf(num_format_str='#,##0.00 "руб."')
    grey = xlwt.easyxf("pattern: pattern solid, fore_colour gray25")

    for c in range(8):
        data.write(0, c, "Заголовок %d" % (c + 1))
    # Row 2: text and numbers (adjacent RK numbers become one MULRK).
    data.write(1, 0, "Иванов")
    data.write(1, 1, "Smith")
    data.write(1, 2, 42)
    data.write(1, 3, 0.5)
    data.write(1, 4, -7)
    data.write(1, 5, 123456789012)
    data.write(1, 6, 3.14159265358979)
    data.write(1, 7, 1234.56, money)
    # Row 3: dates and times.
    data.write(2, 0, serial(datetime.datetime(2024, 3, 15)), date)
    data.write(2, 1, serial(datetime.datetime(2024, 3, 15, 13, 45, 30)), date_time)
    data.write(2, 2, 0.75, time)
    data.write(2, 3, serial(datetime.datetime(1999, 12, 31)), builtin_date)
    data.write(2, 4, 45366)
    data.write(2, 5, 1.5, elapsed)
    # Row 4: booleans, errors (numeric codes: xlwt's names are wrong), a
    # formula that xlwt stores without a result.
    data.write(3, 0, True)
    data.write(3, 1, False)
    data.row(3).set_cell_error(2, 0x07)
    data.row(3).set_cell_error(3, 0x2A)
    data.row(3).set_cell_error(4, 0x17)
    data.write(3, 5, xlwt.Formula("1+2"))
    # Row 5: formatted blanks (one MULBLANK), then text.
    for c in range(3):
        data.write(4, c, None, grey)
    data.write(4, 3, "после пустых")
    # Row 6: rich text and a repeated shared string.
    data.write_rich_text(5, 0, [("Жирный", xlwt.easyfont("bold true")), " и обычный"])
    data.write(5, 1, "Иванов")
    # Row 8 after an empty row 7: big and small numbers, far columns.
    data.write(7, 0, 1e15)
    data.write(7, 1, 0.1 + 0.2)
    data.write(7, 2, 0.525625)
    data.write(7, 3, -536870912)  # the smallest 30-bit RK integer
    data.write(7, 59, "колонка 60")
    data.write(7, 200, "колонка 201")
    # Row 10: only formatted blanks, which hold no value.
    data.write(9, 0, None, grey)
    data.write(9, 5, None, grey)
    path = os.path.join(OUT, "values.xls")
    wb.save(path)

    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(1)
    assert sheet.cell_value(1, 0) == "Иванов"
    assert sheet.cell_value(1, 5) == 123456789012
    assert sheet.cell_type(3, 2) == xlrd.XL_CELL_ERROR and sheet.cell_value(3, 2) == 0x07
    assert sheet.cell_value(5, 0) == "Жирный и обычный"
    assert sheet.cell_value(7, 2) == 0.525625
    assert sheet.nrows == 10


def dates_1904():
    wb = xlwt.Workbook(encoding="utf-8")
    wb.dates_1904 = True
    ws = wb.add_sheet("1904")
    date = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    ws.write(0, 0, "Дата")
    ws.write(1, 0, 0, date)      # 01.01.1904
    ws.write(2, 0, 42735, date)  # 01.01.2021 in the 1904 system
    path = os.path.join(OUT, "dates-1904.xls")
    wb.save(path)
    book = xlrd.open_workbook(path)
    assert book.datemode == 1
    assert xlrd.xldate_as_tuple(book.sheet_by_index(0).cell_value(2, 0), 1)[:3] == (2021, 1, 1)


def long_sst():
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Строки")
    rows = 300
    for i in range(rows):
        ws.write(i, 0, long_text(i))
        ws.write(i, 1, i)
    ws.write(0, 2, huge_text())
    path = os.path.join(OUT, "long-sst.xls")
    wb.save(path)
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    for i in range(rows):
        assert sheet.cell_value(i, 0) == long_text(i), i
    assert sheet.cell_value(0, 2) == huge_text()


def bench(rows, path):
    """A big sheet shaped like real input, for a hand measurement."""
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Сотрудники")
    date = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    for c in range(60):
        ws.write(0, c, "Колонка %d" % (c + 1))
    for r in range(1, rows + 1):
        for c in range(60):
            if c in (4, 12, 42, 44, 54, 56, 58):
                ws.write(r, c, 20000 + (r * 7 + c) % 20000, date)
            elif c in (7, 9, 10, 13, 15, 34):
                ws.write(r, c, 100000000 + r * 61 + c)
            else:
                ws.write(r, c, "Значение %d-%d улица Ленина" % (r % 997, c))
    wb.save(path)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--bench":
        bench(int(sys.argv[2]), sys.argv[3])
        return
    os.makedirs(OUT, exist_ok=True)
    values()
    dates_1904()
    long_sst()


if __name__ == "__main__":
    main()
