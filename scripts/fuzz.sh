#!/usr/bin/env bash
# Builds a workbook reader's libFuzzer target with clang (address and
# undefined-behaviour sanitizers) and runs it for a bounded time, seeded with
# its test inputs. Usage: scripts/fuzz.sh xls|xlsx [SECONDS] (default 30).
# A crashing input is left in build/fuzz-<reader>/ and the script fails; keep
# it with the seeds as a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh dev
reader="${1:-}"
seconds="${2:-30}"
case "$reader" in
  xls)
    packages=(Qt6Core)
    sources=(sheet/cfb_file.cpp sheet/number_format.cpp sheet/xls_errors.cpp sheet/xls_globals.cpp
             sheet/xls_reader.cpp sheet/xls_records.cpp sheet/xls_sheet.cpp
             support/ansi.cpp tests/fuzz/xls_reader_fuzz.cpp)
    seeds=(tests/data/xls/*.xls)
    options=(-max_len=200000)
    ;;
  xlsx)
    packages=(Qt6Core libzip expat)
    sources=(sheet/*.cpp support/ansi.cpp tests/fuzz/xlsx_reader_fuzz.cpp)
    seeds=(tests/fuzz/xlsx-seeds/*)
    options=(-max_len=65536 -dict=tests/fuzz/xlsx.dict)
    ;;
  *)
    echo "Использование: scripts/fuzz.sh xls|xlsx [СЕКУНДЫ]" >&2
    exit 2
    ;;
esac
out="${SI_BUILD_DIR:-build}/fuzz-$reader"
mkdir -p "$out/obj" "$out/corpus"

flags=(-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer-no-link,address,undefined
       -fno-sanitize-recover=undefined -I. $(pkg-config --cflags "${packages[@]}"))
objects=()
for src in "${sources[@]}"; do
  obj="$out/obj/$(basename "${src%.cpp}").o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find sheet support -name '*.h' -newer "$obj" -print -quit)" ]; then
    clang++ "${flags[@]}" -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done
target="$out/${reader}_reader_fuzz"
clang++ -fsanitize=fuzzer,address,undefined "${objects[@]}" \
  $(pkg-config --libs "${packages[@]}") -o "$target"

cp -n "${seeds[@]}" "$out/corpus/" 2>/dev/null || true
"$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 "${options[@]}" \
  -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus" 2>&1 | tail -n 12
