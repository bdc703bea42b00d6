/*
 * Reads HSX files into track lines and FIX points and writes them to one GIS file, chosen by the
 * ending of the target name. For each file, a collector takes every position and event from
 * parse_hsx unthinned; read_track_set then derives the grid from the header, places events without
 * coordinates by time, and cuts each device's positions into parts at time gaps. One position
 * allowance is shared by all files of a run and lowered as they are read, so running out ends the
 * whole export. Nothing is written until every file has been read, and remarks on single files
 * gather in the notes that close the returned report.
 */
#include "hsx_analyzer/hsx_track_export.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "core/number_text.h"
#include "core/paths.h"
#include "core/value_error.h"

namespace corvalen::hsx {

// Work units are left unset unless the HSP record really held the field, because its default of 0
// would otherwise read as metres.
gis::HsxGeodesy geodesy_of(const Summary& s) {
  // The first header's records: a joined file's later header does not change the grid.
  auto grid_tokens = [&s](const char* tag) {
    const auto it = s.geodesy_records.find(tag);
    // A missing record and one from a later header both give an empty list, so the grid code sees
    // them alike.
    if (it == s.geodesy_records.end() || it->second.later_header) return std::vector<std::string>();
    const auto& tokens = it->second.tokens;
    // A record may keep more tokens than this for comparing files; the grid is read from the first
    // kGridTokens at most.
    return std::vector<std::string>(tokens.begin(), tokens.begin() + std::min(tokens.size(), kGridTokens));
  };
  gis::HsxGeodesy g;
  g.projection = grid_tokens("PRO");
  g.ellipsoid = grid_tokens("ELL");
  g.datum_shift = grid_tokens("DTM");
  g.ini = s.geodesy;
  // Older HSP records end before the work units: they give none.
  if (s.hsp && s.hsp->units_given) g.work_units = s.hsp->units;
  return g;
}

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last. For 1970-01-01 this gives y = 1969, era 4, yoe 369, doy 306 and doe 135080; 4
  // * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 first to round down; yoe
  // then stays within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of days_from_civil, on the same March-based year: mp is 0 for March and 11 for
// February, and the last step moves January and February into the next calendar year.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// Reads month/day/year without requiring leading zeros; nullopt for any other shape or for a day
// the calendar lacks.
std::optional<std::int64_t> days_of(const std::string& date) {
  std::int64_t parts[3];
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // The third part runs to the end of the text, so a further slash or trailing blank lands in it
    // and fails the digit test.
    const std::size_t end = i < 2 ? date.find('/', start) : date.size();
    if (end == std::string::npos) return std::nullopt;
    const std::string_view digits = std::string_view(date).substr(start, end - start);
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    // At most four digits get here, so the number is present and cannot overflow.
    parts[i] = *parse_whole(digits);
    start = end + 1;
  }
  const std::int64_t month = parts[0], day = parts[1], year = parts[2];
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  // Converting back exposes days past the month's end: 02/30/2023 comes back as 03/02/2023 and is
  // refused.
  if (y != year || m != month || d != day) return std::nullopt;  // 02/30 and the like
  return days;
}

struct Position {
  double t, x, y;
};

struct Fix {
  std::int64_t device;
  std::optional<double> t;
  std::string label;
  std::optional<TrackPoint> at;
};

// Every position and event of a reading, within the run's allowance.
class Collector : public RecordSink {
 public:
  static constexpr std::size_t kMaxFixes = 100'000;

  // Holds the caller's counter by reference, so the counter must outlive the collector and keeps
  // what this file used when the next file is read.
  explicit Collector(std::size_t& allowance) : allowance_(allowance) {}

  void restart() override {
    // Positions of the void pass are given back. Otherwise a file read twice would be charged
    // twice, and 30,000 positions would overrun an allowance of 50,000.
    allowance_ += kept_;
    kept_ = 0;
    devices.clear();
    fixes.clear();
    fixes_left_out = 0;
    last_ = 0;
  }

  void position(std::int64_t device, double time, double x, double y) override {
    // Thrown out through the parser in the middle of the reading; export_tracks turns it into a
    // message for the user.
    if (allowance_ == 0) throw TooManyPositions{};
    --allowance_;
    ++kept_;
    // Successive positions often share a device, so the last index is tried before searching. An
    // entry is created together with its first position, so no device here has an empty track.
    if (last_ >= devices.size() || devices[last_].first != device) {
      last_ = static_cast<std::size_t>(
          std::find_if(devices.begin(), devices.end(), [device](const auto& d) { return d.first == device; }) -
          devices.begin());
      if (last_ == devices.size()) devices.emplace_back(device, std::vector<Position>{});
    }
    devices[last_].second.push_back({time, x, y});
  }

  void fix(std::int64_t device, std::optional<double> time, const std::string& label,
           std::optional<TrackPoint> at) override {
    if (fixes.size() >= kMaxFixes) {
      ++fixes_left_out;
      return;
    }
    fixes.push_back({device, time, label, at});
  }

  std::vector<std::pair<std::int64_t, std::vector<Position>>> devices;  // in order of their first position
  std::vector<Fix> fixes;
  std::uint64_t fixes_left_out = 0;

 private:
  std::size_t& allowance_;
  std::size_t kept_ = 0;
  std::size_t last_ = 0;
};

// An event without coordinates on the track at its time: between the two
// positions around it when they are no further apart than a gap.
std::optional<gis::XY> place_at_time(const std::vector<Position>& track, double t) {
  // The search below needs ascending times. A track that jumps back, as in joined files, places no
  // event at all.
  if (track.empty() || !std::is_sorted(track.begin(), track.end(), [](const auto& a, const auto& b) { return a.t < b.t; })) {
    return std::nullopt;
  }
  const auto after = std::lower_bound(track.begin(), track.end(), t, [](const Position& p, double v) { return p.t < v; });
  // An exact hit needs no neighbour, so it also works at the first and last position. Past this
  // line the time lies strictly between two positions, or outside the track, where nothing is
  // extrapolated.
  if (after != track.end() && after->t == t) return gis::XY{after->x, after->y};
  if (after == track.begin() || after == track.end()) return std::nullopt;
  const Position& a = *(after - 1);
  const Position& b = *after;
  if (b.t - a.t > TrackBuilder::kGapSeconds) return std::nullopt;
  // The divisor is above zero, since a.t < t < b.t. With positions at 100 and 104 seconds, an
  // event at 101 gets f = 0.25.
  const double f = (t - a.t) / (b.t - a.t);
  return gis::XY{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
}

std::string counted(std::uint64_t n, const char* one, const char* many) {
  return commas(static_cast<std::int64_t>(n)) + " " + (n == 1 ? one : many);
}

}  // namespace

// The limit holds for all files of one export together, not for each file.
std::size_t max_export_positions(gis::TrackFormat format) {
  switch (format) {
    case gis::TrackFormat::GeoPackage: return 500'000;
    case gis::TrackFormat::Kml: return 200'000;
    case gis::TrackFormat::GeoJson: return 50'000;
  }
  return 0;
}

// Seconds may be negative or exceed a day; the date moves with them. Nullopt when the date is not
// valid or the seconds are not finite.
std::optional<std::string> iso_time(const std::string& date, double seconds) {
  const auto days = days_of(date);
  if (!days || !std::isfinite(seconds)) return std::nullopt;
  constexpr std::int64_t kDayMs = 86'400'000;
  // Rounding comes before the split, so a carry reaches every field: 86399.9996 becomes
  // 00:00:00.000 of the next day, never a seconds field of 60.
  const auto ms = static_cast<std::int64_t>(std::llround(seconds * 1000.0));
  // Rounds down for negative times too: -60 seconds is -60,000 ms, giving a shift of -1 and
  // 86,340,000 ms in the day, so 23:59:00.000 of the day before.
  const std::int64_t day_shift = ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
  const std::int64_t in_day = ms - day_shift * kDayMs;
  std::int64_t y;
  unsigned m, d;
  civil_from_days(*days + day_shift, y, m, d);
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}Z", y, m, d, in_day / 3'600'000,
                     in_day / 60'000 % 60, in_day / 1000 % 60, in_day % 1000);
}

// Lowers positions_left by the positions read and appends remarks to notes. Throws ValueError when
// the file was not read to its end or holds no HSX records; a missing CRS or date is merely noted.
gis::TrackSet read_track_set(const std::string& path, JobControl& job, std::size_t& positions_left,
                             std::vector<std::string>& notes) {
  Collector c(positions_left);
  const Summary s = parse_hsx(path, &job, c);
  const std::string file = base_name(path);
  if (!s.read_whole) {
    throw ValueError(file + ": " + (s.errors.empty() ? std::string("the file could not be read") : s.errors.front()));
  }
  if (!s.hsx_records) throw ValueError(file + ": no HSX records found: this does not look like an HSX file.");
  auto note = [&](const std::string& text) { notes.push_back(file + ": " + text); };

  gis::TrackSet set;
  set.file = file;
  const gis::HsxCrs crs = gis::crs_from_hsx(geodesy_of(s));
  set.proj = crs.proj;
  set.problem = crs.problem;
  set.wgs84_problem = crs.wgs84_problem;
  if (!crs.understood()) note("no CRS: " + crs.problem);
  for (const auto& a : crs.assumptions) note(a);

  const std::string date = s.date.value_or("");
  // Formatting midnight serves as the test of the date, so the times below follow the same rule.
  const bool dated = s.date && iso_time(date, 0.0);
  if (!dated) {
    note(s.date ? "the survey date " + date + " is not a date (mm/dd/yyyy): times as seconds past midnight only"
                : "no survey date (TND): times as seconds past midnight only");
  }
  auto when = [&](std::optional<double> t) { return t && dated ? iso_time(date, *t) : std::nullopt; };
  auto device_name = [&](std::int64_t number) {
    const auto it = s.devices.find(number);
    return it != s.devices.end() && !it->second.name.empty() ? it->second.name : "Device " + std::to_string(number);
  };

  // Events first: placing them needs the positions' times, which the lines do not keep.
  std::uint64_t unplaced = 0;
  for (const Fix& f : c.fixes) {
    std::optional<gis::XY> at;
    if (f.at) {
      at = gis::XY{f.at->x, f.at->y};
    } else if (f.t && !c.devices.empty()) {
      // On its device's track, or on the first device's when its own has none.
      const auto own = std::find_if(c.devices.begin(), c.devices.end(), [&](const auto& d) { return d.first == f.device; });
      at = place_at_time(own != c.devices.end() ? own->second : c.devices.front().second, *f.t);
    }
    // Left without a place: no coordinates, and either no time, no track, or no pair of positions
    // close enough around it.
    if (!at) {
      ++unplaced;
      continue;
    }
    set.points.push_back({f.label, file, f.device, when(f.t), f.t, *at});
  }
  if (unplaced > 0) {
    note(counted(unplaced, "FIX event has", "FIX events have") +
         " no coordinates and no position near its time: not written");
  }
  if (c.fixes_left_out > 0) {
    note("only the first " + commas(Collector::kMaxFixes) + " FIX events are written; " +
         counted(c.fixes_left_out, "further one", "further ones") + " left out");
  }
  std::uint64_t lone = 0;
  for (auto& [device, track] : c.devices) {
    gis::TrackLine line;
    line.name = device_name(device);
    line.file = file;
    line.device = device;
    // Counts all positions of the device, including those that end up alone between gaps.
    line.positions = static_cast<std::int64_t>(track.size());
    std::vector<gis::XY> part;
    auto close_part = [&] {
      // A line needs two points, so a single position is counted as lone instead. The clear below
      // makes the moved-from part usable again.
      if (part.size() >= 2) line.parts.push_back(std::move(part));
      else lone += part.size();
      part.clear();
    };
    double first = track.front().t, last = first;
    for (std::size_t i = 0; i < track.size(); ++i) {
      // A gap (or a jump back, as in joined files) ends a part: no straight line across it.
      if (i > 0 && std::abs(track[i].t - track[i - 1].t) > TrackBuilder::kGapSeconds) close_part();
      part.push_back({track[i].x, track[i].y});
      // The earliest and latest times are sought over the whole track, since times can jump back
      // and the ends need not hold them.
      first = std::min(first, track[i].t);
      last = std::max(last, track[i].t);
    }
    close_part();
    std::vector<Position>().swap(track);  // held once: as the line's points from here on
    // Every position of this device stood alone; they are already in the lone count.
    if (line.parts.empty()) continue;
    line.start_s = first;
    line.end_s = last;
    line.start_time = when(first);
    line.end_time = when(last);
    set.lines.push_back(std::move(line));
  }
  if (lone > 0) note(counted(lone, "position stands", "positions stand") + " alone between gaps: in no line");

  if (set.lines.empty() && set.points.empty()) note("no positions or FIX events");
  return set;
}

// Returns the report text. A file that read_track_set refuses ends the export, as its ValueError
// is not caught here.
std::string export_tracks(const std::vector<std::string>& paths, const std::string& target, JobControl& job) {
  const auto format = gis::track_format(target);
  if (!format) {
    throw ValueError("Name the track file with the ending of its format: .gpkg (GeoPackage), .kml (KML) or "
                     ".geojson (GeoJSON).");
  }
  std::vector<gis::TrackSet> sets;
  std::vector<std::string> notes;
  const std::size_t most = max_export_positions(*format);
  std::size_t allowance = most;
  try {
    for (const auto& path : paths) {
      JobControl part(job);
      part.add_total(file_size(path).value_or(0));
      sets.push_back(read_track_set(path, part, allowance, notes));
    }
  } catch (const TooManyPositions&) {
    std::string message = "The files hold more than " + commas(static_cast<std::int64_t>(most)) + " positions, the most a " +
                          gis::format_name(*format) + " export takes: export fewer files at a time";
    const std::size_t gpkg = max_export_positions(gis::TrackFormat::GeoPackage);
    if (*format != gis::TrackFormat::GeoPackage) {
      message += ", or as GeoPackage (up to " + commas(static_cast<std::int64_t>(gpkg)) + ")";
    }
    throw ValueError(message + ".");
  }
  job.check();
  // Taken now because the sets are moved into the writer.
  const std::size_t files = sets.size();
  const gis::TrackWritten w = gis::write_tracks(target, *format, std::move(sets));
  std::vector<std::string> lines;
  lines.push_back("Track written to " + target + " (" + gis::format_name(*format) + ")");
  lines.push_back("  Files:       " + commas(static_cast<std::int64_t>(files)));
  lines.push_back("  Lines:       " + commas(static_cast<std::int64_t>(w.lines)) + "  (one per file and device)");
  lines.push_back("  FIX points:  " + commas(static_cast<std::int64_t>(w.points)));
  lines.push_back("  Coordinates: " + (w.crs == "none" ? std::string("grid coordinates, no CRS") : w.crs));
  if (w.reprojected) lines.emplace_back("  The files lie in different grids: all are written in WGS 84.");
  if (!notes.empty()) {
    lines.emplace_back("Notes:");
    for (const auto& n : notes) lines.push_back("  " + n);
  }
  std::string text;
  for (const auto& l : lines) text += (text.empty() ? "" : "\n") + l;
  return text;
}

}  // namespace corvalen::hsx
