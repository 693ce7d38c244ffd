#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into their own build folder, and runs each for a
# given time. The default build runs the same harnesses on their seeds under
# a small driver (ctest -L fuzz); this script is the long, guided run.
#
#   tools/fuzz.sh [--seconds N] [--parallel P] [--list] [target ...]
#
# --seconds   time per target (default 300, or KL_FUZZ_RUN_SECONDS)
# --parallel  targets run at once (default 2, or KL_FUZZ_PARALLEL)
# --list      names the targets and stops
# target      only these (default: all)
#
# Environment: KL_FUZZ_BUILD_DIR (default build-fuzz), KL_JOBS (compile jobs).
# Each target keeps its corpus (seeds and what the fuzzer found) under
# <build>/fuzz-runs/<target>/corpus, its log in <target>/log and any crashing,
# leaking or slow input in <target>/artifacts. Ends with status 1 when a
# target found something; the inputs are named in the summary.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${KL_JOBS:-$(nproc)}"
seconds="${KL_FUZZ_RUN_SECONDS:-300}"
parallel="${KL_FUZZ_PARALLEL:-2}"
list_only=0
wanted=()

usage() { sed -n '2,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; }

while [ "$#" -gt 0 ]; do
  case "$1" in
    --seconds) seconds=${2:?--seconds needs a number}; shift 2 ;;
    --parallel) parallel=${2:?--parallel needs a number}; shift 2 ;;
    --list) list_only=1; shift ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) wanted+=("$1"); shift ;;
  esac
done
case "$seconds$parallel" in
  *[!0-9]*) echo "fuzz.sh: --seconds and --parallel take whole numbers" >&2; exit 2 ;;
esac
[ "$parallel" -ge 1 ] || parallel=1

# shellcheck source=tools/deps.sh
source "$root/tools/deps.sh"
kl_install_deps
kl_install_deps "${KL_FUZZ_PACKAGES[@]}"

if [ ! -f "$build/build.ninja" ]; then
  echo "== configuring the fuzz build in $build"
  # Warnings stay warnings here: the fuzz build is for finding faults in
  # the code, clang's extra warnings are the default build's business.
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -fno-omit-frame-pointer" \
    -DKL_WARNINGS_AS_ERRORS=OFF
fi
if ! grep -q '^KL_HAVE_LIBFUZZER:INTERNAL=1' "$build/CMakeCache.txt"; then
  echo "fuzz.sh: clang in $build has no libFuzzer; the targets would only get the standalone driver" >&2
  exit 1
fi

# Only the targets asked for are built: each compiles its instrumented
# libraries' sources anew, which takes long.
echo "== building the fuzz targets ($jobs jobs)"
if [ "${#wanted[@]}" -gt 0 ]; then
  cmake --build "$build" --parallel "$jobs" --target "${wanted[@]}"
else
  cmake --build "$build" --parallel "$jobs" --target kl_fuzz_targets
fi

# The targets, their binaries and seed folders, as CTest knows them.
mapfile -t targets < <(cd "$build" && ctest -N -L fuzz | sed -n 's/^ *Test *#[0-9]*: *\(fuzz_[A-Za-z0-9_]*\)$/\1/p')
if [ "${#wanted[@]}" -gt 0 ]; then
  for name in "${wanted[@]}"; do
    printf '%s\n' "${targets[@]}" | grep -qx "$name" || { echo "fuzz.sh: no fuzz target $name" >&2; exit 2; }
  done
  targets=("${wanted[@]}")
fi
if [ "$list_only" = 1 ]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi

runs="$build/fuzz-runs"
mkdir -p "$runs"
run_target() {
  local name=$1 binary dir
  binary=$(find "$build/tests" -type f -name "$name" -perm -u+x | head -n 1)
  dir="$runs/$name"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  if [ -z "$binary" ]; then
    echo "missing binary" >"$dir/log"
    return 1
  fi
  # The harness writes its seeds into KL_FUZZ_SEEDS; what the fuzzer adds
  # stays beside them for the next run.
  KL_FUZZ_SEEDS="$dir/corpus" ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" \
    LSAN_OPTIONS="suppressions=$root/tools/fuzz-leaks.supp:print_suppressions=0:${LSAN_OPTIONS:-}" \
    "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1
}

echo "== running ${#targets[@]} targets, ${seconds} s each, $parallel at once; logs in $runs"
declare -A pids=()
failed=()
finish_one() {
  local pid=$1 status=$2 name=${pids[$1]}
  if [ "$status" -eq 0 ]; then
    echo "   $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$runs/$name/log" | grep -o '[0-9]*$' || echo '?') inputs, nothing found"
  else
    echo "   $name: FOUND A FAULT, see $runs/$name/log"
    failed+=("$name")
  fi
  unset "pids[$pid]"
}
for name in "${targets[@]}"; do
  while [ "${#pids[@]}" -ge "$parallel" ]; do
    status=0
    wait -n -p done_pid "${!pids[@]}" || status=$?
    finish_one "$done_pid" "$status"
  done
  echo "   $name started"
  run_target "$name" &
  pids[$!]=$name
done
for pid in "${!pids[@]}"; do
  status=0
  wait "$pid" || status=$?
  finish_one "$pid" "$status"
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "== ${#failed[@]} of ${#targets[@]} targets found faults:"
  for name in "${failed[@]}"; do
    echo "   $name:"
    find "$runs/$name/artifacts" -type f | sed 's/^/     /'
  done
  exit 1
fi
echo "== ${#targets[@]} targets ran ${seconds} s each without a fault"
