# The benchmarks and the run measurement tools, built with warnings as errors, and each run
# briefly to show that it works. Nothing is timed: speed is for people to read, not to fail on.
set -euo pipefail

if ! echo '#include <benchmark/benchmark.h>' | c++ -x c++ -fsyntax-only - 2>/dev/null; then
  echo "skipped: Google Benchmark is not installed (Debian package libbenchmark-dev)"
  exit 77
fi

cmake --workflow --preset bench --fresh
build/bench/bench/conversions_benchmark --benchmark_min_time=0.01
# One iteration of each read: each reads 256 MiB.
build/bench/bench/reads_benchmark --benchmark_min_time=0.001
if command -v valgrind >/dev/null && command -v hyperfine >/dev/null; then
  RUNS=3 PEAK_RUNS=1 bash bench/measure_run.sh
else
  echo "not measuring whole runs: valgrind or hyperfine is not installed"
fi
