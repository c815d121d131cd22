# Fuzzes snes-color's dialogue, snes-palette's readers, snes-tiles' PNG reader and its encoding
# and decoding, and snes-sprites' conversion, each for a bounded time, SNES_COLOR_FUZZ_SECONDS
# (60 by default), starting from the seeds in fuzz/corpus, fuzz/palette_corpus, fuzz/png_corpus,
# fuzz/tiles_corpus and fuzz/sprites_corpus. Any finding fails the stage; the input that caused it is left in
# build/fuzz/artifacts/.
set -u
if ! command -v clang++ >/dev/null; then
  echo "skipped: clang++ is not installed"
  exit 77
fi
cmake --preset fuzz --fresh >/dev/null && cmake --build --preset fuzz || exit 1

work=build/fuzz
rm -rf "$work/corpus" "$work/artifacts"
mkdir -p "$work/artifacts"
failed=0
# FUZZER SEEDS [DICTIONARY]
fuzz() {
  local fuzzer=$1 seeds=$2 dictionary=${3:-} log=$work/$1.log
  mkdir -p "$work/corpus/$fuzzer"
  # New inputs go to the first directory, so the seeds in the source tree stay as they are.
  "$work/fuzz/$fuzzer" -max_total_time="${SNES_COLOR_FUZZ_SECONDS:-60}" -timeout=10 \
    -rss_limit_mb=2048 ${dictionary:+-dict="$dictionary"} -artifact_prefix="$work/artifacts/" \
    -print_final_stats=1 "$work/corpus/$fuzzer" "$seeds" >"$log" 2>&1
  local status=$?
  echo "--- $fuzzer"
  grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|Done |stat::number_of_executed_units|stat::peak_rss_mb)' "$log"
  if ((status != 0)); then
    tail -n 60 "$log"
    echo "$fuzzer found a fault (status $status)"
    failed=1
  fi
}
fuzz dialogue_fuzzer fuzz/corpus fuzz/dialogue.dict
fuzz palette_fuzzer fuzz/palette_corpus
fuzz png_picture_fuzzer fuzz/png_corpus
fuzz tiles_fuzzer fuzz/tiles_corpus
fuzz sprites_fuzzer fuzz/sprites_corpus
if ((failed != 0)) || [ -n "$(ls -A "$work/artifacts")" ]; then
  echo "fuzzing found a fault; inputs: $(ls "$work/artifacts")"
  exit 1
fi
echo "fuzzing: no finding"
