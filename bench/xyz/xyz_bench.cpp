// Streaming read of a point file and the number parsing it rests on.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ascii_xyz_viewer.h"
#include "core/number_text.h"
#include "xyz_generator.h"

namespace {

// A 1-million-row file (about 30 MB), written once per benchmark run.
const std::string& sample_file() {
  static const std::string path = [] {
    const std::string p = "/tmp/corvalen_xyz_bench_1m.xyz";
    corvalen::bench::write_xyz_file(p, 1'000'000);
    return p;
  }();
  return path;
}

void BM_ScanPointFile(benchmark::State& state) {
  corvalen::xyz::ScanOptions options;
  options.flag_depth = state.range(0) != 0;
  for (auto _ : state) {
    corvalen::xyz::PointFileSummary summary;
    auto error = corvalen::xyz::scan_point_file(sample_file(), options, summary);
    if (error) state.SkipWithError(error->c_str());
    benchmark::DoNotOptimize(summary.row_count);
  }
  std::FILE* f = std::fopen(sample_file().c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  state.SetBytesProcessed(state.iterations() * std::ftell(f));
  std::fclose(f);
}
BENCHMARK(BM_ScanPointFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const std::vector<std::string> kFields{"512345.67", "6712345.89", "-123.456", "0.5", "-45", "1.25e3"};

void BM_ParseFieldFastPath(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& f : kFields) benchmark::DoNotOptimize(corvalen::xyz::parse_field(f));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(kFields.size()));
}
BENCHMARK(BM_ParseFieldFastPath);

void BM_ParseNumberGeneral(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& f : kFields) benchmark::DoNotOptimize(corvalen::parse_number(f));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(kFields.size()));
}
BENCHMARK(BM_ParseNumberGeneral);

}  // namespace

BENCHMARK_MAIN();
