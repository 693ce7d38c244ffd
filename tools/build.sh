#!/usr/bin/env bash
# Configures and builds the project into build/ (Ninja, optimised, no debug information).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KL_BUILD_DIR:-$root/build}"
jobs="${KL_JOBS:-$(nproc)}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --parallel "$jobs" "$@"
