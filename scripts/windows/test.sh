#!/usr/bin/env bash
# Runs the Windows build under wine64: the CLI on a demo workbook with the
# SQLite engine, the settings in the (Wine) registry, one import through
# wine's ODBC bridge to the machine's unixODBC, and the test suites' .exe
# files. Run scripts/windows/build.sh first.
#
#   SI_WINDOWS_BUILD  the project's build folder (default build-windows/)
#   SI_WINDOWS_CACHE  build.sh's cache folder (Qt's test library for the suites)
#   SI_WINDOWS_SHOTS  when set, a folder for screenshots of the wizard's pages
#   SI_WINDOWS_SUITES suites to run (default: every tests/test_*.exe)
# Wine gets a prefix of its own in the build folder; the run never touches
# ~/.wine.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${SI_WINDOWS_BUILD:-$repo/build-windows}
cache=${SI_WINDOWS_CACHE:-$HOME/.cache/sheetintake-windows}
dist=$build/SheetIntake
work=$build/wine-run
shots=${SI_WINDOWS_SHOTS:-}

[ -x "$dist/sheetintake-cli.exe" ] || {
  echo "Нет сборки для Windows: сначала scripts/windows/build.sh" >&2
  exit 1
}

export WINEPREFIX=$build/wine-prefix WINEARCH=win64 WINEDEBUG=-all
# Wine maps Windows file names to Unix ones in the locale's encoding: with a
# locale that is not installed, Cyrillic names cannot be made.
export LC_ALL=C.UTF-8
# No Mono or Gecko prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
failures=0
pass() { echo "ok   $*"; }
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
# One wine server for the whole run: every program starts in about a second.
mkdir -p "$WINEPREFIX"
wineserver -p &
server=$!
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}
trap cleanup EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== Создаётся префикс wine: $WINEPREFIX"
  wineboot --init >/dev/null 2>&1
fi

# Wine hides files whose names start with a dot, and Windows refuses to
# replace a hidden file by creating it anew; on Windows a dot hides nothing.
wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /t REG_SZ /d Y /f >/dev/null 2>&1

winpath() { winepath -w "$1" 2>/dev/null; }
cli() { wine "$dist/sheetintake-cli.exe" "$@"; }
# The cards in a host database, read with the machine's sqlite3 after the
# program has closed it; an error is printed, not read as zero cards.
cards() { sqlite3 "$1" 'SELECT COUNT(*) FROM PERSON' 2>&1; }
counted() { [[ $1 =~ ^[0-9]+$ ]] && [ "$1" -gt 0 ]; }

# --- exactly one SQLite: the program and the Qt driver import sqlite3.dll ----
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
for f in "$dist/sheetintake.exe" "$dist/sheetintake-cli.exe" "$dist/sqldrivers/qsqlite.dll"; do
  if imports "$f" | grep -qx sqlite3.dll; then
    pass "$(basename "$f") uses sqlite3.dll"
  else
    fail "$(basename "$f") does not import sqlite3.dll"
  fi
done
if x86_64-w64-mingw32-nm "$build/sheetintake-cli.exe" 2>/dev/null | grep -q ' T sqlite3_initialize$'; then
  fail "sheetintake-cli.exe carries its own copy of SQLite"
fi

# --- the CLI on the demo workbook -------------------------------------------
db=$work/host.db
printf 'demo\n' >"$work/password.txt"
if cli init-db --connection "Provider=SQLite;Data Source=$(winpath "$db")" \
  --admin-password-file "$(winpath "$work/password.txt")" >"$work/init-db.out" 2>&1 &&
  [ -f "$db" ]; then
  pass "init-db made $(basename "$db")"
else
  fail "init-db: $(cat "$work/init-db.out")"
fi
sqlite3 "$db" "INSERT INTO KOVK (OVK_ID, OVK_NAME) VALUES (1, 'Военный комиссариат г. Тулы');"

if cli template "$(winpath "$work/шаблон.xlsx")" >"$work/template.out" 2>&1 &&
  [ -s "$work/шаблон.xlsx" ]; then
  pass "template wrote шаблон.xlsx"
else
  fail "template: $(cat "$work/template.out")"
fi
/usr/bin/python3 "$repo/scripts/demo_workbook.py" "$work/шаблон.xlsx" "$work/сотрудники.xlsx"

cli cells --rows 2-3 "$(winpath "$work/сотрудники.xlsx")" >"$work/cells.out" 2>"$work/cells.err" || true
if [ "$(wc -l <"$work/cells.out")" -eq 2 ] && head -1 "$work/cells.out" | grep -q '"row": 2'; then
  pass "cells printed rows 2-3 ($(head -1 "$work/cells.out" | cut -c1-70)...)"
else
  fail "cells: $(head -c 300 "$work/cells.out") $(cat "$work/cells.err")"
fi

# The connection string comes from the registry key of the settings.
key='HKCU\Software\Tessan\Velmor\Settings'
wine reg add "$key\\CONNECTION" /v CONNECTION_STRING /t REG_SZ /f \
  /d "Provider=SQLite;Data Source=$(winpath "$db")" >/dev/null 2>&1
rows=$(/usr/bin/python3 -c 'import openpyxl,sys; print(openpyxl.load_workbook(sys.argv[1]).active.max_row - 1)' \
  "$work/сотрудники.xlsx")
status=0
cli import --login admin --password-file "$(winpath "$work/password.txt")" \
  --report "$(winpath "$work/report.txt")" "$(winpath "$work/сотрудники.xlsx")" \
  >"$work/import.out" 2>"$work/import.err" || status=$?
n=$(cards "$db")
if [ "$status" -eq 0 ] && counted "$n" && [ -s "$work/report.txt" ]; then
  pass "import (connection from the registry): $n cards from $rows rows"
else
  fail "import: exit $status, cards: $n; $(tail -5 "$work/import.err")"
fi

# --- one import through wine's odbc32 and the machine's unixODBC -------------
if odbcinst -q -d 2>/dev/null | grep -qx '\[SQLite3\]'; then
  odbc_db=$work/odbc.db
  cli init-db --connection "Provider=SQLite;Data Source=$(winpath "$odbc_db")" \
    --admin-password-file "$(winpath "$work/password.txt")" >/dev/null 2>&1
  sqlite3 "$odbc_db" "INSERT INTO KOVK (OVK_ID, OVK_NAME) VALUES (1, 'Военный комиссариат г. Тулы');"
  status=0
  # The driver runs natively: it takes the database's Unix path.
  cli import --connection "Provider=MSDASQL;Driver=SQLite3;Database=$odbc_db" \
    --login ADMIN --password-file "$(winpath "$work/password.txt")" \
    "$(winpath "$work/сотрудники.xlsx")" >"$work/odbc.out" 2>"$work/odbc.err" || status=$?
  n=$(cards "$odbc_db")
  if [ "$status" -eq 0 ] && counted "$n"; then
    pass "import through ODBC (wine odbc32 -> unixODBC -> SQLite3): $n cards"
  else
    fail "import through ODBC: exit $status, cards: $n; $(tail -5 "$work/odbc.err")"
  fi
else
  echo "skip import through ODBC: no SQLite3 driver in unixODBC (package libsqliteodbc)"
fi

# --- the test suites ---------------------------------------------------------
# A display no other X server holds (xvfb-run takes :99).
n=150
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
display=:$n
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp -ac >/dev/null 2>&1 &
xvfb=$!
sleep 1
export SI_TEST_DATA
SI_TEST_DATA=$(winpath "$repo/tests/data")
# The suites start from empty settings, as on a fresh machine.
wine reg delete 'HKCU\Software\Tessan' /f >/dev/null 2>&1 || true
# The suites find the program's DLLs in the portable folder, Qt's test
# library in the cache, and the Qt plugins (SQL drivers, platforms) in the
# portable folder through a qt.conf beside them: Qt reads it next to the .exe.
dll_path="$(winpath "$dist");$(winpath "$cache/qt/bin")"
printf '[Paths]\nPlugins = ../%s\n' "$(basename "$dist")" >"$build/tests/qt.conf"
# The same for the CLI the suites start from the build folder.
printf '[Paths]\nPlugins = %s\n' "$(basename "$dist")" >"$build/qt.conf"
# With screenshots asked for, the widget suite also saves its own grab of
# every page.
grabs=""
if [ -n "$shots" ]; then
  mkdir -p "$shots/grabs"
  grabs=$(winpath "$shots/grabs")
fi
suites=${SI_WINDOWS_SUITES:-$(cd "$build/tests" && ls test_*.exe 2>/dev/null)}
for suite in $suites; do
  suite=${suite%.exe}
  log=$work/$suite.log
  # Widget suites on the windows platform with a display: under wine the
  # offscreen platform spends minutes of processor time starting.
  if (cd "$build/tests" && DISPLAY=$display QT_QPA_PLATFORM=windows SI_SCREENSHOT_DIR=$grabs \
    WINEPATH="$dll_path" \
    timeout 1200 wine "./$suite.exe" --gtest_color=no >"$log" 2>&1); then
    pass "$suite: $(grep -E '^\[  PASSED  \]' "$log" | tail -1)"
  else
    fail "$suite (log $log):"
    grep -m 15 -E '^\[  FAILED  \]|Failure|error' "$log" | sed 's/^/     /' || true
  fi
done

# --- the wizard: one screenshot of each page, settings written to the registry
if [ -n "$shots" ]; then
  "$here/shots.sh" "$display" "$dist" "$work" "$shots" || fail "wizard screenshots"
  if wine reg query "$key\\COMMON" /v LAST_LOGIN 2>/dev/null | grep -q ADMIN; then
    pass "the wizard wrote LAST_LOGIN under $key\\COMMON"
  else
    fail "LAST_LOGIN not found under $key\\COMMON"
  fi
fi

echo
if [ "$failures" -eq 0 ]; then
  echo "Все проверки под wine прошли."
else
  echo "Не прошло проверок: $failures"
  exit 1
fi
