// The survey track of an HSX file: the positions of each device (POS
// records) as polylines, thinned as they stream in, and the FIX events as
// numbered marks. Built during the reader's single pass; memory stays
// bounded whatever the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace corvalen::hsx {

struct TrackPoint {
  double x = 0.0;  // easting
  double y = 0.0;  // northing
};

struct DeviceTrack {
  std::int64_t device = 0;
  std::vector<TrackPoint> points;   // kept vertices, in file order
  std::vector<std::size_t> breaks;  // ascending indices of points that begin a new line after a gap
  std::uint64_t positions = 0;      // positions read for the device

  // The lines between gaps as [first, last) index ranges of points.
  std::vector<std::pair<std::size_t, std::size_t>> lines() const;
};

struct FixMark {
  TrackPoint at;
  std::string label;  // the event number as written
};

struct TrackExtent {
  double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;
};

struct Track {
  std::vector<DeviceTrack> devices;   // in order of their first position
  std::vector<FixMark> fixes;         // placed events, in file order
  std::optional<TrackExtent> extent;  // of every position and mark read
  double tolerance = 0.0;             // the thinning distance finally used
  std::uint64_t devices_left_out = 0;  // devices with positions beyond kMaxDevices (not drawn)
  std::uint64_t fixes_left_out = 0;    // events beyond kMaxFixes (not drawn)
  std::uint64_t fixes_unplaced = 0;    // events without coordinates and without a position near their time

  // No positions: FIX marks alone make no track.
  bool empty() const { return devices.empty(); }
};

// Collects the track from the records as the reader meets them.
class TrackBuilder {
 public:
  // A gap longer than this between two positions of a device breaks its line.
  static constexpr double kGapSeconds = 10.0;
  // A point closer than half a pixel to the previous kept point of its device
  // is dropped, a pixel being the larger side of the extent over this many:
  // finer than the full view in any window or exported picture.
  static constexpr double kFullViewPixels = 2048.0;
  static constexpr std::size_t kMaxVertices = 200'000;        // per device
  static constexpr std::size_t kMaxTotalVertices = 1'000'000;  // all devices together
  static constexpr std::size_t kMaxDevices = 16;
  static constexpr std::size_t kMaxFixes = 10'000;

  // A POS record: its device, time (seconds) and coordinates.
  void position(std::int64_t device, double time, double x, double y);
  // A FIX record: its device, its time when it has one, its label, and its
  // coordinates when it gives them; without them it is placed at its time
  // on the track of its device, or of the first device that gave positions
  // when its own gives none.
  void fix(std::int64_t device, std::optional<double> time, std::string label, std::optional<TrackPoint> at);
  // The track; the builder is spent.
  Track finish();

  // The thinning distance in data units now: half a pixel of the extent so
  // far (it only grows, so no point kept would have been dropped later),
  // coarser when the vertex limits forced it.
  double tolerance() const;

 private:
  struct Pending {
    double time;
    std::size_t slot;  // index in track_.fixes
  };
  struct Live {
    bool have_last = false;
    double last_time = 0.0;
    TrackPoint last;             // the last position read
    bool have_before = false;
    double before_time = 0.0;
    TrackPoint before;           // the one before it
    bool break_pending = false;  // the next kept vertex begins a new line
    std::vector<Pending> pending;  // events waiting for a later position
    double next_due = std::numeric_limits<double>::infinity();
  };

  std::optional<std::size_t> device_index(std::int64_t device, bool create);
  void grow_extent(const TrackPoint& p);
  void keep(std::size_t index, const TrackPoint& p, bool begins_line);
  void coarsen();
  void place_due(Live& live, double time, const TrackPoint& p);
  bool place_between(std::size_t slot, double time, bool have_a, double ta, const TrackPoint& a, double tb,
                     const TrackPoint& b);
  void place(std::size_t slot, const TrackPoint& p);

  Track track_;
  std::vector<Live> live_;  // beside track_.devices
  std::vector<bool> placed_;  // per entry of track_.fixes
  std::vector<Pending> unassigned_;  // events before any position
  std::size_t total_ = 0;
  double factor_ = 1.0;
};

}  // namespace corvalen::hsx
