// How fast the two reads of a reply get through long input: runs of blanks, which a read
// skips, and runs of digits, which it takes. Beside them the C library's scanf("%d") skips the
// same blanks from the same kind of source, and after the table each read's speed is given as
// a ratio to scanf's.
//
// Two sources: a string in memory (MemoryReader beside sscanf), and the process's standard
// input fed through a pipe by a writer process, as a script feeds the program (StandardInput
// beside scanf on stdin). Every iteration reads 256 MiB.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "scanner.hpp"
#include "standard_streams.hpp"
#include "support/memory_streams.hpp"

namespace {

using snes_color::dialogue::end_of_input;
using snes_color::dialogue::MemoryReader;
using snes_color::dialogue::StandardInput;

constexpr std::size_t input_size = std::size_t{256} << 20;

const std::string &blanks() {
  static const std::string text(input_size, ' ');
  return text;
}

// Digits of both bases: a decimal read takes the whole run as one number, wrapping around; a
// hexadecimal read takes four at a time.
const std::string &digits() {
  static const std::string text(input_size, '9');
  return text;
}

// Ends this process as exit would here, once stdio's buffers (the table so far) are written
// out: nothing here needs exit's handlers, and unlike exit, _Exit is safe from any thread.
[[noreturn]] void fail(const char *what) {
  std::perror(what);
  std::fflush(nullptr);
  std::_Exit(EXIT_FAILURE);
}

// For the time of one read, standard input is a pipe that a writer process fills with text and
// then closes. The writer shares the text with this process, so starting it copies nothing.
class PipedStandardInput {
public:
  explicit PipedStandardInput(std::string_view text) {
    int ends[2];
    if (::pipe(ends) != 0) {
      fail("pipe");
    }
    writer_ = ::fork();
    if (writer_ < 0) {
      fail("fork");
    }
    if (writer_ == 0) {
      ::close(ends[0]);
      while (!text.empty()) {
        const ssize_t count = ::write(ends[1], text.data(), text.size());
        if (count <= 0) {
          ::_exit(EXIT_FAILURE);
        }
        text.remove_prefix(static_cast<std::size_t>(count));
      }
      ::_exit(EXIT_SUCCESS);
    }
    ::close(ends[1]);
    if (::dup2(ends[0], STDIN_FILENO) < 0) {
      fail("dup2");
    }
    ::close(ends[0]);
    // A stream that met the end of the previous pipe would not read this one.
    std::clearerr(stdin);
  }
  PipedStandardInput(const PipedStandardInput &) = delete;
  PipedStandardInput &operator=(const PipedStandardInput &) = delete;
  // Closes this end of the pipe, so that a writer that is still writing ends too.
  ~PipedStandardInput() {
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0) {
      fail("/dev/null");
    }
    ::close(nothing);
    int status = 0;
    ::waitpid(writer_, &status, 0);
  }

private:
  pid_t writer_ = -1;
};

// Applies a read of the scanner until one takes nothing: once over blanks, as many times as
// there are numbers over digits. Returns the numbers folded into one, so that none of the
// arithmetic can be left out.
template <class Read, class Source> std::uint32_t read_all(Source &in, Read read) {
  std::uint32_t folded = 0;
  while (const auto number = read(in)) {
    folded ^= static_cast<std::uint32_t>(*number);
  }
  return folded;
}

constexpr auto decimal_read = [](auto &in) { return snes_color::dialogue::read_decimal(in); };
constexpr auto hex_read = [](auto &in) { return snes_color::dialogue::read_hex(in); };

void count_bytes(benchmark::State &state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input_size));
}

template <class Read>
void read_memory(benchmark::State &state, const std::string &text, Read read) {
  for (auto _ : state) {
    MemoryReader in(text);
    benchmark::DoNotOptimize(read_all(in, read));
    if (!in.rest().empty()) {
      state.SkipWithError("the reads stopped before the end of the input");
      break;
    }
  }
  count_bytes(state);
}

// scanf, which reports no conversion errors, is here as the yardstick, not to convert.
void scanf_memory(benchmark::State &state, const std::string &text) {
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): Google Benchmark's loop, _ unused
  for (auto _ : state) {
    int value = 0;
    if (std::sscanf(text.c_str(), "%d", &value) != EOF) { // NOLINT(cert-err34-c)
      state.SkipWithError("scanf found something other than blanks");
      break;
    }
    benchmark::DoNotOptimize(value);
  }
  count_bytes(state);
}

template <class Read> void read_pipe(benchmark::State &state, const std::string &text, Read read) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      const PipedStandardInput piped(text);
      // As the program has it, but made anew for every pipe.
      const auto in = std::make_unique<StandardInput>();
      state.ResumeTiming();
      benchmark::DoNotOptimize(read_all(*in, read));
      state.PauseTiming();
      if (in->peek() != end_of_input) {
        state.SkipWithError("the reads stopped before the end of the input");
      }
    }
    state.ResumeTiming();
  }
  count_bytes(state);
}

void scanf_pipe(benchmark::State &state, const std::string &text) {
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): Google Benchmark's loop, _ unused
  for (auto _ : state) {
    state.PauseTiming();
    {
      const PipedStandardInput piped(text);
      state.ResumeTiming();
      int value = 0;
      const int result = std::scanf("%d", &value); // NOLINT(cert-err34-c): the yardstick
      benchmark::DoNotOptimize(value);
      state.PauseTiming();
      if (result != EOF) {
        state.SkipWithError("scanf found something other than blanks");
      }
    }
    state.ResumeTiming();
  }
  count_bytes(state);
}

// The console table, and after it each read's speed as a multiple of scanf's over the same
// input from the same source: "blanks/pipe/read_decimal" beside "blanks/pipe/scanf".
class RatioReporter : public benchmark::ConsoleReporter {
public:
  using ConsoleReporter::ConsoleReporter;

  // With repetitions, the median of them stands for the benchmark.
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      const bool counts = run.run_type == Run::RT_Iteration || run.aggregate_name == "median";
      if (counts && rate != run.counters.end()) {
        rates_[run.run_name.function_name] = rate->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    bool heading = false;
    for (const auto &[name, rate] : rates_) {
      const std::string source = name.substr(0, name.rfind('/') + 1);
      const auto scanf_rate = rates_.find(source + "scanf");
      if (scanf_rate == rates_.end() || scanf_rate->first == name) {
        continue;
      }
      if (!heading) {
        std::printf("\nSpeed as a multiple of scanf(\"%%d\") over the same input:\n");
        heading = true;
      }
      std::printf("  %-28s %6.2f x scanf\n", name.c_str(), rate / scanf_rate->second);
    }
    std::fflush(stdout);
  }

private:
  std::map<std::string, double> rates_;
};

void in_wall_milliseconds(benchmark::internal::Benchmark *registered) {
  registered->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

// Each is named INPUT/SOURCE/READ, the names the ratios go by. They are registered as the
// program starts, as BENCHMARK does: registered from a function, the static analyzer would
// take the registry's ownership of each for a leak. The texts are made when a benchmark first
// runs, so that a filtered run makes only those it needs.
BENCHMARK_CAPTURE(read_memory, blanks_decimal, blanks(), decimal_read)
    ->Name("blanks/memory/read_decimal")
    ->Apply(in_wall_milliseconds);
BENCHMARK_CAPTURE(read_memory, blanks_hex, blanks(), hex_read)
    ->Name("blanks/memory/read_hex")
    ->Apply(in_wall_milliseconds);
BENCHMARK_CAPTURE(scanf_memory, blanks, blanks())
    ->Name("blanks/memory/scanf")
    ->Apply(in_wall_milliseconds);
BENCHMARK_CAPTURE(read_pipe, blanks_decimal, blanks(), decimal_read)
    ->Name("blanks/pipe/read_decimal")
    ->Apply(in_wall_milliseconds);
BENCHMARK_CAPTURE(read_pipe, blanks_hex, blanks(), hex_read)
    ->Name("blanks/pipe/read_hex")
    ->Apply(in_wall_milliseconds);
BENCHMARK_CAPTURE(scanf_pipe, blanks, blanks())
    ->Name("blanks/pipe/scanf")
    ->Apply(in_wall_milliseconds);
BENCHMARK_CAPTURE(read_memory, digits_decimal, digits(), decimal_read)
    ->Name("digits/memory/read_decimal")
    ->Apply(in_wall_milliseconds);
BENCHMARK_CAPTURE(read_memory, digits_hex, digits(), hex_read)
    ->Name("digits/memory/read_hex")
    ->Apply(in_wall_milliseconds);
BENCHMARK_CAPTURE(read_pipe, digits_decimal, digits(), decimal_read)
    ->Name("digits/pipe/read_decimal")
    ->Apply(in_wall_milliseconds);
BENCHMARK_CAPTURE(read_pipe, digits_hex, digits(), hex_read)
    ->Name("digits/pipe/read_hex")
    ->Apply(in_wall_milliseconds);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return EXIT_FAILURE;
  }
  RatioReporter reporter(::isatty(STDOUT_FILENO) == 1 ? RatioReporter::OO_ColorTabular
                                                      : RatioReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return EXIT_SUCCESS;
}
