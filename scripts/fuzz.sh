#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer and UBSan on, every
# library compiled with libFuzzer's coverage counters) and runs them.
#
#   scripts/fuzz.sh                each target for KX_FUZZ_SECONDS (30) from its
#                                  seed corpus (fuzz/<name>/corpus, only read)
#   scripts/fuzz.sh --long [SECS]  every target at once for SECS (3600) at a
#                                  lower priority, growing a corpus per target
#                                  in KX_FUZZ_LONG_DIR, restarted after a finding
#   scripts/fuzz.sh --merge        minimises each seed corpus together with what
#                                  the long run grew (libFuzzer -merge=1) back
#                                  into fuzz/<name>/corpus; seeds named
#                                  regression_* are always kept
#   scripts/fuzz.sh --build        builds only
#
# Each target's line says how many coverage counters its binary holds and in
# which code (from the link map); each run's line gives its runs, cov, ft,
# corpus size and findings. A finding (crash, leak, time-out, sanitizer
# report) is kept in $KX_FUZZ_BUILD/findings and fails the script.
#
# Environment: KX_FUZZ_BUILD (build-fuzz), KX_FUZZ_TARGETS (names, all by
# default), KX_FUZZ_JOBS (targets run at once: 1 bounded, all for --long),
# KX_JOBS (build parallelism, 6), KX_FUZZ_NICE (niceness of --long, 10),
# KX_FUZZ_LONG_DIR (/tmp/kelvanex-fuzz-long).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=bounded
seconds=${KX_FUZZ_SECONDS:-30}
case "${1:-}" in
  --long) mode=long; seconds=${2:-3600} ;;
  --merge) mode=merge ;;
  --build) mode=build ;;
  "") ;;
  *) echo "usage: scripts/fuzz.sh [--long [SECONDS] | --merge | --build]" >&2; exit 2 ;;
esac
build=${KX_FUZZ_BUILD:-build-fuzz}
long_dir=${KX_FUZZ_LONG_DIR:-/tmp/kelvanex-fuzz-long}
findings=$root/$build/findings
. "$root/scripts/compiler-launcher.sh"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_FUZZ=ON \
  -DKX_BENCH=OFF "${launcher[@]}" >/dev/null

# The build tree's list: name, binary, seed corpus, longest input, flags.
declare -A binary_of corpus_of max_len_of flags_of
all=()
while IFS=$'\t' read -r name binary corpus max_len flags; do
  [ -n "$name" ] || continue
  all+=("$name")
  binary_of[$name]=$binary
  corpus_of[$name]=$corpus
  max_len_of[$name]=$max_len
  flags_of[$name]=$flags
done <"$build/fuzz/targets.txt"
targets=(${KX_FUZZ_TARGETS:-${all[@]}})
for t in "${targets[@]}"; do
  [ -n "${binary_of[$t]:-}" ] || { echo "fuzz: no target $t (known: ${all[*]})" >&2; exit 2; }
done
cmake --build "$build" -j"${KX_JOBS:-6}" --target "${targets[@]}"
[ "$mode" = build ] && exit 0

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$findings"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

counters() {
  local split
  split=$(awk -f fuzz/support/counters.awk "${binary_of[$1]}.map")
  set -- $split
  local total=$1 text=""
  shift
  while [ $# -ge 2 ]; do
    text+="${text:+, }$1 $2"
    shift 2
  done
  echo "$total coverage counters ($text)"
}

# The figures of a libFuzzer log: runs (summed over restarts, each ending
# at its final count or its last status line), and the
# cov, ft and corpus size of its last status line.
figures() {
  local log=$1
  local runs cov ft corp own
  runs=$(awk '/^INFO: Seed:/ { n += last; last = 0 }
              /^#[0-9]+/ { last = substr($1, 2) + 0 }
              /^stat::number_of_executed_units:/ { last = $2 }
              END { print n + last }' "$log")
  cov=$(grep -E '^#[0-9]+' "$log" | grep -o 'cov: [0-9]*' | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -E '^#[0-9]+' "$log" | grep -o 'ft: [0-9]*' | tail -n 1 | cut -d' ' -f2)
  corp=$(grep -E '^#[0-9]+' "$log" | grep -o 'corp: [0-9]*' | tail -n 1 | cut -d' ' -f2)
  # A target's own figures (e.g. how many streams it opened), last one.
  own=$(grep '^fuzz figures: ' "$log" | tail -n 1 | sed 's/^fuzz figures: /; /')
  echo "runs ${runs}, cov ${cov:-0}, ft ${ft:-0}, corpus ${corp:-0}${own}"
}

common_flags() {
  # The target's own flags last: they override these.
  echo "-max_len=${max_len_of[$1]} -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=$findings/$1- ${flags_of[$1]}"
}

# One bounded run from the seeds; new inputs go to a scratch folder.
run_bounded() {
  local t=$1 work log=$logs/$1.log
  work=$(mktemp -d)
  local status=0
  "${binary_of[$t]}" -max_total_time="$seconds" -seed=1 $(common_flags "$t") "$work" "${corpus_of[$t]}" \
    >"$log" 2>&1 || status=$?
  rm -rf "$work"
  local found=0
  [ "$status" -ne 0 ] && found=1
  echo "fuzz: $t: ${seconds}s, $(figures "$log"), findings $found"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    return 1
  fi
}

# The long run of one target: restarted after each finding until the time
# is used up; the corpus it grows stays in $long_dir/<target>.
run_long() {
  local t=$1 log=$logs/$1.log grown=$long_dir/$1
  mkdir -p "$grown"
  local end=$((SECONDS + seconds)) crashes=0 left started status
  : >"$log"
  while left=$((end - SECONDS)); [ "$left" -gt 0 ]; do
    started=$SECONDS
    status=0
    nice -n "${KX_FUZZ_NICE:-10}" "${binary_of[$t]}" -max_total_time="$left" $(common_flags "$t") \
      "$grown" "${corpus_of[$t]}" >>"$log" 2>&1 || status=$?
    [ "$status" -eq 0 ] && break
    crashes=$((crashes + 1))
    # A finding at start-up would only repeat: stop there.
    [ $((SECONDS - started)) -lt 5 ] && break
  done
  echo "fuzz: $t: ${seconds}s, $(figures "$log"), findings $crashes, grown corpus $(ls "$grown" | wc -l) files"
  cp "$log" "$long_dir/$t.log"
  [ "$crashes" -eq 0 ]
}

# Refreshes the tree corpus: the smallest set of the seeds and the long
# run's inputs that keeps all their coverage.
run_merge() {
  local t=$1 fresh
  fresh=$(mktemp -d)
  local sources=("${corpus_of[$t]}")
  [ -d "$long_dir/$t" ] && sources+=("$long_dir/$t")
  "${binary_of[$t]}" -merge=1 $(common_flags "$t") "$fresh" "${sources[@]}" >"$logs/$t.log" 2>&1 ||
    { tail -n 20 "$logs/$t.log"; rm -rf "$fresh"; return 1; }
  # Seeds named regression_* (the inputs of mended findings) stay as they are.
  find "${corpus_of[$t]}" -maxdepth 1 -name 'regression_*' -exec cp {} "$fresh"/ \;
  rm -rf "${corpus_of[$t]}"
  mkdir -p "${corpus_of[$t]}"
  cp "$fresh"/* "${corpus_of[$t]}"/
  rm -rf "$fresh"
  echo "fuzz: $t: corpus $(ls "${corpus_of[$t]}" | wc -l) files, $(du -sk "${corpus_of[$t]}" | cut -f1) KB"
}

for t in "${targets[@]}"; do
  echo "fuzz: $t: $(counters "$t")"
done
case "$mode" in
  bounded) jobs=${KX_FUZZ_JOBS:-1}; step=run_bounded ;;
  long) jobs=${KX_FUZZ_JOBS:-${#targets[@]}}; step=run_long; mkdir -p "$long_dir" ;;
  merge) jobs=${KX_FUZZ_JOBS:-1}; step=run_merge ;;
esac
failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  $step "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz: findings are in $findings" >&2
  exit 1
fi
