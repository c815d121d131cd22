# clang-tidy (with the checked-in .clang-tidy) and cppcheck over the program, its tests, the
# fuzz target and the benchmarks; any finding of either fails the stage. Where a benchmark's
# finding comes with what it measures (scanf as the yardstick of the reads, Google Benchmark's
# loop, the peak memory that glibc keeps in a union), the line has a NOLINT for that one check
# and says why.
set -u
for tool in clang-tidy cppcheck; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
# The commands of a build say how each file is compiled, and configuring is enough to have them:
# the sanitize build's, with the benchmarks added.
build=build/static-analysis
cmake --preset sanitize -B "$build" -DSNES_COLOR_BUILD_BENCHMARKS=ON --fresh >/dev/null || exit 1
sources=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  grep "^$PWD/" | grep -v "^$PWD/build/" | sort -u)

failed=0
echo "clang-tidy: $(echo "$sources" | wc -l) files"
[ -n "$sources" ] || { echo "no sources found in $build/compile_commands.json"; exit 1; }
# Its count of the warnings it kept quiet, in the system headers, is no finding.
echo "$sources" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>&1 |
  grep -v '^[0-9]* warnings\{0,1\} generated\.$'
if ((PIPESTATUS[1] != 0)); then
  echo "clang-tidy: findings above"
  failed=1
fi

# cppcheck reads a structured binding as no use of the members it binds, so it would call
# every field of the tests' case tables unused.
echo "cppcheck"
if ! cppcheck --project="$build/compile_commands.json" --std=c++20 --library=posix \
  --library=googletest --enable=warning,style,performance,portability --inline-suppr \
  --suppress=missingIncludeSystem --suppress=unusedStructMember --error-exitcode=1 -q; then
  echo "cppcheck: findings above"
  failed=1
fi
((failed == 0)) && echo "static analysis: clean"
exit "$failed"
