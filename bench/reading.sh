#!/usr/bin/env bash
# Reading benchmark: `cells` on a 100,000 x 60 workbook against `unzip -p`
# of its worksheet part piped into a bare expat cell count (processor time,
# medians of SI_BENCH_REPEAT runs, default 3), the time to the first row an
# import writes, and the peak memory of a 200,000-row import with a remark
# on every row.
#   bench/reading.sh [ROWS [IMPORT_ROWS]]      (default: 100000 200000)
# SI_BENCH_DIR puts the files elsewhere (/dev/shm takes the disk out).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${SI_BUILD_DIR:-build}"
scripts/build.sh >/dev/null
work="$(mktemp -d "${SI_BENCH_DIR:-/tmp}/sheetintake-reading.XXXXXX")"
trap 'rm -rf "$work"' EXIT
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "files in: $work ($(df -T "$work" | awk 'NR==2 {print $2}')), load average $(cut -d' ' -f1 /proc/loadavg)"
"$build_dir/bench/si_bench_reading" --cli "${SI_BENCH_CLI:-$build_dir/sheetintake-cli}" \
  --counter "$build_dir/bench/si_bench_expat_count" --rows "${1:-100000}" \
  --import-rows "${2:-200000}" --repeat "${SI_BENCH_REPEAT:-3}" --dir "$work"
