#!/usr/bin/env bash
# Walks the Windows wizard under wine through its pages on an X display and
# takes a screenshot of each. Called by test.sh (wine prefix and server set):
#   shots.sh DISPLAY DIST WORK SHOTS
# WORK holds the demo workbook сотрудники.xlsx and password.txt from test.sh.
set -euo pipefail
display=$1 dist=$2 work=$3 shots=$4
export DISPLAY=$display
mkdir -p "$shots"
winpath() { winepath -w "$1" 2>/dev/null; }

# A fresh host database of its own, named in the registry with the workbook;
# LAST_LOGIN goes, so that finding it later shows the wizard wrote it.
db=$work/wizard.db
rm -f "$db"
wine "$dist/sheetintake-cli.exe" init-db --connection "Provider=SQLite;Data Source=$(winpath "$db")" \
  --admin-password-file "$(winpath "$work/password.txt")" >/dev/null 2>&1
sqlite3 "$db" "INSERT INTO KOVK (OVK_ID, OVK_NAME) VALUES (1, 'Военный комиссариат г. Тулы');"
key='HKCU\Software\Tessan\Velmor\Settings'
wine reg add "$key\\CONNECTION" /v CONNECTION_STRING /t REG_SZ /f \
  /d "Provider=SQLite;Data Source=$(winpath "$db")" >/dev/null 2>&1
wine reg add "$key\\SheetIntake" /v FileName /t REG_SZ /f \
  /d "$(winpath "$work/сотрудники.xlsx")" >/dev/null 2>&1
wine reg delete "$key\\COMMON" /v LAST_LOGIN /f >/dev/null 2>&1 || true

shot() { # NAME: the whole screen, after the window has settled
  sleep 2
  import -window root "$shots/$1.png"
  echo "     screenshot $shots/$1.png"
}

wine "$dist/sheetintake.exe" >"$work/wizard.log" 2>&1 &
wizard=$!
for _ in $(seq 60); do
  window=$(xdotool search --name 'SheetIntake' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 1
done
[ -n "${window:-}" ] || {
  echo "the wizard's window did not appear" >&2
  kill "$wizard" 2>/dev/null
  exit 1
}
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
shot 1-login

# Login: the login field has the focus (filled with the default login); the
# password comes next.
xdotool key ctrl+a
xdotool type --delay 50 ADMIN
xdotool key Tab
xdotool type --delay 50 demo
shot 1-login-filled
xdotool key Return
shot 2-fields
xdotool key Return
sleep 3
shot 3-progress
# The demo repeats one passport: the run asks whether to overwrite the card.
xdotool key Return
sleep 5
shot 4-report
xdotool key Escape
sleep 2
kill "$wizard" 2>/dev/null || true
wait "$wizard" 2>/dev/null || true
