// The HSX reader over a generated 64 MB survey line (cached after its first
// run), beside a bare line scan of the same file for comparison.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string_view>

#include "core/text.h"
#include "hsx_analyzer/hsx_reader.h"
#include "hsx_generator.h"

namespace {

// The static's initializer runs once per process, so both benchmarks get the same path and at most
// one of them pays for generation. Existence is the only test: after a change to the generator or
// its defaults, delete the old file or the timings still describe the earlier content.
const std::string& sample_file() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "corvalen_hsx_bench_64mb.hsx").string();
    if (!std::filesystem::exists(p)) corvalen::bench::write_hsx(p, {});
    return p;
  }();
  return path;
}

void BM_ParseHsx(benchmark::State& state) {
  const std::string& path = sample_file();
  // Measured, not assumed to be 64 MB, because the generator stops only after the ping that passes
  // its target.
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    const auto summary = corvalen::hsx::parse_hsx(path);
    benchmark::DoNotOptimize(summary.lines);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ParseHsx)->Unit(benchmark::kMillisecond);

void BM_LineScan(benchmark::State& state) {
  const std::string& path = sample_file();
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    corvalen::LineReader reader(path);
    std::string_view line;
    // Counting non-empty lines gives the scan a result that depends on each line read.
    std::size_t n = 0;
    while (reader.next(line)) n += line.empty() ? 0 : 1;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_LineScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
