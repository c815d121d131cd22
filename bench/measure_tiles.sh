#!/usr/bin/env bash
# Measures what snes-tiles costs, each figure beside a yardstick built by the same CMake with the
# same flags (the bench preset), and their ratio:
#  - encoding, in instructions counted by valgrind's callgrind (the same count on a busy machine
#    as on an idle one): a 256x224 RGBA background to tiles, map and palette, and a 1024x1024
#    RGBA sprite sheet to tiles, each a whole run beside a run of png_inflate_floor, which only
#    inflates the same file's image data;
#  - decoding 1,024 4 bpp tiles to a sheet, a whole run beside a run of deflate_rows, which
#    deflates the rows of the same sheet, filtered as snes-tiles filtered them, at the level
#    that snes-tiles uses; and the PNG's size beside zlib's level 9 of the same rows;
#  - the sub-palette packer alone (pack_sets) on instances of the kinds the tests hold hardest,
#    and whole runs on pictures of one tile a set of them;
#  - peak resident memory under GNU time, the largest of PEAK_RUNS runs (default 5): a run on
#    the background beside the empty program, a 4096x4096 RGBA picture, and 200 MB of junk on
#    standard input, and a PNG with 200 MB in one chunk, both through a pipe.
# The pictures are made by tiles_pictures.py, the same on every run. Builds what it runs of
# the bench preset first, into build/bench or BENCH_BUILD.
#
#   bash bench/measure_tiles.sh
#   PEAK_RUNS=1 BENCH_BUILD=build/mine bash bench/measure_tiles.sh
set -euo pipefail
cd "$(dirname "$0")/.."

peak_runs=${PEAK_RUNS:-5}
build=${BENCH_BUILD:-build/bench}
# The level of zlib with which snes-tiles deflates the pictures it writes, as its writer says.
level=$(sed -n 's/^constexpr int compression_level = \([0-9]\);.*/\1/p' image/png_writer.cpp)
if [ -z "$level" ]; then
  echo "measure_tiles.sh: image/png_writer.cpp names no compression_level" >&2
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for tool in valgrind /usr/bin/python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "measure_tiles.sh: $tool is needed (Debian packages valgrind, python3-pil, time)" >&2
    exit 1
  fi
done

if ! { cmake --preset bench -B "$build" &&
  cmake --build "$build" --target snes-tiles empty_program png_inflate_floor deflate_rows pack_sets; } \
  >"$scratch/build.log" 2>&1; then
  cat "$scratch/build.log" >&2
  exit 1
fi
build=$(cd "$build" && pwd)
tiles=$build/tiles/snes-tiles
empty=$build/bench/empty_program
floor=$build/bench/png_inflate_floor
deflate=$build/bench/deflate_rows
pack=$build/bench/pack_sets

. bench/measuring.sh

/usr/bin/python3 bench/tiles_pictures.py "$scratch"
printf '' >"$scratch/nothing"
in=$scratch

# succeeds NAME COMMAND...: the command must end with status 0, or the figures mean nothing.
succeeds() {
  local name=$1
  shift
  if ! "$@" </dev/null >/dev/null 2>"$scratch/error"; then
    echo "measure_tiles.sh: $name failed: $(cat "$scratch/error")" >&2
    exit 1
  fi
}

echo "Encoding, whole runs of snes-tiles beside png_inflate_floor on the same file (target 1.25 x):"
printf '  %-30s %15s %15s %8s\n' "" "inflating alone" "snes-tiles" "ratio"
encode() {
  local name=$1 picture=$2
  shift 2
  succeeds "$name" "$tiles" -q "$@" "$picture"
  echo "$name:"
  row "instructions" "$(instructions "$scratch/nothing" "$floor" "$picture")" \
    "$(instructions "$scratch/nothing" "$tiles" -q "$@" "$picture")" ""
}
encode "a 256x224 RGBA background to tiles, map and palette" "$in/background.png" \
  -t "$scratch/out.tiles" -m "$scratch/out.map" -p "$scratch/palette.bin"
encode "a 1024x1024 RGBA sprite sheet to tiles" "$in/sprites.png" -t "$scratch/out.tiles"

echo "Decoding 1,024 4 bpp tiles to a 128x512 sheet, beside deflate_rows at level $level (target 1.25 x):"
printf '  %-30s %15s %15s %8s\n' "" "deflating alone" "snes-tiles" "ratio"
succeeds "decoding" "$tiles" --decode -q -b 4 "$in/tiles.bin" -o "$scratch/sheet.png"
# The rows of the sheet as snes-tiles filtered them: its image data inflated.
/usr/bin/python3 - "$scratch/sheet.png" "$scratch/sheet.rows" <<'PYTHON'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
at, image_data = 8, b""
while at < len(data):
    length, = struct.unpack(">I", data[at:at + 4])
    if data[at + 4:at + 8] == b"IDAT":
        image_data += data[at + 8:at + 8 + length]
    at += 12 + length
open(sys.argv[2], "wb").write(zlib.decompress(image_data))
PYTHON
row "instructions" "$(instructions "$scratch/nothing" "$deflate" "$level" "$scratch/sheet.rows")" \
  "$(instructions "$scratch/nothing" "$tiles" --decode -q -b 4 "$in/tiles.bin")" ""
"$deflate" 9 "$scratch/sheet.rows" >"$scratch/sheet.9"
printf '  %-30s %15s %15s %8s\n' "" "zlib level 9" "the PNG" "ratio"
row "bytes (target 1.05 x)" "$(stat -c %s "$scratch/sheet.9")" "$(stat -c %s "$scratch/sheet.png")" ""

echo "The sub-palette packer, in instructions (target at most 50,000,000 each):"
printf '  %-14s %-26s %15s   %s\n' "instance" "sub-palettes of 15" "pack_sets" "snes-tiles -t, one tile a set"
for sets in "$in"/*.sets; do
  name=$(basename "$sets" .sets)
  found=$("$pack" 15 "$sets")
  alone=$(instructions "$scratch/nothing" "$pack" 15 "$sets")
  whole=$(instructions "$scratch/nothing" "$tiles" -q -t "$scratch/out.tiles" "$in/$name.png")
  "$tiles" -q -t "$scratch/out.tiles" "$in/$name.png" 2>"$scratch/error" && status=0 || status=$?
  # What snes-tiles said, without its name and the picture's.
  printf '  %-14s %-26s %15s   %15s, status %d%s\n' "$name" "${found#palettes }" \
    "$(grouped "$alone")" "$(grouped "$whole")" "$status" \
    "$( ((status == 0)) || sed -n '1s/^snes-tiles: [^:]*: /: /p' "$scratch/error")"
done

echo "Peak resident memory, the largest of $peak_runs runs:"
printf '  %-30s %15s %15s %8s\n' "" "empty program" "snes-tiles" "ratio"
empty_kib=$(peak_kib "$scratch/nothing" "$empty")
background_kib=$(peak_kib "$scratch/nothing" "$tiles" -q -t "$scratch/out.tiles" \
  -m "$scratch/out.map" -p "$scratch/palette.bin" "$in/background.png")
row "the 256x224 background" "$empty_kib" "$background_kib" " KiB" \
  "($(printf '%+d' $((background_kib - empty_kib))) KiB; target +2,048 KiB)"
succeeds "the 4096x4096 picture" "$tiles" -q -t "$scratch/out.tiles" "$in/large.png"
large_kib=$(peak_runs=1 peak_kib "$scratch/nothing" "$tiles" -q -t "$scratch/out.tiles" "$in/large.png")
row "a 4096x4096 RGBA picture" "$empty_kib" "$large_kib" " KiB" \
  "($(grouped $((large_kib / 1024))) MiB; target 131,072 KiB)"

# piped_kib FILE COMMAND...: the peak of one run with FILE through a pipe on standard input.
piped_kib() {
  local file=$1
  shift
  cat "$file" | /usr/bin/time -o "$scratch/peak" -f '%M' "$@" >/dev/null 2>&1 || true
  tail -n 1 "$scratch/peak"
}
junk_bytes=200000000
/usr/bin/python3 - "$scratch" "$junk_bytes" <<'PYTHON'
import random, struct, sys, zlib
folder, size = sys.argv[1], int(sys.argv[2])
block = random.Random(200).randbytes(1 << 20)
with open(folder + "/junk", "wb") as junk:
    for at in range(0, size, len(block)):
        junk.write(block[:size - at])
with open(folder + "/small-junk", "wb") as junk:
    junk.write(block[:1024])
# A valid PNG of one 8x8 tile, with a text chunk of `size` bytes before its image data.
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
text, crc = b"", zlib.crc32(b"juNk")
with open(folder + "/long-chunk.png", "wb") as png:
    png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 0, 0, 0, 0)))
    png.write(struct.pack(">I", size) + b"juNk")
    for at in range(0, size, len(block)):
        piece = block[:min(len(block), size - at)]
        crc = zlib.crc32(piece, crc)
        png.write(piece)
    png.write(struct.pack(">I", crc))
    png.write(chunk(b"IDAT", zlib.compress(bytes(9 * 8))) + chunk(b"IEND", b""))
PYTHON
small_kib=$(piped_kib "$scratch/small-junk" "$tiles" -q -t "$scratch/out.tiles")
junk_kib=$(piped_kib "$scratch/junk" "$tiles" -q -t "$scratch/out.tiles")
row "200 MB of junk, through a pipe" "$small_kib" "$junk_kib" " KiB" "(beside 1 KiB of junk)"
long_kib=$(piped_kib "$scratch/long-chunk.png" "$tiles" -q -t "$scratch/out.tiles")
row "a chunk of 200 MB, through a pipe" "$small_kib" "$long_kib" " KiB" "(beside 1 KiB of junk)"
