#!/usr/bin/env bash
# The wizard's import against the CLI's: the same fully filled workbook,
# each run into a fresh SQLite database, CLI and wizard (the real window on
# the offscreen platform) taking turns. Prints both runs' figures and the
# GUI/CLI ratio of the median wall and processor times.
#   bench/gui.sh [ROWS]      (default: 5000; SI_BENCH_REPEAT runs, default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${SI_BUILD_DIR:-build}"
scripts/build.sh >/dev/null
work="$(mktemp -d "${SI_BENCH_DIR:-/tmp}/sheetintake-bench-gui.XXXXXX")"
trap 'rm -rf "$work"' EXIT
n="${1:-5000}"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg)"
QT_QPA_PLATFORM=offscreen "$build_dir/bench/si_bench_workbook" --cli "$build_dir/sheetintake-cli" \
  --gui "$build_dir/bench/si_bench_gui" --rows "$n" --dir "$work" --repeat "${SI_BENCH_REPEAT:-3}"
