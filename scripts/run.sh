#!/usr/bin/env bash
# Builds in release mode and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KX_RUN_BUILD:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
exec "$build/sim/host/kelvanex-selfcheck" "$@"
