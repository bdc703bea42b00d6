/*
 * Turns the binned cells of a DepthMap into figures to draw or export. The cell size comes first:
 * point_spacing estimates how far apart the points lie, shown_merge turns that into a number of 2
 * by 2 merges, and merged_cells builds the coarser grid for such a number. The colour scale goes
 * its own way: colour_range takes limits from the fine depth bins, and histogram_bins spreads
 * those bins over 64 between two limits. combine_maps puts several maps on one lattice and yields
 * a DepthMap the other functions accept. Input maps are left unchanged.
 */
#include "ascii_xyz_viewer/map_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "ascii_xyz_viewer/lattice.h"

namespace corvalen::xyz {
namespace {

// Bounds the merge loops even where cells can never become one: the shifts round down, so indices
// -1 and 0 stay apart at every merge.
constexpr int kMaxMerge = 20;
constexpr double kPercentile = 0.02;

// Divides i by 2^d rounding down, so -3 at d = 1 gives -2 and indices below zero stay on the same
// lattice. Shifting a 64-bit value by 64 or more is undefined, hence the plain sign result for
// large d. d must not be negative.
std::int64_t shifted(std::int64_t i, int d) { return d < 63 ? i >> d : (i < 0 ? -1 : 0); }

// The counts of the cells merged 2^merge a side, occupied ones only.
std::vector<std::uint64_t> merged_counts(const DepthMap& m, int merge) {
  const std::int64_t i0 = m.i0 >> merge;
  const std::int64_t j0 = m.j0 >> merge;
  // Taken from the shifted first and last index, not as width / 2^merge: columns 3 to 6 at merge 1
  // fall in cells 1, 2 and 3, which is three cells and not two.
  const auto w = static_cast<std::size_t>(((m.i0 + m.width - 1) >> merge) - i0 + 1);
  const auto h = static_cast<std::size_t>(((m.j0 + m.height - 1) >> merge) - j0 + 1);
  std::vector<std::uint64_t> counts(w * h, 0);
  for (int j = 0; j < m.height; ++j) {
    const auto lj = static_cast<std::size_t>(((m.j0 + j) >> merge) - j0);
    for (int i = 0; i < m.width; ++i) {
      const std::uint32_t c = m.count[static_cast<std::size_t>(j) * m.width + i];
      if (c != 0) counts[lj * w + static_cast<std::size_t>(((m.i0 + i) >> merge) - i0)] += c;
    }
  }
  // point_spacing reads the size of this list as the number of occupied cells, so the empty ones
  // must go.
  std::erase(counts, 0);
  return counts;
}

// The count of the cell the median point lies in.
std::uint64_t median_share(std::vector<std::uint64_t> counts, std::uint64_t points) {
  // Walks from the least to the most filled cell until half the points are covered. Counts 1, 1, 2
  // and 6 of 10 points give running sums 1, 2, 4 and 10, so the answer is 6: weighting by points
  // keeps sparse stray cells from setting the figure.
  std::sort(counts.begin(), counts.end());
  std::uint64_t seen = 0;
  for (const auto c : counts) {
    seen += c;
    if (2 * seen >= points) return c;
  }
  // Counts capped in combine_maps can add up to less than half of points; the fullest cell is then
  // the answer.
  return counts.empty() ? 0 : counts.back();
}

}  // namespace

double map_cell(const DepthMap& m) { return std::ldexp(m.base, m.level); }

double point_spacing(const DepthMap& m) {
  if (m.points < kSpacingPoints) return 0.0;
  for (int merge = 0; merge <= kMaxMerge; ++merge) {
    const auto counts = merged_counts(m, merge);
    const std::uint64_t share = median_share(counts, m.points);
    // With map cells of 0.5 and merge 2 the side is 2.0; a share of 4 points then means a spacing
    // of 2.0 / sqrt(4) = 1.0.
    if (share >= 4) return std::ldexp(map_cell(m), merge) / std::sqrt(static_cast<double>(share));
    if (counts.size() <= 1) break;
  }
  return 0.0;
}

namespace {

// Cells merged 2^merge a side that hold no point while both their
// neighbours across (left and right, or above and below) do: gaps between
// neighbouring points, such as the stripes between beams of cells smaller
// than the beams' spacing. Returns (gaps, occupied cells).
std::pair<std::uint64_t, std::uint64_t> gaps_at(const DepthMap& m, int merge) {
  const std::int64_t i0 = m.i0 >> merge;
  const std::int64_t j0 = m.j0 >> merge;
  const auto w = static_cast<std::size_t>(((m.i0 + m.width - 1) >> merge) - i0 + 1);
  const auto h = static_cast<std::size_t>(((m.j0 + m.height - 1) >> merge) - j0 + 1);
  std::vector<std::uint8_t> full(w * h, 0);
  for (int j = 0; j < m.height; ++j) {
    const auto lj = static_cast<std::size_t>(((m.j0 + j) >> merge) - j0);
    for (int i = 0; i < m.width; ++i) {
      if (m.count[static_cast<std::size_t>(j) * m.width + i] != 0) {
        full[lj * w + static_cast<std::size_t>(((m.i0 + i) >> merge) - i0)] = 1;
      }
    }
  }
  std::uint64_t gaps = 0;
  std::uint64_t occupied = 0;
  for (std::size_t j = 0; j < h; ++j) {
    for (std::size_t i = 0; i < w; ++i) {
      const std::size_t k = j * w + i;
      if (full[k]) {
        ++occupied;
        continue;
      }
      // Cells on the border have no neighbour on one side and cannot be gaps in that direction;
      // the index tests also keep k - 1 and k + 1 within the row. Only holes one cell wide count:
      // full, empty, full has one gap, while full, empty, empty, full has none, so large areas
      // without data do not drive the cell size up.
      const bool across = i > 0 && i + 1 < w && full[k - 1] && full[k + 1];
      const bool along = j > 0 && j + 1 < h && full[k - w] && full[k + w];
      if (across || along) ++gaps;
    }
  }
  return {gaps, occupied};
}

}  // namespace

int shown_merge(const DepthMap& m) {
  // At level -3 a cell is base / 8, so three merges bring it to base. A map at level 0 or coarser
  // is not merged.
  if (m.asked_cell > 0.0) return std::clamp(-m.level, 0, kMaxMerge);  // cells of base * 2^0
  const double spacing = point_spacing(m);
  if (!(spacing > 0.0)) return 0;
  // Rounds to the nearest power of two: spacing 3 over cells of 0.5 is a ratio of 6, log2 is about
  // 2.58, so 3 merges give cells of 4. A spacing below the cell size gives a negative figure,
  // which the clamp turns into 0.
  const int from = std::clamp(static_cast<int>(std::lround(std::log2(spacing / map_cell(m)))), 0, kMaxMerge);
  // Points spaced unevenly (beams farther apart than pings) leave gaps in
  // cells of their mean spacing: the cell grows until at most 1 in 20 of the
  // cells between points is a gap.
  for (int merge = from; merge <= kMaxMerge; ++merge) {
    const auto [gaps, occupied] = gaps_at(m, merge);
    // Whole-number form of gaps / (gaps + occupied) <= 1/20: 5 gaps with 95 occupied cells pass
    // (100 <= 100), 6 with 94 do not (120 > 100).
    if (occupied <= 1 || 20 * gaps <= gaps + occupied) return merge;
  }
  return from;
}

ValueRange colour_range(const DepthMap& m, bool full_range) {
  ValueRange r{m.value_min, m.value_max};
  if (full_range || m.fine_bins.empty()) return r;
  // Number of values that may lie beyond each limit: 1000 values give 20. Both walks below need
  // fine_bins in ascending order.
  const auto target = static_cast<std::uint64_t>(std::floor(kPercentile * static_cast<double>(m.values)));
  // Lower limit: the low edge of the bin holding the value of rank `target`.
  std::uint64_t seen = 0;
  double lo = m.value_min;
  for (const auto& [i, c] : m.fine_bins) {
    // With target 20 and first bins of 15 and 10 values, 15 does not pass 20 but 25 does, so the
    // second bin sets the limit.
    if (seen + c > target) {
      // The low edge of a bin can lie below the smallest value in it, so the limit is held at the
      // minimum.
      lo = std::max(m.value_min, std::ldexp(static_cast<double>(i), m.histogram_level));
      break;
    }
    seen += c;
  }
  seen = 0;
  double hi = m.value_max;
  // The same walk from the top. Bin i covers i to i + 1 times 2^histogram_level, so the upper
  // limit uses the edge at i + 1.
  for (auto it = m.fine_bins.rbegin(); it != m.fine_bins.rend(); ++it) {
    if (seen + it->second > target) {
      hi = std::min(m.value_max, std::ldexp(static_cast<double>(it->first + 1), m.histogram_level));
      break;
    }
    seen += it->second;
  }
  // When all values are equal the limits meet; the minimum and maximum then come back with nothing
  // marked as clipped.
  if (!(lo < hi)) return r;
  r.lo = lo;
  r.hi = hi;
  for (const auto& [i, c] : m.fine_bins) {
    // Whole fine bins beyond a limit; the bin holding it counts as inside.
    if (std::ldexp(static_cast<double>(i + 1), m.histogram_level) <= lo) r.below += c;
    if (std::ldexp(static_cast<double>(i), m.histogram_level) >= hi) r.above += c;
  }
  r.low_clipped = lo > m.value_min;
  r.high_clipped = hi < m.value_max;
  return r;
}

std::array<std::uint64_t, 64> histogram_bins(const DepthMap& m, double lo, double hi) {
  if (m.fine_bins.empty() || !(hi > lo)) return m.bins;
  std::array<std::uint64_t, 64> out{};
  // Halving before subtracting keeps the range finite: from -1.5e308 to 1.5e308 the plain
  // difference overflows a double, the halves do not.
  const double half_range = hi * 0.5 - lo * 0.5;
  for (const auto& [i, c] : m.fine_bins) {
    // Fine bins wholly beyond a limit that clips are left out.
    if (lo > m.value_min && std::ldexp(static_cast<double>(i + 1), m.histogram_level) <= lo) continue;
    if (hi < m.value_max && std::ldexp(static_cast<double>(i), m.histogram_level) >= hi) continue;
    const double centre = std::ldexp(static_cast<double>(i) + 0.5, m.histogram_level);
    // For lo = 0, hi = 64 and bin 10 at level 0 the centre is 10.5, and 5.25 / 32 * 64 = 10.5
    // lands in bin 10.
    const double at = std::floor((centre * 0.5 - lo * 0.5) / half_range * 64.0);
    // A fine bin that straddles a limit can have its centre outside it; its count goes to the
    // first or last bin.
    out[static_cast<std::size_t>(at < 0.0 ? 0 : at > 63.0 ? 63 : static_cast<int>(at))] += c;
  }
  return out;
}

CellGrid merged_cells(const DepthMap& m, int merge) {
  CellGrid g;
  g.i0 = m.i0 >> merge;
  g.j0 = m.j0 >> merge;
  g.width = static_cast<int>(((m.i0 + m.width - 1) >> merge) - g.i0 + 1);
  g.height = static_cast<int>(((m.j0 + m.height - 1) >> merge) - g.j0 + 1);
  g.cell = std::ldexp(map_cell(m), merge);
  const std::size_t n = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
  std::vector<double> sums(n, 0.0);
  g.count.assign(n, 0);
  for (int j = 0; j < m.height; ++j) {
    const auto lj = static_cast<std::size_t>(((m.j0 + j) >> merge) - g.j0);
    for (int i = 0; i < m.width; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * m.width + i;
      // Empty cells may carry a NaN mean, and NaN times a count of 0 is still NaN, which would
      // spoil the whole merged cell.
      if (m.count[k] == 0) continue;
      // Means weighted by their counts: a merged cell is the mean of its points.
      const std::size_t l = lj * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(((m.i0 + i) >> merge) - g.i0);
      // A mean of 10 from 1 point and a mean of 20 from 3 points add up to 70 over 4 points, so
      // 17.5 and not 15.
      sums[l] += static_cast<double>(m.mean[k]) * m.count[k];
      g.count[l] += m.count[k];
    }
  }
  g.mean.assign(n, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t l = 0; l < n; ++l) {
    if (g.count[l] == 0) continue;
    g.mean[l] = sums[l] / static_cast<double>(g.count[l]);
    ++g.occupied;
  }
  return g;
}

std::shared_ptr<const DepthMap> combine_maps(const std::vector<std::shared_ptr<const DepthMap>>& maps) {
  std::vector<const DepthMap*> in;
  for (const auto& m : maps) {
    // Null entries and maps without points drop out here, so the loops below see only maps with
    // data.
    if (m && m->points > 0) in.push_back(m.get());
  }
  if (in.empty()) return nullptr;
  if (in.size() == 1) return std::shared_ptr<const DepthMap>(maps.front(), in.front());
  // The lowest common level at which every map fits in one span.
  int level = in.front()->level;
  // Cells can be merged but not split, so the search starts at the coarsest level present; that
  // also keeps each shift d at 0 or more.
  for (const DepthMap* m : in) level = std::max(level, m->level);
  std::int64_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
  for (;; ++level) {
    i0 = j0 = std::numeric_limits<std::int64_t>::max();
    i1 = j1 = std::numeric_limits<std::int64_t>::min();
    for (const DepthMap* m : in) {
      const int d = level - m->level;
      i0 = std::min(i0, shifted(m->i0, d));
      j0 = std::min(j0, shifted(m->j0, d));
      i1 = std::max(i1, shifted(m->i0 + m->width - 1, d));
      j1 = std::max(j1, shifted(m->j0 + m->height - 1, d));
    }
    // Columns 1000 to 2100 are 1101 cells and too many for a side of 1,024; one level up they
    // become 500 to 1050, which fits.
    if (i1 - i0 < DepthGrid::kSide && j1 - j0 < DepthGrid::kSide) break;
  }
  auto out = std::make_shared<DepthMap>();
  const DepthMap& first = *in.front();
  out->level = level;
  out->base = first.base;
  out->asked_cell = first.asked_cell;
  out->i0 = i0;
  out->j0 = j0;
  out->width = static_cast<int>(i1 - i0 + 1);
  out->height = static_cast<int>(j1 - j0 + 1);
  const std::size_t n = static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height);
  std::vector<double> sums(n, 0.0);
  std::vector<std::uint64_t> counts(n, 0);
  out->value_min = std::numeric_limits<double>::infinity();
  out->value_max = -std::numeric_limits<double>::infinity();
  int histogram_level = first.histogram_level;
  // Fine bins follow the same rule as cells: the coarsest histogram level wins, and finer bins are
  // folded into it.
  for (const DepthMap* m : in) histogram_level = std::max(histogram_level, m->histogram_level);
  std::map<std::int64_t, std::uint64_t> fine;
  for (const DepthMap* m : in) {
    const int d = level - m->level;
    for (int j = 0; j < m->height; ++j) {
      for (int i = 0; i < m->width; ++i) {
        const std::size_t k = static_cast<std::size_t>(j) * m->width + i;
        if (m->count[k] == 0) continue;
        const auto l = static_cast<std::size_t>(shifted(m->j0 + j, d) - j0) * static_cast<std::size_t>(out->width) +
                       static_cast<std::size_t>(shifted(m->i0 + i, d) - i0);
        sums[l] += static_cast<double>(m->mean[k]) * m->count[k];
        counts[l] += m->count[k];
      }
    }
    const int hd = histogram_level - m->histogram_level;
    // One level up, bins 6 and 7 both land in bin 3. The ordered map hands the bins back in the
    // ascending order colour_range needs.
    for (const auto& [i, c] : m->fine_bins) fine[shifted(i, hd)] += c;
    out->points += m->points;
    out->values += m->values;
    out->value_min = std::min(out->value_min, m->value_min);
    out->value_max = std::max(out->value_max, m->value_max);
  }
  out->mean.assign(n, std::numeric_limits<float>::quiet_NaN());
  out->count.assign(n, 0);
  std::int64_t ci0 = std::numeric_limits<std::int64_t>::max(), ci1 = std::numeric_limits<std::int64_t>::min();
  std::int64_t cj0 = ci0, cj1 = ci1;
  for (std::size_t l = 0; l < n; ++l) {
    if (counts[l] == 0) continue;
    out->mean[l] = static_cast<float>(sums[l] / static_cast<double>(counts[l]));
    // The mean above uses the full 64-bit count; only the stored count is capped at the 32-bit
    // limit.
    out->count[l] = static_cast<std::uint32_t>(std::min<std::uint64_t>(counts[l], 0xffffffffu));
    const std::int64_t i = i0 + static_cast<std::int64_t>(l % static_cast<std::size_t>(out->width));
    const std::int64_t j = j0 + static_cast<std::int64_t>(l / static_cast<std::size_t>(out->width));
    ci0 = std::min(ci0, i);
    ci1 = std::max(ci1, i);
    cj0 = std::min(cj0, j);
    cj1 = std::max(cj1, j);
  }
  const double cell = map_cell(*out);
  // The extent runs along the outer edges of the occupied cells, hence + 1 on the far side; it can
  // be up to a cell wider than the points themselves.
  out->x_min = static_cast<double>(ci0) * cell;
  out->x_max = static_cast<double>(ci1 + 1) * cell;
  out->y_min = static_cast<double>(cj0) * cell;
  out->y_max = static_cast<double>(cj1 + 1) * cell;
  out->histogram_level = histogram_level;
  out->fine_bins.assign(fine.begin(), fine.end());
  // Must come after histogram_level, fine_bins and the value limits are set, since histogram_bins
  // reads them from the same map.
  out->bins = histogram_bins(*out, out->value_min, out->value_max);
  return out;
}

}  // namespace corvalen::xyz
