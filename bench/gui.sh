#!/usr/bin/env bash
# The wizard's import against the CLI's: the same fully filled workbook,
# each run into a fresh SQLite database, CLI and wizard (the real window on
# the offscreen platform) taking turns. Prints both runs' figures and the
# GUI/CLI ratio of the median wall and processor times.
#   bench/gui.sh [ROWS]      (default: 5000; SI_BENCH_REPEAT runs, default 3)
# SI_BENCH_X=1 runs the wizard in a real X server (Xvfb) instead, where
# every change of a cursor or a label costs X traffic.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${SI_BUILD_DIR:-build}"
scripts/build.sh >/dev/null
work="$(mktemp -d "${SI_BENCH_DIR:-/tmp}/sheetintake-bench-gui.XXXXXX")"
trap 'rm -rf "$work"' EXIT
n="${1:-5000}"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg)"
run=(env QT_QPA_PLATFORM=offscreen)
if [ "${SI_BENCH_X:-0}" = 1 ]; then run=(xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb); fi
"${run[@]}" "$build_dir/bench/si_bench_workbook" --cli "$build_dir/sheetintake-cli" \
  --gui "$build_dir/bench/si_bench_gui" --rows "$n" --dir "$work" --repeat "${SI_BENCH_REPEAT:-3}"
