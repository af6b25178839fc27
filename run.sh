#!/usr/bin/env bash
# Sets up this machine, builds, prepares the demo once and starts the wizard
# on it: the file field is filled, the user is ADMIN, the password "demo".
# Without a display the same import runs headless and its report is printed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
SI_BUILD_TESTS=OFF scripts/build.sh
scripts/demo.sh

build="${SI_BUILD_DIR:-build}"
export XDG_CONFIG_HOME="$PWD/demo/config"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Экрана нет: импорт выполняется без окон (sheetintake-cli import)." >&2
  status=0
  "$build/sheetintake-cli" import \
    --connection "Provider=SQLite;Data Source=$PWD/demo/host.db" \
    --login ADMIN --password-file demo/admin-password.txt \
    "$PWD/demo/сотрудники.xlsx" || status=$?
  echo "Карточки записаны в demo/host.db; чтобы начать заново, удалите папку demo/." >&2
  exit "$status"
fi
echo "Запускается мастер: пользователь ADMIN, пароль demo." >&2
exec "$build/sheetintake"
