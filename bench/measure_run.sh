#!/usr/bin/env bash
# Measures whole runs of both programs against a run of an empty program that the same CMake
# builds with the same flags (the bench preset), and prints each figure beside its ratio to the
# empty program's:
#  - instructions, counted by valgrind's callgrind: the same count on a busy machine as on an
#    idle one, in this shell's environment and in an empty one (env -i);
#  - wall time, the median of RUNS runs (default 300) as hyperfine measures it, from its JSON,
#    the empty program's measured again beside each;
#  - peak resident memory, the largest of PEAK_RUNS runs (default 20) under GNU time.
# The runs: snes-color in each direction, replies from a pipe; snes-palette converting a
# 256-colour GIMP palette to CGRAM data, and a 512-byte CGRAM dump to a PNG swatch, through
# pipes, and the same palette named on the command line and put in place by -o, with its
# warning, as a Makefile runs it. Then what reading costs as the input grows: the instructions
# per input byte of the largest palette, 65,536 colours, as hex, words and gpl, beyond a run on
# one colour, with one word written; the peak memory of snes-color after 256 MiB of blanks; and
# the programs' stripped sizes. Builds the bench preset first, into build/bench or BENCH_BUILD.
#
#   bash bench/measure_run.sh
#   RUNS=50 PEAK_RUNS=3 bash bench/measure_run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-300}
peak_runs=${PEAK_RUNS:-20}
build=${BENCH_BUILD:-build/bench}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for tool in valgrind hyperfine python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "measure_run.sh: $tool is needed (Debian packages valgrind, hyperfine, python3, time)" >&2
    exit 1
  fi
done

if ! { cmake --preset bench -B "$build" && cmake --build "$build"; } >"$scratch/build.log" 2>&1; then
  cat "$scratch/build.log" >&2
  exit 1
fi
build=$(cd "$build" && pwd)
colour=$build/dialogue/snes-color
palette=$build/palette/snes-palette
empty=$build/bench/empty_program

. bench/measuring.sh

# medians_us INPUT COMMAND...: hyperfine's median wall times of a run of the empty program and
# of the command, in microseconds, both measured in one go so that the machine's load falls on
# both alike; the shell that gives the input is measured by hyperfine and taken off.
medians_us() {
  local input=$1
  shift
  hyperfine --runs "$runs" --warmup 20 --style none --export-json "$scratch/times.json" \
    "$(printf '%q' "$empty") <$(printf '%q' "$input") >/dev/null" \
    "$(printf '%q ' "$@") <$(printf '%q' "$input") >/dev/null" >/dev/null 2>&1
  python3 -c 'import json, sys
print(" ".join("%.1f" % (r["median"] * 1e6) for r in json.load(open(sys.argv[1]))["results"]))' \
    "$scratch/times.json"
}

printf '' >"$scratch/nothing"
empty_instructions=$(instructions "$scratch/nothing" "$empty")
# The dynamic loader reads the whole environment, so the empty program's count grows with it
# and every ratio moves: each is measured in this shell's environment and in an empty one.
bare_instructions=$(BARE=1 instructions "$scratch/nothing" "$empty")
empty_kib=$(peak_kib "$scratch/nothing" "$empty")

# measure NAME INPUT COMMAND...: the figures of the command, INPUT on its standard input, beside
# the empty program's.
measure() {
  local name=$1 input=$2
  shift 2
  echo "$name:"
  row "instructions" "$empty_instructions" "$(instructions "$input" "$@")" ""
  row "instructions, empty environment" "$bare_instructions" \
    "$(BARE=1 instructions "$input" "$@")" ""
  local empty_us program_us
  read -r empty_us program_us <<<"$(medians_us "$input" "$@")"
  row "wall time, median of $runs" "$empty_us" "$program_us" " us"
  # Kept for the comparison with the long run below.
  last_kib=$(peak_kib "$input" "$@")
  row "peak resident memory" "$empty_kib" "$last_kib" " KiB" \
    "($(printf '%+d' $((last_kib - empty_kib))) KiB)"
}

# run NAME INPUT EXPECTED COMMAND...: checks that the command answers INPUT with output that
# holds EXPECTED, then measures it.
run() {
  local name=$1 input=$2 expected=$3
  shift 3
  if ! "$@" <"$input" 2>/dev/null | grep -qaF -- "$expected"; then
    echo "measure_run.sh: $name did not answer with $expected" >&2
    exit 1
  fi
  measure "$name" "$input" "$@"
}

python3 - "$scratch" <<'PYTHON'
import random, sys
scratch = sys.argv[1]
random.seed(256)
with open(scratch + "/256.gpl", "w") as gpl:
    gpl.write("GIMP Palette\nName: measured\nColumns: 16\n#\n")
    for index in range(256):
        colour = tuple(random.randrange(256) for _ in range(3))
        gpl.write("%3d %3d %3d\tcolour %d\n" % (colour + (index,)))
with open(scratch + "/cgram.bin", "wb") as cgram:
    cgram.write(bytes(b for index in range(256) for b in (random.randrange(256), random.randrange(128))))
words = [random.randrange(0x8000) for _ in range(65536)]
def rgb(word):
    return ((word & 31) << 3, (word >> 5 & 31) << 3, (word >> 10 & 31) << 3)
with open(scratch + "/65536.hex", "w") as out:
    out.writelines("%02x%02x%02x\n" % rgb(w) for w in words)
with open(scratch + "/65536.words", "w") as out:
    out.writelines("%04X\n" % w for w in words)
with open(scratch + "/65536.gpl", "w") as out:
    out.write("GIMP Palette\nName: largest\nColumns: 16\n#\n")
    out.writelines("%3d %3d %3d\t$%04X\n" % (rgb(w) + (w,)) for w in words)
with open(scratch + "/1.hex", "w") as out:
    out.write("ff0000\n")
with open(scratch + "/1.words", "w") as out:
    out.write("001F\n")
with open(scratch + "/1.gpl", "w") as out:
    out.write("GIMP Palette\n255 0 0\n")
PYTHON

echo "Each program beside one that does nothing, both built by the bench preset in $build:"
printf '  %-30s %15s %15s %8s\n' "" "empty program" "the program" "ratio"
printf '1\n255\n0\n0\n' >"$scratch/rgb"
printf '2\n1F00\n' >"$scratch/word"
run "snes-color, RGB to SNES, replies through a pipe" "$scratch/rgb" "Snes Color = 1F00" "$colour"
short_kib=$last_kib
run "snes-color, SNES to RGB, replies through a pipe" "$scratch/word" "Red - 248" "$colour"
run "snes-palette, a 256-colour GIMP palette to bin" "$scratch/256.gpl" "" \
  "$palette" -q --from gpl --to bin
run "snes-palette, a 512-byte CGRAM dump to png" "$scratch/cgram.bin" "PNG" \
  "$palette" -q --from bin --to png
# As a Makefile runs it: the palette named, the output put in place over the last run's by -o,
# and the warning told (two of the colours become one word).
output=$scratch/256.bin
if ! "$palette" "$scratch/256.gpl" -o "$output" </dev/null 2>"$scratch/warning" ||
  [ "$(stat -c %s "$output")" != 512 ] || ! grep -q ": warning: colours " "$scratch/warning"; then
  echo "measure_run.sh: -o did not write 512 bytes and warn: $(cat "$scratch/warning")" >&2
  exit 1
fi
measure "snes-palette, the same GIMP palette to bin by -o, warning" "$scratch/nothing" \
  "$palette" "$scratch/256.gpl" -o "$output"

# --count 1 keeps the writing to one word, so that what grows is the reading alone.
echo "snes-palette reading the largest palette, 65,536 colours, through a pipe (--count 1):"
for name in hex words gpl; do
  large=$scratch/65536.$name
  small=$scratch/1.$name
  many=$(instructions "$large" "$palette" -q --from "$name" --to bin --count 1)
  one=$(instructions "$small" "$palette" -q --from "$name" --to bin --count 1)
  bytes=$(stat -c %s "$large")
  awk -v name="$name" -v many="$many" -v one="$one" -v bytes="$bytes" 'BEGIN {
    printf "  %-6s %10d bytes %15d instructions  %6.1f instructions a byte beyond one colour\n",
      name, bytes, many, (many - one) / bytes }'
done

echo "snes-color after 256 MiB of blanks, through a pipe:"
head -c $((256 * 1024 * 1024)) /dev/zero | tr '\0' ' ' >"$scratch/blanks"
cat "$scratch/rgb" >>"$scratch/blanks"
# At most 3 runs of 256 MiB each.
long_kib=$(peak_runs=$((peak_runs < 3 ? peak_runs : 3)) peak_kib "$scratch/blanks" "$colour")
row "peak resident memory" "$empty_kib" "$long_kib" " KiB" \
  "($(printf '%+d' $((long_kib - short_kib))) KiB beside the run without blanks)"

for program in "$colour" "$palette"; do
  strip -o "$scratch/stripped" "$program"
  echo "$(basename "$program") stripped: $(grouped "$(stat -c %s "$scratch/stripped")") bytes;" \
    "needs $(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | paste -sd ' ')"
done
