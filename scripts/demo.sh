#!/usr/bin/env bash
# Creates, once, the demo folder: a stand-alone SQLite host database with the
# user ADMIN (password "demo"), an input workbook of about forty employees,
# and a settings store of its own pointing at both, kept apart from the
# user's settings (XDG_CONFIG_HOME=demo/config). Delete demo/ to start over.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
demo="$root/demo"
cli="$root/${SI_BUILD_DIR:-build}/sheetintake-cli"
database="$demo/host.db"
workbook="$demo/сотрудники.xlsx"
settings="$demo/config/Tessan/Velmor/Settings.ini"

if [ -f "$demo/.ready" ]; then
  exit 0
fi
rm -rf "$demo"
mkdir -p "$demo" "$(dirname "$settings")"

echo "Создаётся демонстрационная база данных: $database"
printf 'demo\n' > "$demo/admin-password.txt"
"$cli" init-db --connection "Provider=SQLite;Data Source=$database" \
  --admin-password-file "$demo/admin-password.txt"

# The host program keeps its military commissariats in KOVK; a fresh database
# has none, so the demo brings the three its employees are registered with.
sqlite3 "$database" <<'SQL'
INSERT INTO KOVK (OVK_ID, OVK_NAME) VALUES
  (1, 'Военный комиссариат Центрального и Привокзального районов г. Тулы'),
  (2, 'Военный комиссариат Зареченского и Пролетарского районов г. Тулы'),
  (3, 'Военный комиссариат г. Новомосковска и Новомосковского района');
SQL

echo "Создаётся входной файл: $workbook"
"$cli" template "$demo/шаблон.xlsx"
/usr/bin/python3 "$root/scripts/demo_workbook.py" "$demo/шаблон.xlsx" "$workbook"

# Values with blanks or separators are quoted; backslashes and quotes in the
# paths are escaped as the INI reader expects.
ini_quote() {
  local v="${1//\\/\\\\}"
  printf '"%s"' "${v//\"/\\\"}"
}
{
  echo "[CONNECTION]"
  echo "CONNECTION_STRING=$(ini_quote "Provider=SQLite;Data Source=$database")"
  echo
  echo "[COMMON]"
  echo "LAST_LOGIN=ADMIN"
  echo
  echo "[SheetIntake]"
  echo "FileName=$(ini_quote "$workbook")"
} > "$settings"

touch "$demo/.ready"
echo "Демонстрационная папка готова: $demo"
