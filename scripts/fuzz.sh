#!/usr/bin/env bash
# Builds the fuzz targets as libFuzzer binaries with clang (AddressSanitizer
# and UBSan on) and runs each for a bounded time on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KX_FUZZ_BUILD:-build-fuzz}
seconds=${KX_FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_BENCH=OFF >/dev/null
targets=(${KX_FUZZ_TARGETS:-kx_fuzz_descriptor topology_property_fuzz wave_property_fuzz kx_fuzz_markup service_frames_fuzz kx_fuzz_filter_data})
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in "${targets[@]}"; do
  binary=$(find "$build/fuzz" -type f -name "$target" -perm -u+x | head -n 1)
  folder=$(dirname "$binary")
  corpus=$(find fuzz -type d -name corpus -path "*$(basename "$folder")*" | head -n 1)
  work=$(mktemp -d)
  [ -n "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "fuzz: $target for ${seconds}s"
  "$binary" -max_total_time="$seconds" -seed=1 -max_len=4096 -print_final_stats=1 "$work" 2>&1 | tail -n 4
  rm -rf "$work"
done
