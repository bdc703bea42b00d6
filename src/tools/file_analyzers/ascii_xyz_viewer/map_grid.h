// The depth map's figures after the pass, free of widgets: the cell size
// shown (chosen from the points' spacing or asked for), the robust colour
// limits from the depth histogram, the cells merged to a coarser size, and
// the maps of several files binned into one. The picture (depth_map.h) and
// the grid export draw on the same figures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ascii_xyz_viewer.h"

namespace corvalen::xyz {

// Files with fewer points than this say too little about their spacing:
// their map keeps its finest cells (and draws them as dots).
inline constexpr std::uint64_t kSpacingPoints = 256;

// The width of a map cell in file units.
double map_cell(const DepthMap& m);

// How many times the map's cells are merged 2 by 2 for the cell size
// shown: with a cell size asked for, until cells reach it; otherwise to
// about the points' spacing (point_spacing), and further while more than 1
// in 20 of the cells between neighbouring points stays empty (beams farther
// apart than pings would draw stripes). Read from the binned cells, so any
// point order gives the same cell.
int shown_merge(const DepthMap& m);

// The points' spacing read from the cells: at the finest merge at which the
// median point shares its cell with at least 3 others, cell / sqrt(points in
// that cell). 0 when the map has too few points (kSpacingPoints) or they all
// share a cell.
double point_spacing(const DepthMap& m);

// The colour scale's limits: the 2nd and 98th percentiles of the depth
// histogram (its fine bins, so within a fine bin of the true percentiles),
// or the minimum and maximum with full_range. `low_clipped` and
// `high_clipped` say that values lie beyond a limit, `below` and `above` how
// many.
struct ValueRange {
  double lo = 0.0;
  double hi = 0.0;
  bool low_clipped = false;
  bool high_clipped = false;
  std::uint64_t below = 0;
  std::uint64_t above = 0;
};
ValueRange colour_range(const DepthMap& m, bool full_range);

// The 64 histogram bins between lo and hi (values outside are left out).
std::array<std::uint64_t, 64> histogram_bins(const DepthMap& m, double lo, double hi);

// The cells merged 2^merge map cells a side: mean depth (weighted by the
// cells' counts) and count, rows from the south (j0) up.
struct CellGrid {
  std::int64_t i0 = 0, j0 = 0;  // lattice index of the first column and row at this cell size
  int width = 0, height = 0;
  double cell = 0.0;
  std::vector<double> mean;           // NaN: no points
  std::vector<std::uint64_t> count;
  std::uint64_t occupied = 0;
};
CellGrid merged_cells(const DepthMap& m, int merge);

// Several files' maps as one (same cell base: one run's options), binned
// on their common lattice within the map's 1,024 cells a side; nullptr
// when none is given.
std::shared_ptr<const DepthMap> combine_maps(const std::vector<std::shared_ptr<const DepthMap>>& maps);

}  // namespace corvalen::xyz
