// The streaming read of a point file, with and without the depth map and
// histogram, on one and two threads; and the number parsing it rests on.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ascii_xyz_viewer.h"
#include "ascii_xyz_viewer/exact_sum.h"
#include "core/number_text.h"
#include "xyz_generator.h"

namespace {

// A 1-million-row file (about 30 MB), written once per benchmark run.
const std::string& sample_file() {
  // Rewritten in each process, unlike a cached file, so a change to the generator takes effect on
  // the next run. The default seed keeps the rows the same between runs.
  static const std::string path = [] {
    const std::string p = "/tmp/corvalen_xyz_bench_1m.xyz";
    corvalen::bench::write_xyz_file(p, 1'000'000);
    return p;
  }();
  return path;
}

// Arguments: flag outliers, bin the picture, threads.
void BM_ScanPointFile(benchmark::State& state) {
  corvalen::xyz::ScanOptions options;
  // The range indices follow the order of ArgNames in the registration below; change both
  // together.
  options.flag_depth = state.range(0) != 0;
  options.picture = state.range(1) != 0;
  options.threads = static_cast<unsigned>(state.range(2));
  options.min_part_bytes = 1 << 20;
  for (auto _ : state) {
    // A fresh summary for each pass, so no result carries over from the scan before.
    corvalen::xyz::PointFileSummary summary;
    auto error = corvalen::xyz::scan_point_file(sample_file(), options, summary);
    if (error) state.SkipWithError(error->c_str());
    benchmark::DoNotOptimize(summary.row_count);
  }
  // The position after seeking to the end is the file's size, read before the close and multiplied
  // by the passes to give throughput.
  std::FILE* f = std::fopen(sample_file().c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  state.SetBytesProcessed(state.iterations() * std::ftell(f));
  std::fclose(f);
}
// Flagging without the picture is measured on one thread only. Real time is used because the
// default CPU time covers just the benchmark's own thread and would miss work done on others.
BENCHMARK(BM_ScanPointFile)
    ->ArgNames({"flag", "picture", "threads"})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Args({0, 0, 2})
    ->Args({0, 1, 2})
    ->Args({1, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Both parsing benchmarks use this list, so their rates per item compare directly. It mixes
// decimals, negatives, an integer and an exponent form.
const std::vector<std::string> kFields{"512345.67", "6712345.89", "-123.456", "0.5", "-45", "1.25e3"};

void BM_ParseNumberFastPath(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& f : kFields) benchmark::DoNotOptimize(corvalen::parse_number(f));
  }
  // Items are single fields, not passes over the list.
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(kFields.size()));
}
BENCHMARK(BM_ParseNumberFastPath);

void BM_ParseNumberByRule(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& f : kFields) benchmark::DoNotOptimize(corvalen::parse_number_by_rule(f));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(kFields.size()));
}
BENCHMARK(BM_ParseNumberByRule);

// The exact column sum against a plain one, per value.
void BM_ExactSum(benchmark::State& state) {
  std::mt19937_64 rng(1);
  std::vector<double> values(4096);
  // The remainder runs from 0 to 999999, so values lie between 512000.00 and 521999.99, like
  // eastings with two decimals.
  for (auto& v : values) v = 512000.0 + static_cast<double>(rng() % 1000000) / 100.0;
  for (auto _ : state) {
    corvalen::xyz::ExactSum sum;
    for (const double v : values) sum.add(v);
    // Taking the value is inside the timing, so its cost is spread over the 4096 additions.
    benchmark::DoNotOptimize(sum.value());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(values.size()));
}
BENCHMARK(BM_ExactSum);

void BM_PlainSum(benchmark::State& state) {
  // Seed, count and formula must match BM_ExactSum; otherwise the two rates no longer compare the
  // same additions.
  std::mt19937_64 rng(1);
  std::vector<double> values(4096);
  for (auto& v : values) v = 512000.0 + static_cast<double>(rng() % 1000000) / 100.0;
  for (auto _ : state) {
    double sum = 0.0;
    for (const double v : values) sum += v;
    // Without this use of the sum the compiler could drop the whole loop.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(values.size()));
}
BENCHMARK(BM_PlainSum);

}  // namespace

BENCHMARK_MAIN();
