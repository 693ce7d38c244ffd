#!/usr/bin/env bash
# Installs what is missing, builds, and starts the client on its embedded defaults.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/tools/deps.sh"
"$root/tools/build.sh" --target Korvalune
cd "${KL_BUILD_DIR:-$root/build}/bin"
exec ./Korvalune "$@"
