#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when
# any is missing. Runs apt-get with sudo when not root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  libqt6svg6
  libzip-dev libexpat1-dev libxlsxwriter-dev libsqlite3-dev
  libgtest-dev googletest
  postgresql
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql
  sqlite3 python3-openpyxl
  xvfb xauth fonts-dejavu-core
  qt6-translations-l10n
)
# Only for regenerating the workbook fixtures, fuzzing the .xls reader and
# drawing the README's picture of a marked-up copy: `scripts/deps.sh dev`.
if [ "${1:-}" = "dev" ]; then
  packages+=(python3-xlwt python3-xlrd libspreadsheet-writeexcel-perl clang libclang-rt-14-dev gnumeric)
  packages+=(python3-xlsxwriter libreoffice-calc-nogui poppler-utils imagemagick)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Устанавливаются пакеты: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
