#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (unit tests, GL read-back
# tests, fuzz-corpus replays). Prints the wall time of each phase at the end
# (and writes it to <build>/phase-times.txt), so growth is seen when it happens.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

BUILD="${QX_TEST_BUILD_DIR:-$ROOT/build/test}"
# One compiler cache for every checkout below the same folder; precompiled headers are cached too.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT")}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

PHASES=()
phase() { # phase <label> <command...>
  local label="$1"; shift
  local start=$(date +%s%N)
  "$@"
  PHASES+=("$(printf '%-36s %s' "$label" "$(secs_since "$start")")")
}
secs_since() { # wall time since a date +%s%N stamp, as "12.3 s"
  local ms=$(( ($(date +%s%N) - $1) / 1000000 ))
  printf '%6d.%d s' $((ms / 1000)) $(((ms % 1000) / 100))
}
report() {
  local line
  {
    echo "== phase times (wall, $(nproc) cores) =="
    for line in "${PHASES[@]}"; do echo "$line"; done
    printf '%-36s %s\n' "whole run" "$(secs_since "$RUN_START")"
  } | tee "$BUILD/phase-times.txt"
}
RUN_START=$(date +%s%N)
mkdir -p "$BUILD"
trap report EXIT

phase "install missing packages" "$ROOT/scripts/install-deps.sh"
CC_BIN=gcc; CXX_BIN=g++
DBG_FLAGS="-O1 -g1"
if command -v clang++ >/dev/null 2>&1; then CC_BIN=clang; CXX_BIN=clang++; DBG_FLAGS="-O1 -gline-tables-only"; fi
phase "configure" cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER="$CC_BIN" -DCMAKE_CXX_COMPILER="$CXX_BIN" \
  -DCMAKE_CXX_FLAGS_DEBUG="$DBG_FLAGS" -DCMAKE_C_FLAGS_DEBUG="$DBG_FLAGS" \
  -DQX_SANITIZE=ON -DQX_TESTS=ON -DQX_FUZZ=ON -DQX_BENCH=ON \
  -DQX_SUPPORT_OPT=-O0 -DQX_SHARED_LINK=ON -DQX_UNITY_LIBS=ON -DQX_FUZZ_COVERAGE=OFF
phase "build: libraries" cmake --build "$BUILD" --target qx_phase_libraries
phase "build: tools, game, sample content" cmake --build "$BUILD" --target qx_phase_tools sample_content
phase "build: test executables" cmake --build "$BUILD" --target qx_phase_tests
phase "build: fuzz targets and corpora" cmake --build "$BUILD" --target qx_phase_fuzz
phase "build: benchmarks" cmake --build "$BUILD" --target qx_phase_bench
phase "build: the rest (fixtures)" cmake --build "$BUILD"
cd "$BUILD"
# A fresh build has no timings of its own: CTest starts from the committed ones, so the longest
# suites (the whole-game runs) start first instead of last. CTest keeps the file up to date.
COSTS="$BUILD/Testing/Temporary/CTestCostData.txt"
if [ ! -s "$COSTS" ]; then
  mkdir -p "$(dirname "$COSTS")"
  cp "$ROOT/tests/ctest-costs.txt" "$COSTS"
fi
# Two tests a core: a whole-game run sleeps between its ticks and leaves part of a core idle. At
# most one test per GiB of free memory (a headless game under the sanitizers holds about 750 MiB).
# The time-out only guards against hangs (a suite may take several times its usual time).
MEM_GIB=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
JOBS=$(( 2 * $(nproc) ))
if [ "${MEM_GIB:-0}" -ge 2 ] && [ "$JOBS" -gt "$MEM_GIB" ]; then JOBS=$MEM_GIB; fi
JOBS="${QX_TEST_JOBS:-$JOBS}"
phase "test run" ctest --output-on-failure -j "$JOBS" --timeout 1200 "$@"
phase "thread sanitizer: online suites" bash "$ROOT/scripts/test-tsan.sh"
