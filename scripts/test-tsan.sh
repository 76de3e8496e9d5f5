#!/usr/bin/env bash
# Builds the online libraries' test suites with ThreadSanitizer (their code runs threads) and runs
# them. Arguments go to every executable (e.g. --gtest_filter=...). The libraries build in unity
# batches and the tests' own code unoptimised, as in the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QX_TSAN_BUILD_DIR:-$ROOT/build/tsan}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT")}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

CC_BIN=gcc; CXX_BIN=g++
if command -v clang++ >/dev/null 2>&1; then CC_BIN=clang; CXX_BIN=clang++; fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER="$CC_BIN" -DCMAKE_CXX_COMPILER="$CXX_BIN" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DQX_TSAN=ON -DQX_SANITIZE=OFF -DQX_TESTS=ON -DQX_FUZZ=OFF -DQX_BENCH=OFF \
  -DQX_UNITY_LIBS=ON -DQX_SUPPORT_OPT=-O0 >/dev/null
cmake --build "$BUILD" --target qx_online_tests

# A report fails the run; the death-test children re-run the executable and inherit the options.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
# Every GoogleTest suite runs in a process of its own, as under CTest, so one long executable does
# not hold the phase up; the runs go side by side, two a core. With arguments (a filter, say) each
# executable runs once, with them. Each run's output is printed whole, in the list's order.
JOBS="${QX_TSAN_JOBS:-$(( 2 * $(nproc) ))}"
LOGS="$BUILD/suite-logs"
rm -rf "$LOGS" && mkdir -p "$LOGS"
mapfile -t exes < <(grep -v '^$' "$BUILD/online-test-suites.txt")
runs=() # "executable<TAB>suite" (suite empty: the whole executable)
extra=("$@")
for exe in "${exes[@]}"; do
  if [ ${#extra[@]} -gt 0 ]; then runs+=("$exe"$'\t'); continue; fi
  mapfile -t suites < <("$exe" --gtest_list_tests | awk '/^[^ ]/ { sub(/\.$/, "", $1); print $1 }')
  [ ${#suites[@]} -gt 0 ] || { echo "== $(basename "$exe"): no tests listed"; exit 1; }
  for suite in "${suites[@]}"; do runs+=("$exe"$'\t'"$suite"); done
done
for i in "${!runs[@]}"; do
  exe="${runs[$i]%%$'\t'*}"; suite="${runs[$i]#*$'\t'}"
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  if [ -n "$suite" ]; then args=(--gtest_filter="$suite.*"); else args=("${extra[@]}"); fi
  ( set +e; "$exe" --gtest_brief=1 "${args[@]}" > "$LOGS/$i.log" 2>&1; echo $? > "$LOGS/$i.rc" ) &
done
wait
status=0
for i in "${!runs[@]}"; do
  exe="${runs[$i]%%$'\t'*}"; suite="${runs[$i]#*$'\t'}"
  name="$(basename "$exe")${suite:+ $suite}"
  echo "== $name (ThreadSanitizer)"
  cat "$LOGS/$i.log"
  [ "$(cat "$LOGS/$i.rc" 2>/dev/null)" = 0 ] || { echo "== $name failed"; status=1; }
done
exit $status
