# The measurements that measure_run.sh and measure_tiles.sh share, sourced by both. They use
# the caller's $scratch (a folder of its own) and $peak_runs.

# instructions INPUT COMMAND...: the instructions of one run, from the dynamic loader's first to
# the exit, with INPUT on standard input and the output into a pipe, whatever its status; what
# the program says on standard error is not shown.
# With BARE=1, the run has an empty environment (valgrind itself adds only its own).
instructions() {
  local input=$1
  shift
  ${BARE:+env -i} "$(command -v valgrind)" --tool=callgrind --callgrind-out-file=/dev/null \
    --log-file="$scratch/log" "$@" <"$input" 2>/dev/null | cat >/dev/null || true
  sed -n 's/.*Collected : *//p' "$scratch/log"
}

# peak_kib INPUT COMMAND...: the largest peak resident memory of PEAK_RUNS runs, in KiB.
peak_kib() {
  local input=$1 largest=0 peak
  shift
  for ((run = 0; run < peak_runs; ++run)); do
    /usr/bin/time -o "$scratch/peak" -f '%M' "$@" <"$input" >/dev/null 2>&1 || true
    peak=$(tail -n 1 "$scratch/peak")
    ((peak > largest)) && largest=$peak
  done
  echo "$largest"
}

# Digits grouped by threes with commas.
grouped() { sed ':more; s/\([0-9]\)\([0-9]\{3\}\)\($\|[,.]\)/\1,\2\3/; t more' <<<"$1"; }

# row FIGURE BASE VALUE UNIT [NOTE]: a figure of the yardstick and of the program, and their
# ratio.
row() {
  printf '  %-30s %15s %15s %8s%s\n' "$1" "$(grouped "$2")$4" "$(grouped "$3")$4" \
    "$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.3f", b / a }')" "${5:+  $5}"
}
