#!/usr/bin/env bash
# Import benchmark: fully filled workbooks through the CLI into a fresh SQLite
# database made by init-db. Prints rows per second of wall and of processor
# time and the peak memory of the import, and for the sizes run several times
# the ratio of its processor time to a script writing the same rows in one
# transaction (bench/sqlite_script.py). Then PostgreSQL on loopback against
# SQLite (bench/postgres.sh, SI_BENCH_PG_ROWS rows, default 10000).
#   bench/run.sh [ROWS...]      (default: 10000 100000)
# Sizes up to 20000 rows are imported SI_BENCH_REPEAT times (default 3), each
# into a fresh database, and the median is printed; larger ones once, followed
# by 10,000 new cards into the database they filled, to show the cost per row
# once the tables have grown. SI_BENCH_DIR puts the files elsewhere (a tmpfs
# directory such as /dev/shm shows the run without the disk).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${SI_BUILD_DIR:-build}"
scripts/build.sh >/dev/null
work="$(mktemp -d "${SI_BENCH_DIR:-/tmp}/sheetintake-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "files in: $work ($(df -T "$work" | awk 'NR==2 {print $2}'))"
for n in ${@:-10000 100000}; do
  echo "== $n rows (load average $(cut -d' ' -f1 /proc/loadavg))"
  if [ "$n" -le 20000 ]; then
    extra=(--repeat "${SI_BENCH_REPEAT:-3}")
  else
    extra=(--then-rows 10000)
  fi
  "$build_dir/bench/si_bench_workbook" --cli "$build_dir/sheetintake-cli" --rows "$n" --dir "$work" "${extra[@]}" \
    | tee "$work/bench.out"
  if [ "$n" -le 20000 ]; then
    # The same rows written by a plain script in one transaction.
    script="$(python3 bench/sqlite_script.py "$work/bench-$n.sqlite")"
    # The import's rows per processor second: the median's, or the one run's.
    per_second="$(sed -n 's/.* \([0-9][0-9]*\) rows per processor second.*/\1/p' "$work/bench.out" | tail -n 1)"
    echo "$script" | awk -v n="$n" -v r="$per_second" '{
      printf "a script writing the same %s rows in one transaction: %s s of processor time; the import takes %.1fx that\n",
        $1, $4, n / r / $4 }'
  fi
  rm -f "$work"/*.xlsx "$work"/*.sqlite*
done
# PostgreSQL on loopback against SQLite, when the server's programs are here.
if ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
  echo "== PostgreSQL on loopback, ${SI_BENCH_PG_ROWS:-10000} rows"
  bench/postgres.sh "${SI_BENCH_PG_ROWS:-10000}"
fi
