#!/usr/bin/env bash
# Builds the .xls reader's libFuzzer target with clang (address and undefined
# behaviour sanitizers) and runs it for a bounded time, seeded with the test
# fixtures. Usage: scripts/fuzz-xls.sh [SECONDS] (default 30).
# A crashing input is left in build/fuzz-xls/ and the script fails; keep it
# under tests/data/xls/ as a regression fixture.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh dev
seconds="${1:-30}"
out="${SI_BUILD_DIR:-build}/fuzz-xls"
mkdir -p "$out/obj" "$out/corpus"

flags=(-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer-no-link,address,undefined
       -fno-sanitize-recover=undefined -I. $(pkg-config --cflags Qt6Core))
sources=(sheet/cfb_file.cpp sheet/number_format.cpp sheet/xls_errors.cpp sheet/xls_globals.cpp
         sheet/xls_reader.cpp sheet/xls_records.cpp sheet/xls_sheet.cpp
         support/ansi.cpp tests/fuzz/xls_reader_fuzz.cpp)
objects=()
for src in "${sources[@]}"; do
  obj="$out/obj/$(basename "${src%.cpp}").o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find sheet support -name '*.h' -newer "$obj" -print -quit)" ]; then
    clang++ "${flags[@]}" -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done
clang++ -fsanitize=fuzzer,address,undefined "${objects[@]}" $(pkg-config --libs Qt6Core) \
  -o "$out/xls_reader_fuzz"

cp -n tests/data/xls/*.xls "$out/corpus/" 2>/dev/null || true
"$out/xls_reader_fuzz" -max_total_time="$seconds" -max_len=200000 -rss_limit_mb=1024 \
  -timeout=10 -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus" 2>&1 | tail -n 12
