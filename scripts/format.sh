#!/usr/bin/env bash
# Formats the tracked C++ sources with the repository's .clang-format;
# --check changes nothing and lists the files that are not formatted
# (exit status 1 when there are any).
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-}"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "$mode" = "--check" ]; then
  bad=0
  for f in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$f" > /dev/null 2>&1; then
      echo "не отформатирован: $f"
      bad=1
    fi
  done
  exit "$bad"
elif [ -n "$mode" ]; then
  echo "Использование: $0 [--check]" >&2
  exit 2
fi
clang-format -i "${files[@]}"
