#!/usr/bin/env bash
# Configures and builds into build/ (or $SI_BUILD_DIR). SI_BUILD_TESTS=OFF
# leaves the test suites out (the cmake option of the same name, ON unless
# said otherwise); a build folder configured the other way is reconfigured.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${SI_BUILD_DIR:-build}"
tests="${SI_BUILD_TESTS:-ON}"
launcher=()
# Rebuilds of several checkouts on one machine share compiled objects.
if command -v ccache > /dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSI_BUILD_TESTS="$tests" "${launcher[@]}"
elif ! grep -qx "SI_BUILD_TESTS:BOOL=$tests" "$build_dir/CMakeCache.txt"; then
  cmake -S . -B "$build_dir" -DSI_BUILD_TESTS="$tests" > /dev/null
fi
cmake --build "$build_dir" -j "$(nproc)"
