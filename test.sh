#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/tools/deps.sh"
"$root/tools/build.sh"
cd "${KL_BUILD_DIR:-$root/build}"
ctest --output-on-failure --parallel "${KL_JOBS:-$(nproc)}" --timeout 600 "$@"
