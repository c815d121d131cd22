#!/usr/bin/env bash
# Measures one whole run of snes-color, in each direction, input from a pipe and output into a
# pipe, against a run of an empty program that the same CMake builds with the same flags (the
# bench preset), and prints each figure beside its ratio to the empty program's:
#  - instructions, counted by valgrind's callgrind: the same count on a busy machine as on an
#    idle one;
#  - wall time, the median of RUNS runs (default 1000), the two programs taking turns;
#  - peak resident memory, the largest of those runs;
# then peak memory with 256 MiB of blanks before the replies, the largest of LONG_RUNS runs
# (default 20), which shows that reading holds no more than a block; and snes-color's
# stripped size. Builds the bench preset first.
#
#   bash bench/measure_run.sh
#   RUNS=200 LONG_RUNS=5 bash bench/measure_run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-1000}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
blank_bytes=$((256 * 1024 * 1024))

if ! command -v valgrind >/dev/null; then
  echo "measure_run.sh: valgrind is needed to count instructions (Debian package valgrind)" >&2
  exit 1
fi

if ! { cmake --preset bench && cmake --build --preset bench; } >"$scratch/build.log" 2>&1; then
  cat "$scratch/build.log" >&2
  exit 1
fi
build=build/bench
program=$build/dialogue/snes-color
empty=$build/bench/empty_program
timer=$build/bench/run_timer

# instructions PROGRAM INPUT: the instructions of one run, from the dynamic loader's first to
# the exit.
instructions() {
  printf '%s' "$2" |
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$scratch/log" "$1" |
    cat >/dev/null
  sed -n 's/.*Collected : *//p' "$scratch/log"
}

grouped() { sed ':more; s/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/; t more' <<<"$1"; }

# row FIGURE EMPTY SNES_COLOR UNIT [NOTE]: one figure of each program and their ratio.
row() {
  printf '  %-28s %15s %15s %8s%s\n' "$1" "$(grouped "$2")$4" "$(grouped "$3")$4" \
    "$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.3f", b / a }')" "${5:+  $5}"
}

# timed RUNS BLANKS INPUT: sets the median wall times and the peaks of both programs.
timed() {
  read -r _ empty_ns empty_kib _ program_ns program_kib <<<"$(
    "$timer" --runs "$1" --blanks "$2" "$3" "$empty" "$program" | paste -sd ' '
  )"
}

microseconds() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1000 }'; }

# direction NAME INPUT EXPECTED: checks that snes-color answers INPUT with EXPECTED, then
# measures both programs on it.
direction() {
  if ! printf '%s' "$2" | "$program" | grep -qF "$3"; then
    echo "measure_run.sh: snes-color did not answer $2 with $3" >&2
    exit 1
  fi
  echo "$1, replies $(printf '%q' "$2") through a pipe:"
  row "instructions" "$(instructions "$empty" "$2")" "$(instructions "$program" "$2")" ""
  timed "$runs" 0 "$2"
  row "wall time, median of $runs" "$(microseconds "$empty_ns")" \
    "$(microseconds "$program_ns")" " us"
  row "peak resident memory, all runs" "$empty_kib" "$program_kib" " KiB" \
    "($(printf '%+d' $((program_kib - empty_kib))) KiB)"
  short_run_kib=$((program_kib > ${short_run_kib:-0} ? program_kib : short_run_kib))
}

echo "snes-color beside a program that does nothing, both built by the bench preset in $build:"
printf '  %-28s %15s %15s %8s\n' "" "empty program" "snes-color" "ratio"
direction "RGB to SNES" $'1\n255\n0\n0\n' "Snes Color = 1F00"
direction "SNES to RGB" $'2\n1F00\n' "Red - 248"

long_runs=${LONG_RUNS:-20}
echo "RGB to SNES after 256 MiB of blanks, through a pipe, $long_runs runs:"
timed "$long_runs" "$blank_bytes" $'1\n255\n0\n0\n'
note="($(printf '%+d' $((program_kib - empty_kib))) KiB;"
note+=" $(printf '%+d' $((program_kib - short_run_kib))) KiB beside the runs without blanks)"
row "peak resident memory, all runs" "$empty_kib" "$program_kib" " KiB" "$note"
awk -v n="$program_ns" -v bytes="$blank_bytes" -v runs="$long_runs" 'BEGIN {
  printf "  %-28s %15s %12.1f ms           (%.0f MiB/s)\n", "wall time, median of " runs, "",
    n / 1e6, bytes / 1048576 / (n / 1e9) }'

strip -o "$scratch/snes-color" "$program"
echo "snes-color stripped: $(grouped "$(stat -c %s "$scratch/snes-color")") bytes;" \
  "needs $(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | paste -sd ' ')"
