# Fuzzes the dialogue for a bounded time, SNES_COLOR_FUZZ_SECONDS (60 by default), starting
# from the seeds in fuzz/corpus. Any finding fails the stage; the input that caused it is left
# in build/fuzz/artifacts/.
set -u
if ! command -v clang++ >/dev/null; then
  echo "skipped: clang++ is not installed"
  exit 77
fi
cmake --preset fuzz --fresh >/dev/null && cmake --build --preset fuzz || exit 1

work=build/fuzz
rm -rf "$work/corpus" "$work/artifacts"
mkdir -p "$work/corpus" "$work/artifacts"
# New inputs go to the first directory, so the seeds in the source tree stay as they are.
"$work/fuzz/dialogue_fuzzer" -max_total_time="${SNES_COLOR_FUZZ_SECONDS:-60}" -timeout=10 \
  -rss_limit_mb=2048 -dict=fuzz/dialogue.dict -artifact_prefix="$work/artifacts/" \
  -print_final_stats=1 "$work/corpus" fuzz/corpus >"$work/fuzz.log" 2>&1
status=$?
grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|Done |stat::number_of_executed_units|stat::peak_rss_mb)' "$work/fuzz.log"
if ((status != 0)) || [ -n "$(ls -A "$work/artifacts")" ]; then
  tail -n 60 "$work/fuzz.log"
  echo "fuzzing found a fault (status $status); inputs: $(ls "$work/artifacts")"
  exit 1
fi
echo "fuzzing: no finding"
