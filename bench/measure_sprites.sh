#!/bin/bash
# The sprite cover on sheets of real games' frames, at every pair of object sizes: the pixel
# art of Mr. Rescue (Debian's mrrescue, CC-BY-SA 3.0), of Blob Wars (blobwars-data, its
# sprites CC-BY-SA 3.0 and GPL-2+) and a rendered one of Pingus (pingus-data, GPL-2+), fetched
# with apt-get download, not kept here; each frame put in a frame of the sheet's size (cut to
# it). Prints each sheet's objects beside the best 8-pixel grid cuts' (in the frames
# that have one) and the frames proven, and, with valgrind, the instructions a sheet takes.
#
#   bash bench/measure_sprites.sh [BUILD]      (BUILD: build/bench)
set -euo pipefail
build=${1:-build/bench}
program=$PWD/$build/bench/sprite_sheets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download mrrescue blobwars-data pingus-data >/dev/null 2>&1) || {
  echo "skipped: the mrrescue, blobwars-data and pingus-data packages cannot be fetched"
  exit 77
}
for package in "$work"/*.deb; do
  dpkg -x "$package" "$work/package"
done
mkdir -p "$work/game" && (cd "$work/game" && unzip -q "$work/package/usr/share/games/mrrescue/mrrescue.love")
rescue=$work/game/data
blobs=$work/package/usr/share/games/blobwars/gfx/sprites
pingus=$work/package/usr/share/games/pingus/data/images

# sheet NAME WIDTHxHEIGHT SOURCE...: the sheet at each pair of sizes.
sheet() {
  local name=$1 frame=$2
  shift 2
  for sizes in 8,16 8,32 8,64 16,32 16,64 32,64; do
    echo "== $name at $sizes"
    "$program" "$sizes" "$frame" "$@" | tail -1
    if command -v valgrind >/dev/null; then
      valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" "$sizes" "$frame" "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/instructions: \1/p'
    fi
  done
}

people=""
for who in 1 2 3 4; do
  for what in run panic burn carry_left; do
    people="$people $rescue/human_${who}_$what.png:20:32:4"
  done
done
sheet "people, 64 frames of 32x32" 32x32 $people
sheet "charcoal rolling, 19 frames of 32x32" 32x32 "$rescue/charcoal_roll.png:32:32:19"
bosses=""
for source in magmahulk_jump.png:58:64:5 magmahulk_land.png:58:64:7 charcoal_transform.png:40:64:19 \
  charcoal_daze.png:40:64:4 charcoal_idle.png:64:64:1 gasleak_walk.png:40:128:8; do
  bosses="$bosses $rescue/$source"
done
sheet "bosses, 44 frames of 64x64" 64x64 $bosses
# Blob Wars keeps a frame a file: those of more than 32 pixels a side (up to 64x64), and those
# of 16 to 32.
large_blobs=""
small_blobs=""
for file in "$blobs"/*.png; do
  size=$(od -An -tu1 -j16 -N8 "$file" | awk '{print $3 * 256 + $4, $7 * 256 + $8}')
  width=${size% *} height=${size#* }
  if ((width > 32 || height > 32)); then
    large_blobs="$large_blobs $file:$width:$height:1"
  elif ((width >= 16 && height >= 16)); then
    small_blobs="$small_blobs $file:$width:$height:1"
  fi
done
sheet "blob wars, $(echo $large_blobs | wc -w) frames of 33 to 64 pixels a side" 64x64 $large_blobs
sheet "blob wars, $(echo $small_blobs | wc -w) frames of 16 to 32 pixels a side" 32x32 $small_blobs
# Rendered, not drawn: anti-aliased edges of many colours, so many placements differ.
sheet "pingus' teleporter, 7 frames of 64x64" 64x64 "$pingus/worldobjs/teleportertarget.png:64:64:7"
