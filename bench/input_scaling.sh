#!/usr/bin/env bash
# Peak memory and time of the built programs against the size of their input, fed through a
# pipe. snes-color: blanks before the menu reply, a red reply of many digits, and a junk line
# after the last reply. snes-palette: blank lines in a GIMP palette before its one colour, words
# after a long junk line, and junk lines (both refused, at once), and a palette of 65,536
# colours. Memory should stay flat and time grow in proportion to what a program reads.
#
#   bench/input_scaling.sh [SNES_COLOR [SNES_PALETTE]]
#
# The programs default to the release build, build/default/dialogue/snes-color and
# build/default/palette/snes-palette, which is built first if either is missing. Needs GNU time
# (Debian's package time) for the peak resident set size.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/default/dialogue/snes-color}
palette=${2:-build/default/palette/snes-palette}
if [ $# -eq 0 ] && { [ ! -x "$program" ] || [ ! -x "$palette" ]; }; then
  cmake --preset default >/dev/null && cmake --build --preset default >/dev/null
fi
if [ ! -x /usr/bin/time ]; then
  echo "GNU time is needed: apt-get install time" >&2
  exit 1
fi

# N copies of one byte, as fast as a pipe takes them.
repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }

blanks_before_reply() { repeat ' ' "$1" && printf '1\n255\n0\n0\n'; }
digits_in_reply() { printf '1\n' && repeat 0 "$1" && printf '255\n0\n0\n'; }
junk_after_last_reply() { printf '2\n1F00\n' && repeat z "$1" && printf '\n'; }

word_red=$'\n\nSnes Color = 1F00\n'
colour_red=$'Red - 248\nGreen - 0\nBlue - 0\n'

# measure GENERATOR SIZE ENDING [EXPECTED_STATUS [PROGRAM ARGUMENTS...]]
measure() {
  local name=$1 size=$2 ending=$3 expected_status=${4:-0}
  shift $(($# < 4 ? $# : 4))
  local command=("$@")
  ((${#command[@]})) || command=("$program")
  local output statistics peak_kib wall user system
  statistics=$(mktemp)
  # The generator may be cut short by the program's end: only the program's status counts.
  local status=0
  output=$(
    set +o pipefail
    "$name" "$size" | /usr/bin/time -o "$statistics" -f '%M %e %U %S' "${command[@]}" 2>/dev/null
  ) || status=$?
  read -r peak_kib wall user system < <(tail -n 1 "$statistics")
  rm -f "$statistics"
  local verdict=ok
  # The command substitution has dropped the last line end.
  if ((status != expected_status)); then
    verdict="ENDED WITH STATUS $status"
  elif [[ $output != *"${ending%$'\n'}" ]]; then
    verdict="WRONG OUTPUT"
  fi
  [ "$verdict" = ok ] || faults=$((faults + 1))
  # Below the clock's resolution of 10 ms a rate means nothing.
  awk -v name="$name" -v size="$size" -v peak="$peak_kib" -v wall="$wall" -v user="$user" \
    -v kernel="$system" -v verdict="$verdict" 'BEGIN {
      seconds = user + kernel
      rate = seconds < 0.05 ? "-" : sprintf("%.2f", seconds * 1e9 / size)
      printf "%-22s %11s %9s %7.2f %7.2f %8s  %s\n", name, size, peak, wall, seconds, rate,
        verdict
    }'
}

faults=0
printf '%-22s %11s %9s %7s %7s %8s\n' input bytes "peak KiB" "wall s" "CPU s" "CPU ns/B"
for size in 67108864 268435456 1073741824 4294967296; do
  measure blanks_before_reply "$size" "$word_red"
done
for size in 1000000 10000000 100000000 1000000000; do
  measure digits_in_reply "$size" "$word_red"
done
for size in 65536 1048576 16777216; do measure junk_after_last_reply "$size" "$colour_red"; done

# snes-palette reads to its first fault or to the end; what it converts is written only then.
blank_lines_in_gpl() { printf 'GIMP Palette\n' && repeat '\n' "$1" && printf '255 0 0\n'; }
junk_line_before_words() { repeat z "$1" && printf '\n001F\n'; }
junk_lines() { head -c "$1" /dev/zero | tr '\0' 'z' | fold -w 79; }
# 65,536 words, about as many bytes a line as the size asks; the size is only a name here.
largest_palette() { seq 0 65535 | awk '{ printf "%04X\n", $1 % 32768 }'; }
for size in 2000000 20000000 200000000; do
  measure blank_lines_in_gpl "$size" "001F" 0 "$palette" --from gpl --to words
done
for size in 2000000 20000000 200000000; do
  measure junk_line_before_words "$size" "" 1 "$palette" --from words --to hex
  measure junk_lines "$size" "" 1 "$palette" --from words --to hex
done
measure largest_palette 327680 "f8f8f8" 0 "$palette" --from words --to hex
((faults == 0))
