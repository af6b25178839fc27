#!/usr/bin/env bash
# Import benchmark: 10,000 and 100,000 fully filled rows through the CLI into
# a fresh SQLite database. Prints rows per second and peak memory.
#   bench/run.sh [ROWS...]      (default: 10000 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${SI_BUILD_DIR:-build}"
scripts/build.sh >/dev/null
work="$(mktemp -d /tmp/sheetintake-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
for rows in "${@:-10000 100000}"; do
  for n in $rows; do
    echo "== $n rows"
    "$build_dir/bench/si_bench_workbook" --cli "$build_dir/sheetintake-cli" --rows "$n" --dir "$work"
  done
done
