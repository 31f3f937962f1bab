#!/usr/bin/env bash
# The whole-system walk-through: kelvanex-sim serve with the stereo headset
# on a fresh state folder, the panel on a copy of the built PC folder, a
# scripted user clicking through it by control names, each step checked on
# the headset's wire, in the hive and in the panel's files, with a picture
# of the desktop per step (NN-step.png in the output folder).
#
#   bash scripts/acceptance.sh [--display] [--step] [--out DIR] [--through STEP]
#
# --display shows the panel on $DISPLAY (under xvfb-run when there is no
# display) and compares the X window with the composed desktop after each
# step; --step waits for Enter between steps. Builds in build-test (the
# test build; KX_ACCEPTANCE_BUILD chooses another tree). Exit 1 when a
# step failed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KX_ACCEPTANCE_BUILD:-build-test}
jobs=${KX_JOBS:-6}
out=$build/acceptance
args=()
display=0
while [ $# -gt 0 ]; do
  case "$1" in
    --display) display=1; args+=(--display) ;;
    --step) args+=(--step) ;;
    --out) out=$2; shift ;;
    --through) args+=(--through "$2"); shift ;;
    *) echo "usage: $0 [--display] [--step] [--out DIR] [--through STEP]" >&2; exit 2 ;;
  esac
  shift
done
. scripts/compiler-launcher.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_BENCH=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j"$jobs" --target mornvale-acceptance
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
runner=("$build/tests/acceptance/mornvale-acceptance" --out "$out" "${args[@]}")
if [ "$display" = 1 ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "${runner[@]}"
fi
exec "${runner[@]}"
