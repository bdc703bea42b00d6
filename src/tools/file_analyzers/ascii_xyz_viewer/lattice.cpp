/*
 * Adds points to grid cells and values to histogram bins, widening the lattice when needed. Items
 * inside the occupied span take a fast path; the others go through add_slow, which raises the
 * level if it must and then widens the span. A cell is stored under the low bits of its index, so
 * the full index can be recovered only with the occupied minimum, and cells and bounds have to
 * change together. Merging brings both sides to one level, adds the cells and leaves the other
 * side empty.
 */
#include "ascii_xyz_viewer/lattice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvalen::xyz {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The index span a lattice needs at `level` to hold [lo, hi].
std::int64_t span_at(double lo, double hi, int level) {
  const double inverse = std::ldexp(1.0, -level);
  return lattice_index(hi, inverse) - lattice_index(lo, inverse);
}

// The smallest level from `level` up at which indexes [lo, hi] (given at
// `from`) and index `extra` (a function of the level) fit in `side` cells.
template <class IndexAt>
int level_to_hold(int from, std::int64_t lo, std::int64_t hi, bool have, IndexAt extra_at, int side) {
  // The loop ends because every index becomes 0 or -1 at a high enough level, which leaves a span
  // of at most 1.
  for (int level = from;; ++level) {
    const int d = level - from;
    const std::int64_t e = extra_at(level);
    // Shifting a 64-bit integer by 64 or more is undefined, so from 63 on the result is written
    // out: -1 for a negative index, else 0.
    const std::int64_t a = have ? std::min(d < 63 ? lo >> d : (lo < 0 ? -1 : 0), e) : e;
    const std::int64_t b = have ? std::max(d < 63 ? hi >> d : (hi < 0 ? -1 : 0), e) : e;
    if (b - a < side) return level;
  }
}

// The right shift rounds down, as the lattice does: at d = 1 index 5 goes to 2 and index -3 to -2,
// the cell that covers the old one.
std::int64_t shifted(std::int64_t i, int d) { return d < 63 ? i >> d : (i < 0 ? -1 : 0); }

}  // namespace

int level_for_magnitude(double v) {
  if (v == 0.0 || !std::isfinite(v)) return kLowestLevel;
  // With e = ilogb(v), |v| is below 2^(e + 1), so dividing by 2^(e - 61) stays below 2^62. For
  // 1000, e is 9 and the level -52.
  return std::max(kLowestLevel, std::ilogb(v) - 61);
}

// ---------------------------------------------------------------- DepthGrid

DepthGrid::DepthGrid() = default;

DepthGrid::DepthGrid(int level) : level_(level) {}

DepthGrid::~DepthGrid() = default;
DepthGrid::DepthGrid(DepthGrid&&) noexcept = default;
DepthGrid& DepthGrid::operator=(DepthGrid&&) noexcept = default;

// Changes the cell width only; cells already stored are not moved, so a grid with points must go
// through raise_to.
void DepthGrid::set_level(int level) {
  level_ = level;
  inverse_width_ = std::ldexp(inverse_base_, -level);
  level_set_ = true;
  if (tiles_.empty()) tiles_.resize(kTilesPerSide * kTilesPerSide);
}

// The bounds are taken as they are, without a base, so the result is for cells exactly 2^level
// wide.
int DepthGrid::level_for(double x_min, double x_max, double y_min, double y_max) {
  int level = std::max({kLowestLevel, level_for_magnitude(x_min), level_for_magnitude(x_max),
                        level_for_magnitude(y_min), level_for_magnitude(y_max)});
  while (span_at(x_min, x_max, level) >= kSide || span_at(y_min, y_max, level) >= kSide) ++level;
  return level;
}

void DepthGrid::add_slow(double x, double y, std::int64_t depth) {
  // The magnitude is checked first because an index of 2^63 or more would not fit the integer it
  // is converted to.
  const int needed = std::max(level_for_magnitude(x * inverse_base_), level_for_magnitude(y * inverse_base_));
  if (!level_set_) {
    set_level(std::max(level_, needed));  // the first point: from the level asked for
  } else if (needed > level_) {
    raise_to(needed);
  }
  const bool have = points_ > 0;
  const int from = level_;
  const double ib = inverse_base_;
  const int li = level_to_hold(from, i_min_, i_max_, have,
                               [x, ib](int level) { return lattice_index(x, std::ldexp(ib, -level)); }, kSide);
  const int lj = level_to_hold(from, j_min_, j_max_, have,
                               [y, ib](int level) { return lattice_index(y, std::ldexp(ib, -level)); }, kSide);
  // A span never grows when the level rises, so the higher of the two levels holds both axes.
  const int level = std::max(li, lj);
  if (level > level_) raise_to(level);
  const std::int64_t i = lattice_index(x, inverse_width_);
  const std::int64_t j = lattice_index(y, inverse_width_);
  // An empty grid has bounds 0 and -1, which are no real indexes, so the first point replaces them
  // instead of widening them.
  if (points_ == 0) {
    i_min_ = i_max_ = i;
    j_min_ = j_max_ = j;
  } else {
    i_min_ = std::min(i_min_, i);
    i_max_ = std::max(i_max_, i);
    j_min_ = std::min(j_min_, j);
    j_max_ = std::max(j_max_, j);
  }
  add_at(i, j, depth);
}

void DepthGrid::bin_batch() {
  const std::size_t n = batched_;
  batched_ = 0;
  std::size_t k = 0;
  while (k < n) {
    // The cells of the points from k on that fall in the occupied span,
    // each fetched as soon as found; then the additions. A point outside
    // the span (the first, or one that grows it or raises the level) goes
    // the slow way once the points before it are added.
    std::size_t stop = k;
    if (level_set_) {
      const double inverse = inverse_width_;
      const std::int64_t i_min = i_min_;
      const std::int64_t j_min = j_min_;
      // Spans are unsigned so that one comparison checks both ends: an index below the minimum
      // wraps to a huge number and fails too.
      const auto i_span = static_cast<std::uint64_t>(i_max_ - i_min);
      const auto j_span = static_cast<std::uint64_t>(j_max_ - j_min);
      std::int64_t last_i = 0, last_j = 0;  // index 0 never takes this path
      TileCell* last = nullptr;
      for (; stop < n; ++stop) {
        const Point& p = batch_[stop];
        const double sx = p.x * inverse;
        const double sy = p.y * inverse;
        if (!(std::fabs(sx) < kLimit && std::fabs(sy) < kLimit)) break;
        // Floor by truncation, one less below zero. A value scaled to -0 (a
        // tiny negative one, in cell -1) truncates to 0 as do the values of
        // cell 0: index 0 goes the slow way, and so may a rare other pair
        // whose product wraps to 0.
        auto i = static_cast<std::int64_t>(sx);
        auto j = static_cast<std::int64_t>(sy);
        i -= sx < static_cast<double>(i);
        j -= sy < static_cast<double>(j);
        // Past this test neither index is 0, so the first point of a run differs from last_i and
        // last_j and the null pointer in last is replaced before use.
        if (static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(j) == 0) break;
        if (static_cast<std::uint64_t>(i - i_min) > i_span || static_cast<std::uint64_t>(j - j_min) > j_span) break;
        // Points along a line mostly fall in the cell of the point before.
        if (i != last_i || j != last_j) {
          last = &cell_at(i, j);
          __builtin_prefetch(last, 1);
          last_i = i;
          last_j = j;
        }
        batch_cells_[stop] = last;
      }
    }
    // These additions must come before add_slow, which can raise the level and free the tiles that
    // batch_cells_ points into. The point count must also be current by then, since add_slow and
    // raise_to test it for an empty grid.
    for (std::size_t q = k; q < stop; ++q) add_to(*batch_cells_[q], batch_[q].depth);
    points_ += stop - k;
    if (stop < n) {
      add_slow(batch_[stop].x, batch_[stop].y, batch_[stop].depth);
      ++stop;
    }
    k = stop;
  }
}

DepthGrid::Tile* DepthGrid::new_tile(std::uint32_t t) {
  tiles_[t] = std::make_unique<Tile>();
  return tiles_[t].get();
}

// Adds a whole cell without touching the point count or the bounds, which the callers keep. The
// mask works for negative indexes as well: -1 goes to slot 1023, which is place 15 of tile 63 on
// that axis.
void DepthGrid::add_cell(const Cell& cell) {
  const auto si = static_cast<std::uint32_t>(cell.i) & (kSide - 1);
  const auto sj = static_cast<std::uint32_t>(cell.j) & (kSide - 1);
  auto& tile = tiles_[(sj / kTile) * kTilesPerSide + si / kTile];
  if (!tile) tile = std::make_unique<Tile>();
  TileCell& to = tile->cells[(sj % kTile) * kTile + si % kTile];
  // An unsigned sum smaller than one of its terms has wrapped, and that carry goes into the high
  // part.
  const std::uint64_t sum = to.sum_low + cell.sum_low;
  to.sum_high += static_cast<std::int32_t>(cell.sum_high + (sum < cell.sum_low ? 1 : 0));
  to.sum_low = sum;
  to.count += cell.count;
}

// Sorting is needed because tiles are visited by slot, and a span that crosses a multiple of kSide
// wraps round the table.
std::vector<DepthGrid::Cell> DepthGrid::cells() {
  std::vector<Cell> out;
  for_each_cell([&out](const Cell& c) { out.push_back(c); });
  std::sort(out.begin(), out.end(), [](const Cell& a, const Cell& b) { return a.j != b.j ? a.j < b.j : a.i < b.i; });
  return out;
}

void DepthGrid::raise_to(int level) {
  if (level <= level_) return;
  const int d = level - level_;
  if (points_ == 0) {
    set_level(level);
    return;
  }
  // Re-bin tile by tile into a new table, each old tile freed once done:
  // no list of all cells is made.
  std::vector<std::unique_ptr<Tile>> old(tiles_.size());
  // The swap leaves tiles_ as a full-sized table of null pointers, ready for add_cell.
  old.swap(tiles_);
  // The old minimums are kept because the old tiles can be turned back into full indexes only with
  // the bounds they were filled under.
  const std::int64_t old_i_min = i_min_;
  const std::int64_t old_j_min = j_min_;
  i_min_ = shifted(i_min_, d);
  i_max_ = shifted(i_max_, d);
  j_min_ = shifted(j_min_, d);
  j_max_ = shifted(j_max_, d);
  set_level(level);
  auto rebin = [this, d](Cell c) {
    c.i = shifted(c.i, d);
    c.j = shifted(c.j, d);
    add_cell(c);
  };
  for (int t = 0; t < kTilesPerSide * kTilesPerSide; ++t) {
    if (!old[t]) continue;
    for_each_cell_of(*old[t], t, old_i_min, old_j_min, rebin);
    old[t].reset();
  }
}

// Both batches are flushed first so that levels, bounds and counts cover all points. Cells match
// only if both grids use the same base.
void DepthGrid::merge(DepthGrid& other) {
  flush();
  other.flush();
  if (other.points_ == 0) return;
  if (points_ == 0) {
    *this = std::move(other);
    // Moving copies the plain numbers, so without this reset the other grid would still report
    // points while its tiles are gone.
    other = DepthGrid();
    return;
  }
  // The lowest common level at which both fit in one span.
  int level = std::max(level_, other.level_);
  while (true) {
    const int a = level - level_;
    const int b = level - other.level_;
    const std::int64_t i0 = std::min(shifted(i_min_, a), shifted(other.i_min_, b));
    const std::int64_t i1 = std::max(shifted(i_max_, a), shifted(other.i_max_, b));
    const std::int64_t j0 = std::min(shifted(j_min_, a), shifted(other.j_min_, b));
    const std::int64_t j1 = std::max(shifted(j_max_, a), shifted(other.j_max_, b));
    if (i1 - i0 < kSide && j1 - j0 < kSide) break;
    ++level;
  }
  raise_to(level);
  // The other grid is raised too, since its indexes mean the same cells only at the same level.
  other.raise_to(level);
  i_min_ = std::min(i_min_, other.i_min_);
  i_max_ = std::max(i_max_, other.i_max_);
  j_min_ = std::min(j_min_, other.j_min_);
  j_max_ = std::max(j_max_, other.j_max_);
  other.for_each_cell([this](const Cell& c) { add_cell(c); });
  points_ += other.points_;
  other = DepthGrid();
}

// ---------------------------------------------------------------- FineHistogram

FineHistogram::FineHistogram() : min_(kInf), max_(-kInf) {}

// The level is only noted here; level_set_ stays false, so the first value goes through add_slow,
// which allocates the bins.
FineHistogram::FineHistogram(int level) : FineHistogram() { level_ = level; }

void FineHistogram::set_level(int level) {
  level_ = level;
  inverse_width_ = std::ldexp(1.0, -level);
  level_set_ = true;
  if (counts_.empty()) counts_.assign(kSide, 0);
  // The shift for fixed-point values depends on the level, so it is renewed with each change.
  update_fixed_shift();
}

int FineHistogram::level_for(double min, double max) {
  int level = std::max({kLowestLevel, level_for_magnitude(min), level_for_magnitude(max)});
  while (span_at(min, max, level) >= kSide) ++level;
  return level;
}

void FineHistogram::add_slow(double v) {
  const int needed = level_for_magnitude(v);
  if (!level_set_) {
    set_level(std::max(level_, needed));  // the first value: from the level asked for
  } else if (needed > level_) {
    raise_to(needed);
  }
  const int level = level_to_hold(level_, i_min_, i_max_, total_ > 0,
                                  [v](int l) { return lattice_index(v, std::ldexp(1.0, -l)); }, kSide);
  if (level > level_) raise_to(level);
  const std::int64_t i = lattice_index(v, inverse_width_);
  if (total_ == 0) {
    i_min_ = i_max_ = i;
  } else {
    i_min_ = std::min(i_min_, i);
    i_max_ = std::max(i_max_, i);
  }
  const std::uint32_t k = static_cast<std::uint32_t>(i) & (kSide - 1);
  // A 32-bit count that returns to 0 has just passed 2^32 - 1, and carry records the wrap.
  if (++counts_[k] == 0) carry(k);
  v += 0.0;  // -0 counts as 0, so the extremes do not depend on order
  if (v < min_) min_ = v;
  if (v > max_) max_ = v;
  ++total_;
}

void FineHistogram::carry(std::uint32_t k) {
  if (wrapped_.empty()) wrapped_.assign(kSide, 0);
  ++wrapped_[k];
}

// Walking from the lowest to the highest index gives the bins in order, in at most kSide steps.
std::vector<std::pair<std::int64_t, std::uint64_t>> FineHistogram::bins() const {
  std::vector<std::pair<std::int64_t, std::uint64_t>> out;
  if (total_ == 0) return out;
  for (std::int64_t i = i_min_; i <= i_max_; ++i) {
    const std::uint64_t c = count_at(static_cast<std::uint32_t>(i) & (kSide - 1));
    if (c != 0) out.emplace_back(i, c);
  }
  return out;
}

// Leaves total_ and the bounds to the caller. The sum is formed in 64 bits, then split into the
// low 32 bits and the number of wraps.
void FineHistogram::add_count(std::int64_t i, std::uint64_t c) {
  const std::uint32_t k = static_cast<std::uint32_t>(i) & (kSide - 1);
  const std::uint64_t sum = count_at(k) + c;
  counts_[k] = static_cast<std::uint32_t>(sum);
  if (sum >> 32) {
    if (wrapped_.empty()) wrapped_.assign(kSide, 0);
    wrapped_[k] = sum >> 32;
  } else if (!wrapped_.empty()) {
    wrapped_[k] = 0;
  }
}

void FineHistogram::raise_to(int level) {
  if (level <= level_) return;
  const int d = level - level_;
  if (total_ == 0) {
    set_level(level);
    return;
  }
  // The bins are copied out first because reading them needs the old counts and bounds. Total,
  // minimum and maximum do not depend on the level and stay.
  const auto old = bins();
  // set_level allocates counts only when there are none, so the old ones have to be cleared here.
  std::fill(counts_.begin(), counts_.end(), 0);
  wrapped_.clear();
  i_min_ = shifted(i_min_, d);
  i_max_ = shifted(i_max_, d);
  set_level(level);
  for (const auto& [i, c] : old) add_count(shifted(i, d), c);
}

void FineHistogram::merge(FineHistogram& other) {
  if (other.total_ == 0) return;
  if (total_ == 0) {
    // The move would replace this histogram's fixed-point scale with the other's, so it is saved
    // and set again.
    const int scale = fixed_scale_;
    *this = std::move(other);
    other = FineHistogram();
    set_fixed_scale(scale);
    return;
  }
  int level = std::max(level_, other.level_);
  while (true) {
    const std::int64_t lo = std::min(shifted(i_min_, level - level_), shifted(other.i_min_, level - other.level_));
    const std::int64_t hi = std::max(shifted(i_max_, level - level_), shifted(other.i_max_, level - other.level_));
    if (hi - lo < kSide) break;
    ++level;
  }
  raise_to(level);
  other.raise_to(level);
  for (const auto& [i, c] : other.bins()) add_count(i, c);
  i_min_ = std::min(i_min_, other.i_min_);
  i_max_ = std::max(i_max_, other.i_max_);
  if (other.min_ < min_) min_ = other.min_;
  if (other.max_ > max_) max_ = other.max_;
  total_ += other.total_;
  other = FineHistogram();
}

std::array<std::uint64_t, 64> FineHistogram::coarse() const {
  std::array<std::uint64_t, 64> out{};
  if (total_ == 0) return out;
  // Halves keep the range finite for values near the double limits.
  const double half_range = max_ * 0.5 - min_ * 0.5;
  // When all values are equal there is no range to divide by, and everything goes into the first
  // bin.
  if (!(half_range > 0.0)) {
    out[0] = total_;
    return out;
  }
  for (const auto& [i, c] : bins()) {
    // With minimum 0, maximum 10 and level 0, index 5 has centre 5.5, and 2.75 / 5 * 64 = 35.2
    // puts it in bin 35.
    const double centre = std::ldexp(static_cast<double>(i) + 0.5, level_);
    const double at = std::floor((centre * 0.5 - min_ * 0.5) / half_range * 64.0);
    // The centre of an outermost fine bin can lie beyond the minimum or maximum: in the same case
    // index 10 gives 67.2, which is held to bin 63.
    const int b = at < 0.0 ? 0 : at > 63.0 ? 63 : static_cast<int>(at);
    out[b] += c;
  }
  return out;
}

}  // namespace corvalen::xyz
