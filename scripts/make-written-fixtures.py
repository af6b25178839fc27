#!/usr/bin/python3
"""Writes the workbooks of tests/data/written/ the way libraries and
spreadsheet programs write them.

Library writers (XlsxWriter, openpyxl, xlwt) store formulas without a real
result and leave the calculation to the spreadsheet program; LibreOffice,
made to recalculate on loading, saves them again with their results. The
zero-padded files hold passport and taxpayer numbers stored as numbers under
formats that show leading zeros.

Needs python3-xlsxwriter, python3-openpyxl, python3-xlwt and
libreoffice-calc-nogui (`scripts/deps.sh dev`). Run from anywhere:
    scripts/make-written-fixtures.py
"""
import datetime
import os
import pathlib
import shutil
import subprocess
import tempfile

import openpyxl
import xlsxwriter
import xlwt

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "written"

HEADER = ["Фамилия", "Имя", "Отчество", "Пол"]
# (column, value) of a card that the import takes without a remark; columns
# are 1-based like the input layout.
def card(n):
    return [(1, "Фамилия%d" % n), (2, "Имя"), (3, "Отчество"), (4, "М"), (7, "ГР"),
            (10, "45 0%d" % n), (11, str(100000 + n)), (50, 1), (54, 1)]

# Row 2 carries formulas in the passport place (text result) and the passport
# date (a date result); row 3 is a plain card.
PLACE_FORMULA = '="ОВД "&"района"'
DATE_FORMULA = "=DATE(2010,5,17)"


def formulas_xlsxwriter(path):
    book = xlsxwriter.Workbook(str(path))
    sheet = book.add_worksheet("Лист1")
    date = book.add_format({"num_format": "dd.mm.yyyy"})
    for c, h in enumerate(HEADER):
        sheet.write(0, c, h)
    for row, n in ((1, 1), (2, 2)):
        for column, value in card(n):
            sheet.write(row, column - 1, value)
    sheet.write_formula(1, 11, PLACE_FORMULA)
    sheet.write_formula(1, 12, DATE_FORMULA, date)
    book.close()


def formulas_openpyxl(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Лист1"
    for c, h in enumerate(HEADER, 1):
        sheet.cell(1, c, h)
    for row, n in ((2, 1), (3, 2)):
        for column, value in card(n):
            sheet.cell(row, column, value)
    sheet.cell(2, 12, PLACE_FORMULA)
    sheet.cell(2, 13, DATE_FORMULA).number_format = "DD.MM.YYYY"
    book.save(str(path))


def formulas_xlwt(path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Лист1")
    date = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    for c, h in enumerate(HEADER):
        sheet.write(0, c, h)
    for row, n in ((1, 1), (2, 2)):
        for column, value in card(n):
            sheet.write(row, column - 1, value)
    # LibreOffice reads xlwt's text constants in formulas as 0: a number here.
    sheet.write(1, 11, xlwt.Formula("100+23"))
    sheet.write(1, 12, xlwt.Formula("DATE(2010;5;17)"), date)
    book.save(str(path))


# Row 2: passport number 12345 under "000000", taxpayer number under a
# 12-place format, insurance number under "000-000-000 00". Row 3: a number
# too long for its format and one with a fraction (both read in general form).
def zero_padded_xlsxwriter(path):
    book = xlsxwriter.Workbook(str(path))
    sheet = book.add_worksheet("Лист1")
    six = book.add_format({"num_format": "000000"})
    twelve = book.add_format({"num_format": "000000000000"})
    snils = book.add_format({"num_format": '000"-"000"-"000" "00'})
    for c, h in enumerate(HEADER):
        sheet.write(0, c, h)
    for row, n in ((1, 1), (2, 2)):
        for column, value in card(n):
            sheet.write(row, column - 1, value)
    sheet.write_number(1, 10, 12345, six)
    sheet.write_number(1, 7, 771234567, twelve)
    sheet.write_number(1, 8, 1234567801, snils)
    sheet.write_number(2, 10, 1234567, six)
    sheet.write_number(2, 7, 5.5, twelve)
    book.close()


def zero_padded_xlwt(path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Лист1")
    six = xlwt.easyxf(num_format_str="000000")
    twelve = xlwt.easyxf(num_format_str="000000000000")
    snils = xlwt.easyxf(num_format_str='000"-"000"-"000" "00')
    for c, h in enumerate(HEADER):
        sheet.write(0, c, h)
    # xlwt writes a cell once: the formatted numbers take the card's places.
    padded = {1: {11: (12345, six), 8: (771234567, twelve), 9: (1234567801, snils)},
              2: {11: (1234567, six), 8: (5.5, twelve)}}
    for row, n in ((1, 1), (2, 2)):
        cells = {column: (value, None) for column, value in card(n)}
        cells.update(padded[row])
        for column, (value, style) in cells.items():
            if style is None:
                sheet.write(row, column - 1, value)
            else:
                sheet.write(row, column - 1, value, style)
    book.save(str(path))


# Raw control characters in .xls text: a NUL and a bell in the birthplace,
# a line break in the passport place.
def control_characters_xlwt(path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Лист1")
    for c, h in enumerate(HEADER):
        sheet.write(0, c, h)
    for row, n in ((1, 1), (2, 2)):
        for column, value in card(n):
            sheet.write(row, column - 1, value)
    sheet.write(1, 5, "г.\x00 Москва\x07")
    sheet.write(1, 11, "ОВД\nрайона")
    book.save(str(path))


# Recalculate on loading every file type, so that the saved results are real.
RECALC_PROFILE = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry"
 xmlns:xs="http://www.w3.org/2001/XMLSchema"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
"""


def libreoffice_resave(source, target, filter_name):
    with tempfile.TemporaryDirectory() as tmp:
        profile = pathlib.Path(tmp) / "profile"
        (profile / "user").mkdir(parents=True)
        (profile / "user" / "registrymodifications.xcu").write_text(RECALC_PROFILE)
        outdir = pathlib.Path(tmp) / "out"
        subprocess.run(["soffice", "-env:UserInstallation=" + profile.as_uri(), "--headless",
                        "--convert-to", filter_name, "--outdir", str(outdir), str(source)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=300)
        produced = next(outdir.iterdir())
        shutil.move(str(produced), str(target))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    formulas_xlsxwriter(OUT / "formulas-xlsxwriter.xlsx")
    formulas_openpyxl(OUT / "formulas-openpyxl.xlsx")
    formulas_xlwt(OUT / "formulas-xlwt.xls")
    zero_padded_xlsxwriter(OUT / "zero-padded-xlsxwriter.xlsx")
    zero_padded_xlwt(OUT / "zero-padded-xlwt.xls")
    control_characters_xlwt(OUT / "control-characters-xlwt.xls")
    xlsx = 'xlsx:Calc MS Excel 2007 XML'
    xls = "xls:MS Excel 97"
    libreoffice_resave(OUT / "formulas-xlsxwriter.xlsx", OUT / "formulas-libreoffice.xlsx", xlsx)
    libreoffice_resave(OUT / "formulas-xlwt.xls", OUT / "formulas-libreoffice.xls", xls)
    libreoffice_resave(OUT / "zero-padded-xlsxwriter.xlsx", OUT / "zero-padded-libreoffice.xlsx",
                       xlsx)
    libreoffice_resave(OUT / "zero-padded-xlwt.xls", OUT / "zero-padded-libreoffice.xls", xls)


if __name__ == "__main__":
    main()
