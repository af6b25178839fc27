#!/usr/bin/env bash
# Sets up this machine, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
SI_BUILD_TESTS=OFF scripts/build.sh
echo "Собрано: build/sheetintake, build/sheetintake-cli"
