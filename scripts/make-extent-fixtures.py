#!/usr/bin/python3
"""Writes the workbooks of tests/data/extent/: the same 120 cards as the
programs that write workbooks leave them, for the progress bar's sizing.

What differs between them is the worksheet's <dimension ref>: XlsxWriter,
openpyxl, LibreOffice and Gnumeric write the used range, openpyxl's
write-only mode writes none, streaming writers leave "A1", and a tool that
appends rows to a part without updating it leaves a stale range (made here
by rewriting XlsxWriter's part as such a tool would). The .xls file is
xlwt's.

Needs python3-xlsxwriter, python3-openpyxl, python3-xlwt, gnumeric and
libreoffice-calc-nogui (`scripts/deps.sh dev`). Run from anywhere:
    scripts/make-extent-fixtures.py
"""
import pathlib
import re
import shutil
import subprocess
import tempfile
import zipfile

import openpyxl
import xlsxwriter
import xlwt

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "extent"
ROWS = 120  # data rows, below the header row
HEADER = ["Фамилия", "Имя", "Отчество", "Пол"]
SHEET_PART = "xl/worksheets/sheet1.xml"


# (column, value) of a card that the import takes without a remark; columns
# are 1-based like the input layout.
def card(n):
    return [(1, "Фамилия%d" % n), (2, "Имя%d" % n), (3, "Отчество"), (4, "М"), (7, "ГР"),
            (10, "45 %02d" % (n % 100)), (11, str(200000 + n)), (50, 1), (54, 1)]


def rows():
    yield 1, [(c, h) for c, h in enumerate(HEADER, 1)]
    for n in range(1, ROWS + 1):
        yield n + 1, card(n)


def with_xlsxwriter(path):
    book = xlsxwriter.Workbook(str(path))
    sheet = book.add_worksheet("Лист1")
    for row, cells in rows():
        for column, value in cells:
            sheet.write(row - 1, column - 1, value)
    book.close()


def with_openpyxl(path, write_only=False):
    book = openpyxl.Workbook(write_only=write_only)
    sheet = book.create_sheet("Лист1") if write_only else book.active
    for row, cells in rows():
        if write_only:
            line = [None] * max(c for c, _ in cells)
            for column, value in cells:
                line[column - 1] = value
            sheet.append(line)
        else:
            for column, value in cells:
                sheet.cell(row, column, value)
    book.save(str(path))


def with_xlwt(path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Лист1")
    for row, cells in rows():
        for column, value in cells:
            sheet.write(row - 1, column - 1, value)
    book.save(str(path))


def with_libreoffice(source, target):
    with tempfile.TemporaryDirectory() as tmp:
        profile = pathlib.Path(tmp) / "profile"
        outdir = pathlib.Path(tmp) / "out"
        subprocess.run(["soffice", "-env:UserInstallation=" + profile.as_uri(), "--headless",
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", str(outdir),
                        str(source)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=300)
        shutil.move(str(next(outdir.iterdir())), str(target))


def with_gnumeric(source, target):
    subprocess.run(["ssconvert", str(source), str(target)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def with_dimension(source, target, ref):
    """A copy whose worksheet says `ref` for its used range."""
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w",
                                                          zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == SHEET_PART:
                text = data.decode("utf-8")
                text, count = re.subn(r'<dimension ref="[^"]*"/>',
                                      '<dimension ref="%s"/>' % ref, text)
                assert count == 1, "no dimension in " + str(source)
                data = text.encode("utf-8")
            zout.writestr(item, data)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    with_xlsxwriter(OUT / "xlsxwriter.xlsx")
    with_openpyxl(OUT / "openpyxl.xlsx")
    with_openpyxl(OUT / "openpyxl-write-only.xlsx", write_only=True)
    with_libreoffice(OUT / "xlsxwriter.xlsx", OUT / "libreoffice.xlsx")
    with_gnumeric(OUT / "xlsxwriter.xlsx", OUT / "gnumeric.xlsx")
    with_dimension(OUT / "xlsxwriter.xlsx", OUT / "dimension-a1.xlsx", "A1")
    with_dimension(OUT / "xlsxwriter.xlsx", OUT / "dimension-stale.xlsx", "A1:BB41")
    with_xlwt(OUT / "xlwt.xls")


if __name__ == "__main__":
    main()
