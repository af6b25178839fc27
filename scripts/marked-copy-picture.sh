#!/usr/bin/env bash
# Renders the README's picture of a marked-up copy: the demo workbook is
# imported into a scratch copy of the demo database with --marked-copy, the
# copy's less telling columns are hidden for the picture (openpyxl), and
# LibreOffice draws it (PDF, then PNG with pdftoppm, trimmed with ImageMagick).
#   scripts/marked-copy-picture.sh [OUT.png]     (default docs/marked-copy.png)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
out="${1:-$root/docs/marked-copy.png}"
cli="$root/${SI_BUILD_DIR:-build}/sheetintake-cli"
scripts/demo.sh > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp demo/host.db "$work/host.db"
"$cli" import --connection "Provider=SQLite;Data Source=$work/host.db" --login ADMIN \
  --password-file demo/admin-password.txt --marked-copy "$work/copy.xlsx" \
  "demo/сотрудники.xlsx" > /dev/null || true
/usr/bin/python3 - "$work/copy.xlsx" "$work/view.xlsx" <<'PY'
import sys
import openpyxl
from openpyxl.utils import get_column_letter

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
# Names, sex, birthday, taxpayer number, passport, postcode, graduation year,
# and the outcome.
shown = {1, 2, 3, 4, 5, 8, 10, 11, 14, 25, 61}
# The copy sets its columns as one range; each is set apart here.
sheet.column_dimensions.clear()
for c in range(1, 62):
    dimension = sheet.column_dimensions[get_column_letter(c)]
    dimension.min = dimension.max = c
    dimension.hidden = c not in shown
    dimension.width = 34 if c == 61 else 14
sheet.page_setup.orientation = "landscape"
sheet.page_setup.fitToWidth = 1
sheet.page_setup.fitToHeight = 0
sheet.sheet_properties.pageSetUpPr.fitToPage = True
sheet.print_area = "A1:BI36"
book.save(sys.argv[2])
PY
(cd "$work" && soffice --headless --convert-to pdf view.xlsx > /dev/null 2>&1)
mkdir -p "$(dirname "$out")"
pdftoppm -r 90 -png -singlefile -f 1 -l 1 "$work/view.pdf" "$work/page"
convert "$work/page.png" -trim +repage -bordercolor white -border 8 "$out"
echo "$out"
