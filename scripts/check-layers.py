#!/usr/bin/env python3
"""Fails when a product file includes a header of a higher layer (docs/architecture.md).

Layers, top to bottom: app, game, services, Externals, zorvik, platform. A quoted include is
resolved the way the build finds it: next to the including file, then in its folders up to its
layer's top folder, then in the libraries' public include folders. Includes that resolve to no
file of the tree (system and package headers) are not checked. Tools, tests, benchmarks and fuzz
targets stand outside the layers and may include anything.

Usage: check-layers.py [ROOT]   (ROOT defaults to the checkout holding this script)
"""
import os
import re
import sys

LAYERS = ["platform", "zorvik", "Externals", "services", "game", "app"]
RANK = {name: i for i, name in enumerate(LAYERS)}
PUBLIC_ROOTS = [
    "",
    "game",
    "zorvik/include",
    "Externals/Zud/src",
    "Externals/SwfPlayer/src",
    "Externals/KVOnline/KVBaseLib/src",
    "Externals/KVOnline/KVonlineLib/src",
    "Externals/KVXPlayer/src",
    "Externals/KVLive_HTML",
]
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(rel):
    top = rel.split("/", 1)[0]
    return top if top in RANK else None


def resolve(root, rel_file, target):
    here = os.path.dirname(rel_file)
    top = rel_file.split("/", 1)[0]
    while True:
        candidate = os.path.normpath(os.path.join(here, target))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
        if here in ("", top):
            break
        here = os.path.dirname(here)
    for base in PUBLIC_ROOTS:
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    checked = 0
    for layer in LAYERS:
        for folder, dirs, files in os.walk(os.path.join(root, layer)):
            dirs.sort()
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                rel = os.path.relpath(os.path.join(folder, name), root)
                checked += 1
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(root, rel, m.group(1))
                        target_layer = layer_of(target) if target else None
                        if target_layer and RANK[target_layer] > RANK[layer]:
                            faults.append(f"{rel}:{number}: {layer}/ includes {target} ({target_layer}/ is above it)")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} include(s) point up (docs/architecture.md)")
        return 1
    print(f"check-layers: {checked} files, every include points down or across")
    return 0


if __name__ == "__main__":
    sys.exit(main())
