// The bins behind the depth map and the depth histogram, filled during the
// one streaming pass over a point file with bounded memory.
//
// Both bin on a lattice fixed in data space: at level k a cell is 2^k wide
// and holds the values v with floor(v / 2^k) equal to its index. A lattice
// keeps at most a fixed number of cells per axis; when a value falls outside
// that span the level rises (cells merge 2 by 2 per axis) just as far as
// needed. The level reached is therefore the smallest one that holds all
// values seen, whatever their order, and parts of a file binned apart merge
// into exactly the cells of one pass over the whole file.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvalen::xyz {

// The lowest level used (cells of 2^-60): points that all coincide end here.
inline constexpr int kLowestLevel = -60;

// floor(s) where s = v / cell width, |s| below 2^62.
inline std::int64_t floor_index(double s, double v) {
  const auto i = static_cast<std::int64_t>(s);
  // Truncation rounds toward zero; floor needs one less below zero (also
  // when a tiny negative value scaled to -0). Without a branch: the sign of
  // survey values changes from file to file.
  return i - static_cast<std::int64_t>((s < static_cast<double>(i)) | ((v < 0.0) & (s == 0.0)));
}

// The lattice index of v at the level whose cell width is 1 / inverse_width.
// v * inverse_width must stay below 2^62 in magnitude.
inline std::int64_t lattice_index(double v, double inverse_width) { return floor_index(v * inverse_width, v); }

// The lowest level at which every index of values up to |v| stays below
// 2^62 in magnitude (never below kLowestLevel).
int level_for_magnitude(double v);

// Mean depth per cell of a plane, at most kSide x kSide cells. Depths come
// in as fixed-point integers (one scale for the whole file), summed in 96
// bits so that no order of addition can change a cell.
class DepthGrid {
 public:
  static constexpr int kSide = 1024;

  struct Cell {
    std::int64_t i = 0;
    std::int64_t j = 0;
    std::uint32_t count = 0;
    std::int64_t sum_high = 0;  // the sum is sum_high * 2^64 + sum_low
    std::uint64_t sum_low = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  DepthGrid();
  // A grid that starts at a given level (tests: a grid built for known bounds).
  explicit DepthGrid(int level);
  // Cells base * 2^level wide instead of 2^level (a cell size the user
  // chose): indexes are floor(v * (1 / base) * 2^-level), one multiplication
  // as before, so parts still merge into the cells of one pass. Set before
  // the first point.
  void set_base(double base) {
    base_ = base;
    inverse_base_ = 1.0 / base;
    inverse_width_ = std::ldexp(inverse_base_, -level_);
  }
  double base() const { return base_; }
  ~DepthGrid();
  DepthGrid(DepthGrid&&) noexcept;
  DepthGrid& operator=(DepthGrid&&) noexcept;

  // Bins a point with finite coordinates. Points wait in a short batch:
  // binned together, every cell of the batch is looked up and fetched
  // before any is added to, so points in no order (a shuffled file) do not
  // wait on memory one at a time.
  void add(double x, double y, std::int64_t depth) {
    batch_[batched_] = {x, y, depth};
    if (++batched_ == kBatch) bin_batch();
  }
  // Bins the points waiting in the batch. Every reading of the grid below
  // does this first.
  void flush() {
    if (batched_ > 0) bin_batch();
  }

  // Adds the cells of a grid of a later part of the file.
  void merge(DepthGrid& other);

  // The level a grid reaches for points spanning these bounds.
  static int level_for(double x_min, double x_max, double y_min, double y_max);

  bool empty() {
    flush();
    return points_ == 0;
  }
  int level() {
    flush();
    return level_;
  }
  std::uint64_t points() {
    flush();
    return points_;
  }
  // Occupied lattice indexes (valid when not empty).
  std::int64_t i_min() {
    flush();
    return i_min_;
  }
  std::int64_t i_max() {
    flush();
    return i_max_;
  }
  std::int64_t j_min() {
    flush();
    return j_min_;
  }
  std::int64_t j_max() {
    flush();
    return j_max_;
  }

  // Every cell holding points, by row (j) then column (i).
  std::vector<Cell> cells();

  // Calls f(cell) for every cell holding points, in no particular order,
  // without gathering them.
  template <class F>
  void for_each_cell(F&& f) {
    flush();
    if (points_ == 0) return;
    for (int t = 0; t < kTilesPerSide * kTilesPerSide; ++t) {
      if (tiles_[t]) for_each_cell_of(*tiles_[t], t, i_min_, j_min_, f);
    }
  }

 private:
  static constexpr int kTile = 16;  // small tiles: a thin survey line touches few cells
  static constexpr int kTilesPerSide = kSide / kTile;
  static constexpr double kLimit = 4611686018427387904.0;  // 2^62
  // Sums stay below 2^94 in magnitude (depths clamped to 2^62, counts below
  // 2^32), so 32 high bits are enough. A cell is one 16-byte record: one
  // cache line touched per point.
  struct TileCell {
    std::uint64_t sum_low = 0;
    std::int32_t sum_high = 0;
    std::uint32_t count = 0;
  };
  struct Tile {
    TileCell cells[kTile * kTile];
  };

  // The cells of tile t of a grid whose occupied indexes start at (i_min, j_min).
  template <class F>
  static void for_each_cell_of(const Tile& tile, int t, std::int64_t i_min, std::int64_t j_min, F& f) {
    const auto base_i = static_cast<std::uint32_t>(i_min) & (kSide - 1);
    const auto base_j = static_cast<std::uint32_t>(j_min) & (kSide - 1);
    for (int c = 0; c < kTile * kTile; ++c) {
      const TileCell& t_cell = tile.cells[c];
      if (t_cell.count == 0) continue;
      const std::uint32_t si = (t % kTilesPerSide) * kTile + c % kTile;
      const std::uint32_t sj = (t / kTilesPerSide) * kTile + c / kTile;
      // The occupied span is under kSide, so a slot holds one lattice index.
      Cell cell;
      cell.i = i_min + static_cast<std::int64_t>((si - base_i) & (kSide - 1));
      cell.j = j_min + static_cast<std::int64_t>((sj - base_j) & (kSide - 1));
      cell.count = t_cell.count;
      cell.sum_high = t_cell.sum_high;
      cell.sum_low = t_cell.sum_low;
      f(cell);
    }
  }

  TileCell& cell_at(std::int64_t i, std::int64_t j) {
    const auto si = static_cast<std::uint32_t>(i) & (kSide - 1);
    const auto sj = static_cast<std::uint32_t>(j) & (kSide - 1);
    const std::uint32_t t = (sj / kTile) * kTilesPerSide + si / kTile;
    Tile* tile = tiles_[t].get();
    if (tile == nullptr) tile = new_tile(t);
    return tile->cells[(sj % kTile) * kTile + si % kTile];
  }
  void add_to(TileCell& cell, std::int64_t depth) {
    const auto low = static_cast<std::uint64_t>(depth);
    const std::uint64_t sum = cell.sum_low + low;
    cell.sum_high += (depth < 0 ? -1 : 0) + (sum < low ? 1 : 0);
    cell.sum_low = sum;
    ++cell.count;
  }
  void add_at(std::int64_t i, std::int64_t j, std::int64_t depth) {
    add_to(cell_at(i, j), depth);
    ++points_;
  }
  void add_cell(const Cell& cell);
  Tile* new_tile(std::uint32_t t);
  void add_slow(double x, double y, std::int64_t depth);
  void bin_batch();
  void set_level(int level);
  // Re-bins the cells at a higher level.
  void raise_to(int level);

  // Points not yet binned. 256 points and their cells stay in the fastest cache.
  static constexpr std::size_t kBatch = 256;
  struct Point {
    double x, y;
    std::int64_t depth;
  };
  std::array<Point, kBatch> batch_;
  std::array<TileCell*, kBatch> batch_cells_;
  std::size_t batched_ = 0;
  // Set with the first point binned: the lattice's span then holds.
  bool level_set_ = false;
  int level_ = kLowestLevel;
  double base_ = 1.0;
  double inverse_base_ = 1.0;
  double inverse_width_ = 1.0;
  std::int64_t i_min_ = 0, i_max_ = -1, j_min_ = 0, j_max_ = -1;
  std::uint64_t points_ = 0;
  std::vector<std::unique_ptr<Tile>> tiles_;
};

// Counts of values on a 1-D lattice of at most kSide bins, and the smallest
// and largest value: the fine bins from which the histogram's 64 bins
// between minimum and maximum are drawn. The counts are 32-bit (the bins
// stay in the fastest cache), each carrying into 64 bits when it wraps.
class FineHistogram {
 public:
  static constexpr int kSide = 8192;

  FineHistogram();
  explicit FineHistogram(int level);

  // Counts a finite value.
  void add(double v) {
    if (level_set_) {
      const double s = v * inverse_width_;
      if (std::fabs(s) < kLimit && count_at_index(floor_index(s, v), v)) return;
    }
    add_slow(v);
  }

  // Counts a finite value of which fixed = floor(v * 2^scale) is known
  // (|v * 2^scale| below 2^62): while bins are at least 2^-scale wide, the
  // bin is fixed shifted right, the same floor without a multiplication.
  void add(double v, std::int64_t fixed) {
    if (fixed_shift_ >= 0 && count_at_index(fixed >> fixed_shift_, v)) return;
    add(v);
  }
  // The scale of the fixed-point values given to add(v, fixed).
  void set_fixed_scale(int scale) {
    fixed_scale_ = scale;
    update_fixed_shift();
  }
  void merge(FineHistogram& other);
  static int level_for(double min, double max);

  bool empty() const { return total_ == 0; }
  std::uint64_t total() const { return total_; }
  double min() const { return min_; }
  double max() const { return max_; }
  int level() const { return level_; }

  // (index, count) of every bin holding values, by index.
  std::vector<std::pair<std::int64_t, std::uint64_t>> bins() const;
  // The 64 bins between min() and max(): each fine bin counts where its
  // centre falls. A fine bin is at most 1/64 of a final bin wide (unless the
  // values differ only in their last few thousand units of precision), so
  // only values within 1/64 of a bin's width from its edge can be counted
  // in the bin beside it.
  std::array<std::uint64_t, 64> coarse() const;

 private:
  static constexpr double kLimit = 4611686018427387904.0;  // 2^62

  bool count_at_index(std::int64_t i, double v) {
    if (static_cast<std::uint64_t>(i - i_min_) > static_cast<std::uint64_t>(i_max_ - i_min_)) return false;
    const std::uint32_t k = static_cast<std::uint32_t>(i) & (kSide - 1);
    if (++counts_[k] == 0) carry(k);
    v += 0.0;  // -0 counts as 0, so the extremes do not depend on order
    if (v < min_) min_ = v;
    if (v > max_) max_ = v;
    ++total_;
    return true;
  }
  void update_fixed_shift() {
    const int shift = level_ + fixed_scale_;
    fixed_shift_ = level_set_ && fixed_scale_ != kNoScale && shift >= 0 && shift < 63 ? shift : -1;
  }
  void add_slow(double v);
  void set_level(int level);
  void raise_to(int level);
  void carry(std::uint32_t k);
  void add_count(std::int64_t i, std::uint64_t c);
  std::uint64_t count_at(std::uint32_t k) const {
    return counts_[k] + (wrapped_.empty() ? 0 : wrapped_[k] << 32);
  }

  static constexpr int kNoScale = 1 << 20;

  // Set with the first value counted: the fast path of add() then holds.
  bool level_set_ = false;
  int level_ = kLowestLevel;
  int fixed_scale_ = kNoScale;
  int fixed_shift_ = -1;  // level_ + fixed_scale_ while usable, else -1
  double inverse_width_ = 1.0;
  std::int64_t i_min_ = 0, i_max_ = -1;
  double min_, max_;
  std::uint64_t total_ = 0;
  std::vector<std::uint32_t> counts_;
  std::vector<std::uint64_t> wrapped_;  // times each count wrapped (made when one does)
};

}  // namespace corvalen::xyz
