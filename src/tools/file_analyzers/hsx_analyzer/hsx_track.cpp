#include "hsx_analyzer/hsx_track.h"

#include <algorithm>
#include <cmath>

namespace corvalen::hsx {
namespace {

bool same(const TrackPoint& a, const TrackPoint& b) { return a.x == b.x && a.y == b.y; }

// True when b lies at least tol from a (and is not the same point).
bool moves(const TrackPoint& a, const TrackPoint& b, double tol) {
  if (same(a, b)) return false;
  const double dx = b.x - a.x, dy = b.y - a.y;
  return !(dx * dx + dy * dy < tol * tol);
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> DeviceTrack::lines() const {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t from = 0;
  for (const std::size_t b : breaks) {
    if (b > from) out.emplace_back(from, b);
    from = b;
  }
  if (points.size() > from) out.emplace_back(from, points.size());
  return out;
}

double TrackBuilder::tolerance() const {
  if (!track_.extent) return 0.0;
  const TrackExtent& e = *track_.extent;
  const double span = std::max(e.max_x - e.min_x, e.max_y - e.min_y);
  return factor_ * span / (2.0 * kFullViewPixels);
}

void TrackBuilder::grow_extent(const TrackPoint& p) {
  if (!track_.extent) {
    track_.extent = TrackExtent{p.x, p.y, p.x, p.y};
    return;
  }
  TrackExtent& e = *track_.extent;
  e.min_x = std::min(e.min_x, p.x);
  e.max_x = std::max(e.max_x, p.x);
  e.min_y = std::min(e.min_y, p.y);
  e.max_y = std::max(e.max_y, p.y);
}

std::optional<std::size_t> TrackBuilder::device_index(std::int64_t device, bool create) {
  for (std::size_t i = 0; i < track_.devices.size(); ++i) {
    if (track_.devices[i].device == device) return i;
  }
  if (!create) return std::nullopt;
  if (track_.devices.size() >= kMaxDevices) return std::nullopt;
  track_.devices.push_back({device, {}, {}, 0});
  live_.emplace_back();
  return track_.devices.size() - 1;
}

void TrackBuilder::keep(std::size_t index, const TrackPoint& p, bool begins_line) {
  DeviceTrack& d = track_.devices[index];
  Live& live = live_[index];
  if ((begins_line || live.break_pending) && !d.points.empty()) d.breaks.push_back(d.points.size());
  live.break_pending = false;
  d.points.push_back(p);
  ++total_;
  while (d.points.size() > kMaxVertices || total_ > kMaxTotalVertices) coarsen();
}

// Thins every device again at twice the distance. A line's first point may
// go too when it lies within the distance of the previous kept point; the
// break then moves to the next kept point. Each round keeps fewer points
// until one per device is left, so the limits are always met.
void TrackBuilder::coarsen() {
  factor_ *= 2.0;
  const double tol = tolerance();
  total_ = 0;
  for (std::size_t k = 0; k < track_.devices.size(); ++k) {
    DeviceTrack& d = track_.devices[k];
    std::vector<TrackPoint> points;
    std::vector<std::size_t> breaks;
    std::size_t next_break = 0;
    bool break_pending = false;
    for (std::size_t i = 0; i < d.points.size(); ++i) {
      if (next_break < d.breaks.size() && d.breaks[next_break] == i) {
        break_pending = true;
        ++next_break;
      }
      const TrackPoint& p = d.points[i];
      if (!points.empty() && !(std::isfinite(tol) && moves(points.back(), p, tol))) continue;
      if (break_pending && !points.empty()) breaks.push_back(points.size());
      break_pending = false;
      points.push_back(p);
    }
    Live& live = live_[k];
    live.break_pending = live.break_pending || break_pending;
    points.shrink_to_fit();
    d.points = std::move(points);
    d.breaks = std::move(breaks);
    total_ += d.points.size();
  }
}

void TrackBuilder::place(std::size_t slot, const TrackPoint& p) {
  track_.fixes[slot].at = p;
  placed_[slot] = true;
  grow_extent(p);
}

// Places an event at time (at most tb) between position a (when there is
// one, at ta) and position b at tb: on the line between them when no gap
// lies between them, otherwise at the nearer of the two when it is within
// the gap time. False when neither is near enough.
bool TrackBuilder::place_between(std::size_t slot, double time, bool have_a, double ta, const TrackPoint& a,
                                 double tb, const TrackPoint& b) {
  const bool after_a = have_a && time >= ta;
  if (after_a && tb - ta <= kGapSeconds) {
    const double f = tb > ta ? (time - ta) / (tb - ta) : 1.0;
    place(slot, {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
  } else if (tb - time <= kGapSeconds && (!after_a || tb - time <= time - ta)) {
    place(slot, b);
  } else if (after_a && time - ta <= kGapSeconds) {
    place(slot, a);
  } else {
    return false;
  }
  return true;
}

// Places the device's waiting events whose time has come with the position
// p at time that has just arrived.
void TrackBuilder::place_due(Live& live, double time, const TrackPoint& p) {
  if (live.pending.empty() || time < live.next_due) return;
  std::vector<Pending> waiting;
  live.next_due = std::numeric_limits<double>::infinity();
  for (const Pending& e : live.pending) {
    if (e.time > time) {
      waiting.push_back(e);
      live.next_due = std::min(live.next_due, e.time);
    } else {
      place_between(e.slot, e.time, live.have_last, live.last_time, live.last, time, p);
    }
  }
  live.pending = std::move(waiting);
}

void TrackBuilder::position(std::int64_t device, double time, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(time)) return;
  const auto index = device_index(device, true);
  if (!index) {
    ++track_.devices_left_out;
    return;
  }
  const TrackPoint p{x, y};
  grow_extent(p);
  DeviceTrack& d = track_.devices[*index];
  Live& live = live_[*index];
  ++d.positions;
  if (!unassigned_.empty()) {
    for (const Pending& e : unassigned_) {
      live.pending.push_back(e);
      live.next_due = std::min(live.next_due, e.time);
    }
    unassigned_.clear();
  }
  place_due(live, time, p);

  const bool gap = live.have_last && std::abs(time - live.last_time) > kGapSeconds;
  // A line ends where it ended, not at its last kept vertex.
  if (gap && !same(d.points.back(), live.last)) keep(*index, live.last, false);
  if (d.points.empty()) {
    keep(*index, p, false);
  } else if (same(d.points.back(), p)) {
    live.break_pending = live.break_pending || gap;
  } else if (gap || moves(d.points.back(), p, tolerance())) {
    keep(*index, p, gap);
  }
  live.have_before = live.have_last;
  live.before_time = live.last_time;
  live.before = live.last;
  live.have_last = true;
  live.last_time = time;
  live.last = p;
}

void TrackBuilder::fix(std::int64_t device, std::optional<double> time, std::string label,
                       std::optional<TrackPoint> at) {
  if (at && !(std::isfinite(at->x) && std::isfinite(at->y))) at.reset();
  if (time && !std::isfinite(*time)) time.reset();
  if (track_.fixes.size() >= kMaxFixes) {
    ++track_.fixes_left_out;
    return;
  }
  const std::size_t slot = track_.fixes.size();
  track_.fixes.push_back({{}, std::move(label)});
  placed_.push_back(false);
  if (at) {
    place(slot, *at);
    return;
  }
  if (!time) return;
  // Events of a device without positions (often 99, the event logger)
  // belong to the first device that gave positions: the primary navigation.
  std::optional<std::size_t> owner = device_index(device, false);
  if (!owner && !track_.devices.empty()) owner = 0;
  if (!owner) {
    unassigned_.push_back({*time, slot});
    return;
  }
  Live& live = live_[*owner];
  // Logged a little after the positions around it: placed between them now.
  if (live.have_last && *time <= live.last_time) {
    place_between(slot, *time, live.have_before, live.before_time, live.before, live.last_time, live.last);
    return;
  }
  live.pending.push_back({*time, slot});
  live.next_due = std::min(live.next_due, *time);
}

Track TrackBuilder::finish() {
  for (std::size_t k = 0; k < track_.devices.size(); ++k) {
    Live& live = live_[k];
    // Events after the last position: placed there when it is near enough.
    for (const Pending& e : live.pending) {
      if (live.have_last && std::abs(e.time - live.last_time) <= kGapSeconds) place(e.slot, live.last);
    }
    live.pending.clear();
    const DeviceTrack& d = track_.devices[k];
    if (live.have_last && !d.points.empty() && !same(d.points.back(), live.last)) keep(k, live.last, false);
  }
  std::vector<FixMark> fixes;
  for (std::size_t i = 0; i < track_.fixes.size(); ++i) {
    if (placed_[i]) fixes.push_back(std::move(track_.fixes[i]));
    else ++track_.fixes_unplaced;
  }
  track_.fixes = std::move(fixes);
  track_.tolerance = tolerance();
  return std::move(track_);
}

}  // namespace corvalen::hsx
