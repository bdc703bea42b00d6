// A day of 100 survey lines: reading them all as the several-file run does
// (two at a time), against comparing them once read. The comparison must
// stay a few per cent of the reading.
//   build/bench/several/several_bench [--benchmark_...]  (files in $TMPDIR or /tmp)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_analyzer_tool.h"
#include "hsx_analyzer.h"
#include "hsx_generator.h"

namespace {

using corvalen::FileAnalyzerTool;
using corvalen::FileOutcome;
using corvalen::JobControl;

constexpr int kFiles = 100;
constexpr std::uint64_t kBytes = 5ull << 20;  // per line, as run_benchmark.sh: 500 MB in all

const std::vector<std::string>& day_files() {
  static const std::vector<std::string> paths = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "corvalen_several_bench";
    std::filesystem::create_directories(dir);
    std::vector<std::string> out;
    for (int i = 0; i < kFiles; ++i) {
      const std::string path = (dir / ("line_" + std::to_string(1000 + i) + ".hsx")).string();
      if (!std::filesystem::exists(path) || std::filesystem::file_size(path) < kBytes) {
        corvalen::bench::write_hsx(path, {kBytes, true});
      }
      out.push_back(path);
    }
    return out;
  }();
  return paths;
}

std::vector<FileOutcome> read_day() {
  JobControl job;
  return FileAnalyzerTool::analyse_all(day_files(), corvalen::hsx_analyzer::hsx_outcome, job);
}

void BM_ReadDay(benchmark::State& state) {
  day_files();
  for (auto _ : state) benchmark::DoNotOptimize(read_day());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_ReadDay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareDay(benchmark::State& state) {
  const std::vector<FileOutcome> outcomes = read_day();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<FileOutcome> copy = outcomes;  // the comparison adds cells to the rows
    state.ResumeTiming();
    benchmark::DoNotOptimize(corvalen::hsx_analyzer::compare_hsx_outcomes(copy, 60.0));
  }
}
BENCHMARK(BM_CompareDay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
