#!/usr/bin/env bash
# Builds the .xlsx reader's libFuzzer target with clang (address and undefined
# behaviour sanitizers) and runs it for a bounded time, seeded with
# tests/fuzz/xlsx-seeds. Usage: scripts/fuzz-xlsx.sh [SECONDS] (default 30).
# A crashing input is left in build/fuzz-xlsx/ and the script fails; keep it
# under tests/fuzz/xlsx-seeds/ as a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
out="${SI_BUILD_DIR:-build}/fuzz-xlsx"
mkdir -p "$out/obj" "$out/corpus"

flags=(-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer-no-link,address,undefined
       -fno-sanitize-recover=undefined -I. $(pkg-config --cflags Qt6Core libzip expat))
sources=(sheet/*.cpp tests/fuzz/xlsx_reader_fuzz.cpp)
objects=()
for src in "${sources[@]}"; do
  obj="$out/obj/$(basename "${src%.cpp}").o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find sheet support -name '*.h' -newer "$obj" -print -quit)" ]; then
    clang++ "${flags[@]}" -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done
clang++ -fsanitize=fuzzer,address,undefined "${objects[@]}" \
  $(pkg-config --libs Qt6Core libzip expat) -o "$out/xlsx_reader_fuzz"

cp -n tests/fuzz/xlsx-seeds/* "$out/corpus/" 2>/dev/null || true
"$out/xlsx_reader_fuzz" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=1024 \
  -timeout=10 -dict=tests/fuzz/xlsx.dict -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" 2>&1 | tail -n 12
