#!/usr/bin/env bash
# Installs what is missing, builds the game optimised with its sample content,
# and runs it: in a window when a display exists, otherwise off-screen, writing
# frames as PNG into build/release/frames. Extra arguments go to the game.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"

BUILD="${QX_RUN_BUILD_DIR:-$ROOT/build/release}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQX_SANITIZE=OFF -DQX_TESTS=OFF -DQX_FUZZ=OFF -DQX_BENCH=OFF
cmake --build "$BUILD" --target quorvex sample_content

ARGS=(--data-dir "$BUILD/content" --documents-dir "$BUILD/documents")
# The game starts in its menus unless a race is asked for.
case " $* " in *" --race"*|*" --menus "*) ;; *) ARGS+=(--menus) ;; esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  ARGS+=(--headless --frame-dir "$BUILD/frames")
fi
exec "$BUILD/app/quorvex" "${ARGS[@]}" "$@"
