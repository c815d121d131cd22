#!/bin/bash
# The sprite cover on sheets of real games' frames: the pixel art of Mr. Rescue (Debian's
# mrrescue, CC-BY-SA 3.0, fetched with apt-get download, not kept here), each frame put in a
# frame of the sheet's size. Prints each sheet's objects beside the best 8-pixel grid cut and
# the frames proven, and, with valgrind, the instructions a sheet takes.
#
#   bash bench/measure_sprites.sh [BUILD]      (BUILD: build/bench)
set -euo pipefail
build=${1:-build/bench}
program=$PWD/$build/bench/sprite_sheets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download mrrescue >/dev/null 2>&1) || {
  echo "skipped: the mrrescue package cannot be fetched"
  exit 77
}
dpkg -x "$work"/mrrescue_*.deb "$work/package"
mkdir -p "$work/game" && (cd "$work/game" && unzip -q "$work/package/usr/share/games/mrrescue/mrrescue.love")
cd "$work/game/data"

people=""
for who in 1 2 3 4; do
  for what in run panic burn carry_left; do
    people="$people human_${who}_$what.png:20:32:4"
  done
done
# 64 frames of 32x32.
sheet() {
  local name=$1 sizes=$2 frame=$3
  shift 3
  echo "== $name at $sizes"
  "$program" "$sizes" "$frame" "$@" | tail -1
  if command -v valgrind >/dev/null; then
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" "$sizes" "$frame" "$@" 2>&1 >/dev/null |
      sed -n 's/.*Collected : \([0-9]*\).*/instructions: \1/p'
  fi
}
sheet "people, 64 frames of 32x32" 8,16 32x32 $people
sheet "people, 64 frames of 32x32" 16,32 32x32 $people
sheet "charcoal rolling, 19 frames of 32x32" 8,16 32x32 charcoal_roll.png:32:32:19
bosses="magmahulk_jump.png:58:64:5 magmahulk_land.png:58:64:7 charcoal_transform.png:40:64:19 charcoal_daze.png:40:64:4 charcoal_idle.png:64:64:1 gasleak_walk.png:40:128:8"
sheet "bosses, 44 frames of 64x64" 16,32 64x64 $bosses
sheet "bosses, 44 frames of 64x64" 32,64 64x64 $bosses
sheet "bosses, 44 frames of 64x64" 8,16 64x64 $bosses
