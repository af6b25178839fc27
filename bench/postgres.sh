#!/usr/bin/env bash
# PostgreSQL on loopback against SQLite, measured in one run: one generated
# workbook imported by turns into a fresh SQLite database and into a fresh
# database of a throwaway PostgreSQL server on this machine, each
# SI_BENCH_REPEAT times (default 3). Prints the median rows per second of
# wall time of each (the server's work counts too) and their ratio.
#   bench/postgres.sh [ROWS]     (default 10000)
# SI_BENCH_PG_PORT chooses the server's port (default 55498);
# SI_BENCH_CLI measures another build of the program.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${SI_BUILD_DIR:-build}"
rows="${1:-10000}"
repeat="${SI_BENCH_REPEAT:-3}"
port="${SI_BENCH_PG_PORT:-55498}"
cli="${SI_BENCH_CLI:-$PWD/$build_dir/sheetintake-cli}"
work="$(mktemp -d "${SI_BENCH_DIR:-/tmp}/sheetintake-bench-pg.XXXXXX")"
# The server runs as its own user, who must reach its folder.
chmod 755 "$work"
pg_dir="$work/pg"
cleanup() {
  scripts/pg-test-cluster.sh stop "$pg_dir" || true
  rm -rf "$work"
}
trap cleanup EXIT
scripts/pg-test-cluster.sh start "$pg_dir" "$port"
psql_() { PGOPTIONS='-c client_min_messages=warning' psql -h 127.0.0.1 -p "$port" -U postgres -qAt "$@"; }

# The workbook, a fresh SQLite database and the password, as the SQLite
# benchmark makes them.
"$build_dir/bench/si_bench_workbook" --cli "$cli" --rows "$rows" --dir "$work" --prepare-only >/dev/null
workbook="$work/bench-$rows.xlsx"
cp "$work/bench-$rows.sqlite" "$work/empty.sqlite"

# Wall seconds of one import; the report goes to a file.
import_into() {
  local connection="$1" start end
  start=$(date +%s.%N)
  "$cli" import --connection "$connection" --login ADMIN --password-file "$work/password.txt" \
    --duplicates overwrite "$workbook" >"$work/report.txt" 2>"$work/import.err" \
    || { cat "$work/import.err" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

sqlite_times=()
pg_times=()
for i in $(seq "$repeat"); do
  cp "$work/empty.sqlite" "$work/run.sqlite"
  rm -f "$work/run.sqlite-wal" "$work/run.sqlite-shm"
  sqlite_times+=("$(import_into "Provider=SQLite;Data Source=$work/run.sqlite")")

  psql_ -d postgres -c "DROP DATABASE IF EXISTS bench" -c "CREATE DATABASE bench"
  pg="Provider=PostgreSQL;Host=127.0.0.1;Port=$port;Database=bench;User ID=postgres;Password="
  "$cli" init-db --connection "$pg" --admin-password-file "$work/password.txt" >/dev/null
  psql_ -d bench -c "INSERT INTO KOVK (OVK_ID) SELECT generate_series(1, 20)"
  pg_times+=("$(import_into "$pg")")
  cards=$(psql_ -d bench -c "SELECT COUNT(*) FROM PERSON")
  printf 'import %d/%d: SQLite %.2f s, PostgreSQL %.2f s (%d cards)\n' "$i" "$repeat" \
    "${sqlite_times[-1]}" "${pg_times[-1]}" "$cards"
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
sqlite_median=$(median "${sqlite_times[@]}")
pg_median=$(median "${pg_times[@]}")
awk -v n="$rows" -v s="$sqlite_median" -v p="$pg_median" 'BEGIN {
  printf "median of %d rows: SQLite %.0f rows/s, PostgreSQL on loopback %.0f rows/s; PostgreSQL takes %.2fx the time of SQLite\n",
    n, n / s, n / p, p / s }'
