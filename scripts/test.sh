#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (unit tests, GL read-back
# tests, fuzz-corpus replays).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"

BUILD="${QX_TEST_BUILD_DIR:-$ROOT/build/test}"
CC_BIN=gcc; CXX_BIN=g++
DBG_FLAGS="-O1 -g1"
if command -v clang++ >/dev/null 2>&1; then CC_BIN=clang; CXX_BIN=clang++; DBG_FLAGS="-O1 -gline-tables-only"; fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER="$CC_BIN" -DCMAKE_CXX_COMPILER="$CXX_BIN" \
  -DCMAKE_CXX_FLAGS_DEBUG="$DBG_FLAGS" -DCMAKE_C_FLAGS_DEBUG="$DBG_FLAGS" \
  -DQX_SANITIZE=ON -DQX_TESTS=ON -DQX_FUZZ=ON -DQX_BENCH=ON
cmake --build "$BUILD"
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@"
