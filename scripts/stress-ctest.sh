#!/usr/bin/env bash
# The CI stress run (not part of every CI run): the whole CTest suite of a build, three times in a
# row, while stress-ng keeps every core of the machine busy. Tests must wait for the events they
# need, never for a short time, so every round is green however loaded the machine is.
#
#   scripts/stress-ctest.sh [BUILD_DIR]      (default: build/test, already built)
#
# QX_STRESS_ROUNDS (3), QX_STRESS_JOBS (ctest -j, 4), QX_STRESS_CPUS (stress-ng workers, 0: one per
# core), QX_STRESS_TIMEOUT (ctest --timeout per test, 1200). Each round's log is kept as
# BUILD_DIR/stress/round-N.log; the summary line of each round is printed at the end. The exit
# status is 0 only when every round passed.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build/test}" && pwd)" || { echo "stress-ctest: no build folder ${1:-build/test}" >&2; exit 2; }
ROUNDS="${QX_STRESS_ROUNDS:-3}"
JOBS="${QX_STRESS_JOBS:-4}"
CPUS="${QX_STRESS_CPUS:-0}"
TIMEOUT="${QX_STRESS_TIMEOUT:-1200}"

if ! command -v stress-ng >/dev/null 2>&1; then
  echo "stress-ctest: stress-ng is missing (scripts/install-deps.sh installs it)" >&2
  exit 2
fi
if [ ! -f "$BUILD/CTestTestfile.cmake" ]; then
  echo "stress-ctest: $BUILD holds no CTest suite (configure with -DQX_TESTS=ON and build first)" >&2
  exit 2
fi

mkdir -p "$BUILD/stress"
# The load runs in a process group of its own, stopped however this script ends.
setsid stress-ng --cpu "$CPUS" --cpu-method all --timeout 0 --quiet &
STRESS=$!
CTEST=
stop_load() {
  # A round still running (the script was stopped) ends with the load.
  [ -n "$CTEST" ] && kill -TERM -- "-$CTEST" 2>/dev/null && wait "$CTEST" 2>/dev/null
  kill -TERM -- "-$STRESS" 2>/dev/null || kill -TERM "$STRESS" 2>/dev/null
  wait "$STRESS" 2>/dev/null
}
trap stop_load EXIT
trap 'exit 130' INT TERM
echo "stress-ctest: stress-ng on $( [ "$CPUS" = 0 ] && nproc || echo "$CPUS" ) cores (pid $STRESS); $ROUNDS rounds of ctest -j$JOBS in $BUILD"

status=0
summaries=()
for round in $(seq 1 "$ROUNDS"); do
  log="$BUILD/stress/round-$round.log"
  start=$(date +%s)
  # In the background and in a process group of its own (with its tests), so that a stop reaches
  # the trap at once rather than after the round, and ends the round's tests too.
  setsid ctest --test-dir "$BUILD" -j "$JOBS" --timeout "$TIMEOUT" --output-on-failure >"$log" 2>&1 &
  CTEST=$!
  wait "$CTEST"
  rc=$?
  CTEST=
  took=$(( $(date +%s) - start ))
  summary="$(grep -E 'tests passed|tests failed' "$log" | tail -1)"
  summaries+=("round $round (${took} s): ${summary:-no summary, exit $rc}")
  if [ "$rc" -ne 0 ]; then
    status=1
    grep -E '^\s+[0-9]+ - ' "$log" | sed "s/^/round $round failed: /"
  fi
  echo "${summaries[-1]}"
done
printf '%s\n' "${summaries[@]}" >"$BUILD/stress/summary.txt"
exit "$status"
