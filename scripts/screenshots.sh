#!/usr/bin/env bash
# Makes the README's two pictures from the game's main run at 1280x720, headless: the main menu
# (reached by the keys on a new profile) and a race on the first track. Each is written to
# docs/screenshots/ at half size (ImageMagick's convert when present, else as drawn).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/docs/screenshots"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

# The first-language screen (Return shows the focus, Return presses English), the splash screen
# (Space), then the main menu for four seconds.
cat > "$WORK/menu.txt" <<'EOF'
0 waitstate 36 3000
30 key 13 1
32 key 13 0
40 key 13 1
42 key 13 0
0 waitstate 4 3000
60 key 32 1
62 key 32 0
0 waitstate 5 3000
120 quit
EOF

run() { # run <frame folder> <options...>
  local frames="$1"; shift
  mkdir -p "$frames"
  env -u DISPLAY -u WAYLAND_DISPLAY bash "$ROOT/scripts/run-game.sh" --headless --screensize 1280x720 \
    --documents-dir "$WORK/documents-$(basename "$frames")" --frame-dir "$frames" "$@"
}
run "$WORK/menu" --menus --frame-ms 33 --frames 6000 --frame-every 30 --script "$WORK/menu.txt"
run "$WORK/race" --race 0 --laps 1 --frames 900 --frame-every 100000

keep() { # keep <frame folder> <name> <which from the end: 1 the last>
  local last
  last="$(ls "$1"/*.png | sort | tail -"$3" | head -1)"
  if command -v convert >/dev/null 2>&1; then
    convert "$last" -resize 50% -strip "$OUT/$2.png"
  else
    cp "$last" "$OUT/$2.png"
  fi
  echo "$OUT/$2.png"
}
# The menu run's last frame is drawn as the game closes: the one before it shows the menu.
keep "$WORK/menu" menu 2
keep "$WORK/race" race 1
