#!/usr/bin/env bash
# Builds in release mode and runs the main job: the simulated PC plays the
# shipped demo sound through the class 1.0 headset's headphones and writes
# what the headset received on the USB wire, checked against the sound
# (exit 4 when it is not the input; 3 on a glitch). Extra arguments go to
# kelvanex-sim play (for instance --ppm 500 or --volume -6).
#
# --panel (first argument) runs the control panel instead: kelvanex-sim
# serve with the stereo headset, and mornvale on a copy of the built PC
# folder, on $DISPLAY when there is one, else headless for
# KX_PANEL_SECONDS seconds (10) writing a picture of the desktop a second
# to build-release/panel/shots. Both keep their folders (build-release/panel)
# from run to run. Further arguments go to mornvale (for instance -- /h).
# KX_JOBS sets the build parallelism (all cores); ccache is used when installed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KX_RUN_BUILD:-build-release}
jobs=${KX_JOBS:-$(nproc)}
. scripts/compiler-launcher.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF "${launcher[@]}" >/dev/null
if [ "${1:-}" = "--panel" ]; then
  shift
  cmake --build "$build" -j"$jobs" --target kelvanex-sim mornvale mornvale-program-folder
  panel=$PWD/$build/panel
  mkdir -p "$panel/pc"
  cp -r "$build/pc/." "$panel/pc/"
  export KELVANEX_SIM_SOCKET=$panel/serve.sock
  rm -f "$KELVANEX_SIM_SOCKET"
  echo "kelvanex-sim serve --state $panel/state --headset stereo_headset_uac1 &"
  "$build/sim/host/kelvanex-sim" serve --state "$panel/state" --headset stereo_headset_uac1 >"$panel/serve.log" 2>&1 &
  serve=$!
  trap 'kill $serve 2>/dev/null; wait $serve 2>/dev/null || true' EXIT
  for _ in $(seq 1 300); do
    grep -q serving "$panel/serve.log" 2>/dev/null && [ -S "$KELVANEX_SIM_SOCKET" ] && break
    kill -0 $serve 2>/dev/null || { cat "$panel/serve.log" >&2; exit 1; }
    sleep 0.1
  done
  if [ -n "${DISPLAY:-}" ]; then
    echo "mornvale --pc $panel/pc --display $*"
    "$build/panel/app/launcher/mornvale" --pc "$panel/pc" --display "$@"
  else
    # Headless nobody closes the welcome box.
    settings=$panel/pc/C/Users/User/AppData/Roaming/Mornvale/setting.ini
    if [ ! -f "$settings" ]; then
      mkdir -p "$(dirname "$settings")"
      printf '[Setting]\r\nWelcomeMsg=0\r\n' >"$settings"
    fi
    echo "mornvale --pc $panel/pc --seconds ${KX_PANEL_SECONDS:-10} --shots $panel/shots $*"
    "$build/panel/app/launcher/mornvale" --pc "$panel/pc" --seconds "${KX_PANEL_SECONDS:-10}" --shots "$panel/shots" "$@"
    echo "pictures: $panel/shots/desktop-NN.png"
  fi
  exit 0
fi
cmake --build "$build" -j"$jobs" --target kelvanex-sim kelvanex-selfcheck
exec "$build/sim/host/kelvanex-sim" play --headset stereo_headset_uac1 --filter HPOut00Wave \
    --in resources/sounds/demo.wav --wire "${KX_WIRE:-$build/demo-wire.wav}" --state "$build/sim-state" --check-wire "$@"
