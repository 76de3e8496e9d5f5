#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them (all, or those matching a filter).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
BUILD="$ROOT/build/bench"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_TESTS=OFF -DQX_FUZZ=OFF -DQX_BENCH=ON
cmake --build "$BUILD"
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  "$b" --benchmark_filter="${1:-.}"
done
