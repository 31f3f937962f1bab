#!/usr/bin/env bash
# Builds in release mode and runs the main job: the simulated PC plays the
# shipped demo sound through the class 1.0 headset's headphones and writes
# what the headset received on the USB wire, checked against the sound
# (exit 4 when it is not the input; 3 on a glitch). Extra arguments go to
# kelvanex-sim play (for instance --ppm 500 or --volume -6).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KX_RUN_BUILD:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelvanex-sim kelvanex-selfcheck
exec "$build/sim/host/kelvanex-sim" play --headset stereo_headset_uac1 --filter HPOut00Wave \
    --in resources/sounds/demo.wav --wire "${KX_WIRE:-$build/demo-wire.wav}" --state "$build/sim-state" --check-wire "$@"
