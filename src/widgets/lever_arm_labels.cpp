/*
 * Chooses screen rectangles for marker annotations through two entry points, which share
 * label_places for the geometry and BoxGrid for collision lookups. place_labels works out the
 * candidates of each note up front, lets search_places settle one index per note in `chosen`, then
 * writes the results back into the notes. place_crowded_labels makes a single greedy pass in which
 * earlier notes win. The grid stores only ids, so the rectangle behind an id must not change while
 * that id is in the grid.
 */
#include "widgets/lever_arm_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace corvalen {
namespace {

constexpr std::size_t kCrowded = 48;
constexpr std::size_t kMoveBudget = 100 * 24;

// A uniform grid of buckets over a region, holding numbered boxes, for
// finding the boxes that may meet a given one without a walk over all.
class BoxGrid {
 public:
  // Ids must be below `count`, which sizes the stamps. Cells are at least 24 pixels and grow with
  // the region: a 3200 pixel side gives cells of 50, a null region a single cell.
  BoxGrid(const QRectF& region, std::size_t count) : origin_(region.topLeft()), stamps_(count, 0) {
    const double extent = std::max(region.width(), region.height());
    cell_ = std::max(24.0, extent / kMostCells);
    if (!std::isfinite(cell_)) cell_ = 24.0;
    columns_ = index(region.width()) + 1;
    rows_ = index(region.height()) + 1;
    buckets_.resize(static_cast<std::size_t>(columns_) * rows_);
  }

  void insert(std::size_t id, const QRectF& r) {
    for_cells(r, [&](std::vector<std::uint32_t>& b) { b.push_back(static_cast<std::uint32_t>(id)); });
  }
  // r must be the rectangle the id was inserted with, or entries stay behind in other cells. The
  // last entry fills the gap, so a bucket's order can change.
  void remove(std::size_t id, const QRectF& r) {
    for_cells(r, [&](std::vector<std::uint32_t>& b) {
      const auto at = std::find(b.begin(), b.end(), static_cast<std::uint32_t>(id));
      if (at == b.end()) return;
      *at = b.back();
      b.pop_back();
    });
  }
  // Adds to `hits` (in no order) each box near r for which keep(id) holds;
  // false, with the search cut short, when more than `most` do.
  template <class Keep>
  bool collect(const QRectF& r, std::size_t most, std::vector<std::uint32_t>& hits, Keep&& keep) {
    // A new stamp makes every id unseen without clearing the array, so a box spread over several
    // cells is tested once per search. The caller empties `hits` first, since its whole size is
    // held against `most`.
    ++stamp_;
    bool within = true;
    for_cells(r, [&](std::vector<std::uint32_t>& b) {
      for (std::size_t i = 0; within && i < b.size(); ++i) {
        const std::uint32_t id = b[i];
        if (stamps_[id] == stamp_) continue;
        stamps_[id] = stamp_;
        if (!keep(id)) continue;
        hits.push_back(id);
        within = hits.size() <= most;
      }
    });
    return within;
  }

 private:
  static constexpr double kMostCells = 64.0;  // along the longer side

  // Offsets outside the region clamp to the border cells, for stored and searched boxes alike, so
  // overlapping boxes share a cell even beyond the region.
  int index(double offset) const {
    const double i = std::floor(offset / cell_);
    return static_cast<int>(std::clamp(std::isfinite(i) ? i : 0.0, 0.0, kMostCells));
  }
  template <class F>
  void for_cells(const QRectF& r, F&& f) {
    const int c0 = std::min(index(r.left() - origin_.x()), columns_ - 1);
    const int c1 = std::min(index(r.right() - origin_.x()), columns_ - 1);
    const int r0 = std::min(index(r.top() - origin_.y()), rows_ - 1);
    const int r1 = std::min(index(r.bottom() - origin_.y()), rows_ - 1);
    for (int row = r0; row <= r1; ++row) {
      for (int col = c0; col <= c1; ++col) f(buckets_[static_cast<std::size_t>(row) * columns_ + col]);
    }
  }

  QPointF origin_;
  double cell_ = 24.0;
  int columns_ = 1, rows_ = 1;
  std::vector<std::vector<std::uint32_t>> buckets_;
  std::vector<std::uint32_t> stamps_;
  std::uint32_t stamp_ = 0;
};

void search_places(const std::vector<LabelNote>& notes, const std::vector<std::array<QRectF, 8>>& candidates,
                   const LabelObstacles& around, std::vector<int>& chosen) {
  const std::size_t n = candidates.size();
  const std::vector<QRectF>& titles = around.titles;
  const std::vector<QRectF>& ticks = around.ticks;
  const QRectF& legend = around.legend;
  const QRectF& figure = around.figure;
  const std::vector<QRectF>& dot_rects = around.markers;
  auto overlap = [](const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    // The extra 1 makes even a sliver count: a 10 x 5 overlap costs 51, while boxes that only
    // touch cost 0.
    return i.isEmpty() ? 0.0 : i.width() * i.height() + 1.0;
  };
  QRectF region;
  for (const auto& places : candidates) {
    for (const QRectF& r : places) region = region.isNull() ? r : region.united(r);
  }
  BoxGrid placed(region, n), markers(region, dot_rects.size());
  for (std::size_t i = 0; i < dot_rects.size(); ++i) markers.insert(i, dot_rects[i]);

  // The cost of a place: (collisions that count first, the others). The
  // overlaps add up in the order of the boxes and markers, as a plain
  // walk over all of them would.
  constexpr double kFull = std::numeric_limits<double>::infinity();
  std::vector<std::uint32_t> hits;
  // -1 means not yet placed. It is never used as an index, because cost reads chosen[o] only for
  // ids in `placed`, whose choice is set before they go in.
  for (auto& c : chosen) c = -1;
  auto cost = [&](std::size_t k, const QRectF& box) {
    double first = 0.0, then = 0.0;
    hits.clear();
    const bool crowded = !placed.collect(box, kCrowded, hits, [&](std::uint32_t o) {
      // In the later passes box k is itself in the grid and must not collide with its own current
      // place.
      return o != k && overlap(box, candidates[o][chosen[o]]) > 0.0;
    });
    if (crowded) {
      first = kFull;
    } else {
      std::sort(hits.begin(), hits.end());
      for (const std::uint32_t o : hits) first += overlap(box, candidates[o][chosen[o]]);
    }
    for (const auto& r : titles) first += overlap(box, r);
    for (const auto& r : ticks) then += overlap(box, r);
    if (!legend.isNull()) then += overlap(box, legend);
    hits.clear();
    const QPointF own = notes[k].marker_at;
    if (!markers.collect(box, kCrowded, hits, [&](std::uint32_t d) {
          // The own marker is recognised by position, so another marker at the same point is
          // ignored too. marker_centres and markers must run in parallel.
          return around.marker_centres[d] != own && overlap(box, dot_rects[d]) > 0.0;
        })) {
      then = kFull;
    } else {
      std::sort(hits.begin(), hits.end());
      for (const std::uint32_t d : hits) then += overlap(box, dot_rects[d]);
    }
    const QRectF inside = box.intersected(figure);
    // Area off the figure: a 100 x 20 box reaching 30 pixels past the right edge adds 2000 - 1400
    // = 600.
    then += box.width() * box.height() - inside.width() * inside.height();
    return std::pair<double, double>(first, then);
  };
  // The first of the least costly places; costs[c] holds each place's.
  std::array<std::pair<double, double>, 8> costs;
  auto best_place = [&](std::size_t k) {
    int best = 0;
    for (int c = 0; c < 8; ++c) {
      costs[c] = cost(k, candidates[k][c]);
      // Pairs compare by `first`, and `then` only breaks ties. Strict less keeps the earlier place
      // when costs are equal, infinite ones included.
      if (costs[c] < costs[best]) best = c;
    }
    return best;
  };
  for (std::size_t k = 0; k < n; ++k) {
    chosen[k] = best_place(k);
    placed.insert(k, candidates[k][chosen[k]]);
  }
  // Each move lessens the collisions in all; this ends.
  const std::size_t passes = std::min<std::size_t>(100, kMoveBudget / std::max<std::size_t>(n, 1));
  for (std::size_t pass = 0; pass < passes; ++pass) {
    bool moved = false;
    for (std::size_t k = 0; k < n; ++k) {
      const int now = chosen[k];
      const int better = best_place(k);
      // `costs` still holds what best_place just computed for k. An earlier place that is merely
      // as good causes no move, so boxes do not shift without gain.
      if (better != now && costs[better] < costs[now]) {
        placed.remove(k, candidates[k][now]);
        chosen[k] = better;
        placed.insert(k, candidates[k][better]);
        moved = true;
      }
    }
    if (!moved) break;
  }
}

}  // namespace

std::array<QRectF, 8> label_places(const LabelNote& note, QSizeF size, const LabelText& text) {
  const double pad = text.pad;
  const QPointF at = note.marker_at;
  const double w = size.width(), h = size.height();
  const double g = note.radius + 2.0;
  // Puts the near corner of a diagonal place at distance g from the marker's centre: radius 4
  // gives g = 6 and d of about 4.24.
  const double d = g * 0.7071;
  // The first place puts the text's baseline start exactly on marker_at, since its top left plus
  // (pad, pad + ascent) is that point.
  return {
      QRectF(at.x() - pad, at.y() - text.ascent - pad, w, h),  // right, text level with the marker
      QRectF(at.x() - w / 2, at.y() - g - h, w, h),             // above
      QRectF(at.x() - w / 2, at.y() + g, w, h),                 // below
      QRectF(at.x() - g - w, at.y() - h / 2, w, h),             // left
      QRectF(at.x() + d, at.y() - d - h, w, h),                 // above right
      QRectF(at.x() + d, at.y() + d, w, h),                     // below right
      QRectF(at.x() - d - w, at.y() - d - h, w, h),             // above left
      QRectF(at.x() - d - w, at.y() + d, w, h),                 // below left
  };
}

void place_crowded_labels(std::vector<LabelNote>& notes, const std::function<QSizeF(std::size_t)>& size_of,
                          const LabelText& text) {
  const double pad = text.pad;
  const std::size_t n = notes.size();
  QRectF region;
  for (const LabelNote& note : notes) {
    const QRectF least = label_places(note, note.box.size(), text)[0];
    region = region.isNull() ? least : region.united(least);
  }
  BoxGrid shown(region, n);
  std::vector<std::uint32_t> hits;
  auto meets_shown = [&](const QRectF& box) {
    hits.clear();
    // With a limit of 0, the first hit ends the search.
    return !shown.collect(box, 0, hits, [&](std::uint32_t o) { return box.intersects(notes[o].box); });
  };
  for (std::size_t k = 0; k < n; ++k) {
    LabelNote& note = notes[k];
    note.shown = false;
    note.box = label_places(note, note.box.size(), text)[0];  // within the box it would take
    // The first place has the same top left corner for any size, so a least box that collides
    // settles the matter without asking size_of.
    if (meets_shown(note.box)) continue;
    const auto places = label_places(note, size_of(note.marker), text);
    note.box = places[0];
    if (meets_shown(note.box)) continue;
    note.shown = true;
    note.anchor = note.box.topLeft() + QPointF(pad, pad + text.ascent);
    note.places.assign(places.begin(), places.end());
    // Only boxes that are shown join the grid, so those left out block nothing; their anchor and
    // places stay as they came in.
    shown.insert(k, note.box);
  }
}

void place_labels(std::vector<LabelNote>& notes, const LabelObstacles& around, const LabelText& text) {
  const double pad = text.pad;
  const std::size_t n = notes.size();
  std::vector<std::array<QRectF, 8>> candidates(n);
  for (std::size_t k = 0; k < n; ++k) candidates[k] = label_places(notes[k], notes[k].box.size(), text);
  std::vector<int> chosen(n, 0);
  search_places(notes, candidates, around, chosen);
  // Each entry of `chosen` is now between 0 and 7. `shown` is left as it came in.
  for (std::size_t k = 0; k < n; ++k) {
    LabelNote& note = notes[k];
    note.box = candidates[k][chosen[k]];
    note.anchor = note.box.topLeft() + QPointF(pad, pad + text.ascent);
    note.places.assign(candidates[k].begin(), candidates[k].end());
  }
}

}  // namespace corvalen
