#!/usr/bin/env bash
# Sets up this machine, builds, and runs every test suite against real SQLite
# files and a throwaway PostgreSQL server on a loopback port.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
# Every suite that runs on SQLite and PostgreSQL also runs through these two.
for driver in SQLite3 "PostgreSQL Unicode"; do
  odbcinst -q -d -n "$driver" > /dev/null || { echo "Драйвер ODBC «$driver» не зарегистрирован" >&2; exit 1; }
done

pg_dir="$(mktemp -d /tmp/sheetintake-pg.XXXXXX)"
pg_port="${SI_TEST_PG_PORT:-55432}"
cleanup() { scripts/pg-test-cluster.sh stop "$pg_dir"; }
trap cleanup EXIT
scripts/pg-test-cluster.sh start "$pg_dir" "$pg_port"
export SI_TEST_PG="Provider=PostgreSQL;Host=127.0.0.1;Port=$pg_port;Database=postgres;User ID=postgres;Password="

ctest --test-dir "${SI_BUILD_DIR:-build}" --output-on-failure "$@"
