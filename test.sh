#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/tools/deps.sh"
"$root/tools/build.sh"
cd "${KL_BUILD_DIR:-$root/build}"
jobs="${KL_JOBS:-$(nproc)}"
if [ "$#" -gt 0 ]; then
  exec ctest --output-on-failure --parallel "$jobs" --timeout 600 "$@"
fi
# The end-to-end tests spend their minutes waiting for the clients' log reads,
# not computing: three at a time run beside the rest, which keeps every core.
# Benchmarks run in their short form, which checks that they work; their full
# sizes give figures only on a quiet machine: ./test.sh -L benchmark.
# Tests of faults known and not yet mended run on request: ./test.sh -L open-fault.
e2e_log=$(mktemp /tmp/kl-e2e-XXXXXX.log)
ctest --output-on-failure --parallel 3 --timeout 600 -L e2e -LE "benchmark|open-fault" >"$e2e_log" 2>&1 &
e2e=$!
rest=0
ctest --output-on-failure --parallel "$jobs" --timeout 600 -LE "e2e|benchmark|open-fault" || rest=$?
e2e_rc=0
wait "$e2e" || e2e_rc=$?
echo "--- end-to-end tests"
cat "$e2e_log"
rm -f "$e2e_log"
[ "$rest" -eq 0 ] && [ "$e2e_rc" -eq 0 ]
