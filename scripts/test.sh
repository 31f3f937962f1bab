#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test. Extra arguments go to ctest (for instance -R Eq);
# KX_JOBS sets the parallelism, ccache is used when installed.
#
# --tsan (first argument): builds with ThreadSanitizer instead, in
# build-tsan, the panel's tests and the driver's concurrency tests (the
# engine's render race and its property calls during periods, the voice
# changer's teardown race, the device lifecycle scenarios), and runs them.
# The signal-processing library is left uninstrumented there: its per-CPU
# resolvers run before ThreadSanitizer is up.
#
# --release (first argument): the optimised configuration instead, in
# build-release (the main job's tree), with the tests and the benchmarks,
# warnings as errors, and runs every test but the fuzz targets' bounded
# runs (scripts/fuzz.sh runs those under libFuzzer, and the test build
# above under the sanitizers, where they find more). A test that fails only
# here is usually a real fault the optimiser exposed (a missing template
# instantiation, undefined behaviour, an uninitialised value).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=test
if [ "${1:-}" = "--tsan" ] || [ "${1:-}" = "--release" ]; then
  mode=${1#--}
  shift
fi
jobs=${KX_JOBS:-$(nproc)}
. scripts/compiler-launcher.sh
type=Debug
bench=OFF
if [ "$mode" = tsan ]; then
  build=${KX_TEST_BUILD:-build-tsan}
  options=(-DKX_SANITIZE=OFF -DKX_TSAN=ON)
  selection=(-L panel)
  targets=(--target kx_tests_panel driver_engine_render_race_tsan driver_voice_magic_sound_race_tsan
           driver_kelvanex_Lifecycle_test driver_kelvanex_Lifecycle20_test)
  races='(^|/)(RenderRace|MagicSoundRace|LifecycleTest|Lifecycle20Test)\.'
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}
elif [ "$mode" = release ]; then
  build=${KX_TEST_BUILD:-build-release}
  type=Release
  bench=ON
  options=(-DKX_SANITIZE=OFF -DKX_TSAN=OFF -DKX_TESTS=ON)
  selection=(-LE fuzz)
  targets=()
else
  build=${KX_TEST_BUILD:-build-test}
  options=(-DKX_SANITIZE=ON -DKX_TSAN=OFF)
  selection=()
  targets=()
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=$type "${options[@]}" -DKX_BENCH=$bench "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs" "${targets[@]}"
ctest --test-dir "$build" --output-on-failure -j"$jobs" "${selection[@]}" "$@"
if [ "$mode" = tsan ]; then
  ctest --test-dir "$build" --output-on-failure -j"$jobs" -R "$races" "$@"
fi
