// The HYSWEEP HSX reader: one pass over a plain-text HSX file that gathers
// the survey's summary (file facts, identification, devices with their
// lever arms and mounting angles, the geodesy block, survey parameters,
// counts of data records per tag, the data time span and the distinct
// sonar runtime settings) and the survey track. It never fails on content:
// records it cannot use are skipped, and a failure to open or read the file
// is recorded in `errors`. Memory stays bounded whatever the file holds: the
// limits below cap what hostile input could make it keep, and `errors` says
// what was left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/job.h"
#include "core/text.h"
#include "hsx_analyzer/hsx_track.h"

namespace corvalen::hsx {

// What the reader keeps at most. Real files stay far below these.
inline constexpr std::size_t kMaxDevices = 4096;         // device records; also devices with SNR settings
inline constexpr std::size_t kMaxOffsets = 4096;         // offset labels of all devices together
inline constexpr std::size_t kMaxTags = 4096;            // distinct data record tags counted
inline constexpr std::size_t kMaxTagLength = 64;         // bytes of a counted tag
inline constexpr std::size_t kMaxSnrSettings = 64;       // settings read from one SNR record
inline constexpr std::size_t kMaxSnrValuesPerSetting = 256;  // distinct values of one setting
inline constexpr std::size_t kMaxSnrValues = 16384;      // distinct values of all settings together
inline constexpr std::size_t kMaxSnrValueLength = 64;    // bytes of a setting value
inline constexpr std::size_t kMaxGeodesyEntries = 256;   // key = value pairs of the geodesy block
inline constexpr std::size_t kMaxText = 256;             // characters of a kept text (names, header fields)
inline constexpr std::size_t kMaxNamedLines = 10;        // overlong lines named one by one in `errors`
inline constexpr std::size_t kGridTokens = 15;           // tokens of a PRO, ELL or DTM record the grid is read from

// A device's lever arm from the vessel's reference point, as the OF2 (or
// OFF) record gives it: in the file's work units (HSP work_units: metres, US
// survey feet or international feet; UNIT_NAMES names them), starboard
// positive to starboard, forward positive forward, vertical positive down.
struct Offset {
  double Starboard = 0.0;
  double Forward = 0.0;
  double Vertical = 0.0;
};

// A device's mounting angles from the same record, in degrees as the file
// gives them: roll positive port up, pitch positive bow up, yaw with the
// sign the file gives it (the format's notes give it no rule).
struct Rotation {
  double Yaw = 0.0;
  double Roll = 0.0;
  double Pitch = 0.0;
};

struct Device {
  std::string name;
  std::string dev_caps;
  std::string dv2_caps;
  std::string type;  // the tag that created the record: DEV, DV2, OF2 or OFF
  // Offset label -> lever arm / mounting angles, in order of first appearance.
  std::vector<std::pair<std::string, Offset>> offsets;
  std::vector<std::pair<std::string, Rotation>> rotations;
  std::optional<bool> towfish;  // set by DV2 only
  std::optional<bool> enabled;  // set by DV2 only; absent counts as enabled

  const Offset* offset(std::string_view label) const;
  const Rotation* rotation(std::string_view label) const;
  bool is_enabled() const { return enabled.value_or(true); }
};

// Survey parameters of the HSP record: depths, offset limits and the sonar
// range in the work units (units: 0 metres, 1 US survey feet, 2
// international feet), angle limits in degrees.
struct SurveyParameters {
  double min_depth = 0.0;
  double max_depth = 0.0;
  double port_offset = 0.0;
  double stbd_offset = 0.0;
  double port_angle = 0.0;
  double stbd_angle = 0.0;
  double range = 0.0;
  std::int64_t units = 0;
  bool units_given = false;  // the record has the work-units field (older ones end before it)
};

// Distinct runtime settings of one sonar (SNR records of one device).
struct SnrEntry {
  std::int64_t sonar_id = 0;
  std::int64_t ns = 0;  // settings count of the device's first SNR record
  // fields[i]: every distinct text seen in settings position i. Positions
  // that never held a value may be missing from the end.
  std::vector<std::set<std::string, std::less<>>> fields;
  // The settings of the device's first and of its last SNR record, as
  // written (a value past kMaxSnrValueLength cut to that length): what a
  // day's files are compared on.
  std::vector<std::string> first;
  std::vector<std::string> last;
};

// A PRO, ELL or DTM record of a header.
struct GeodesyRecord {
  // Its tokens after the tag, each kept as a text is (cut to kMaxText
  // characters): the first kGridTokens, and more while joined() is not cut.
  std::vector<std::string> tokens;
  // Given by a joined file's later header, the first header having none:
  // compared across files, but not the grid the positions are in.
  bool later_header = false;

  // The record as written, for comparing files: its tokens joined by single
  // blanks, cut to kMaxText characters with an ellipsis when longer.
  std::string joined() const;
};

struct Summary {
  std::string filename;
  std::string filepath;
  std::uint64_t filesize = 0;
  std::optional<std::string> hsx_version;
  std::optional<std::string> ftp_version;
  std::optional<std::string> date;
  std::optional<std::string> start_time;
  std::optional<std::string> end_time;  // no record sets it
  std::optional<std::string> surveyor;
  std::optional<std::string> vessel;
  std::optional<std::string> project;
  std::optional<std::string> area;
  std::optional<double> sound_vel;
  std::optional<double> draft;  // INF draft correction: the number before the sound velocity
  std::map<std::int64_t, Device> devices;
  std::optional<SurveyParameters> hsp;
  std::map<std::string, std::string> geodesy;
  // The ELL, PRO and DTM records of the header by tag: the first header's
  // (the last of a repeated tag); a joined file's later header adds those
  // the first lacks.
  std::map<std::string, GeodesyRecord> geodesy_records;
  bool has_svp = false;
  std::int64_t svc_count = 0;
  std::vector<std::pair<std::string, std::uint64_t>> data_counts;  // order of first appearance
  std::map<std::int64_t, SnrEntry> snr_summary;
  std::uint64_t lines = 0;
  bool in_header = true;
  // Parse warnings: a failure to open or read the file, lines too long to
  // read, shapes of the file read in a way of their own (no EOH, joined
  // files, times across midnight or below 0, decimal commas), and what the
  // limits above left out.
  std::vector<std::string> errors;
  // Seconds past midnight of the first date, as the records span them: a
  // time that drops by more than half a day from the record before has
  // wrapped past midnight and counts a day on.
  std::optional<double> data_start;
  std::optional<double> data_end;
  bool hsx_records = false;  // a line with a tag of the format was read
  bool read_whole = false;   // the file was read to its end without a failure
  std::uint64_t unreadable_lines = 0;  // lines longer than LineReader::kMaxLine, not read
  Track track;  // positions and FIX events, for the survey-track picture
};

// What a reading hands on besides the summary: every position and event as
// read (the summary's track is thinned for drawing), each time on the
// summary's time line (seconds past midnight of the first date, days added
// after midnight wraps).
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // A new pass over the file begins (a file without EOH is read twice):
  // what the last pass handed on is void.
  virtual void restart() = 0;
  virtual void position(std::int64_t device, double time, double x, double y) = 0;
  // A FIX record: its label (the event number as written, else its count),
  // its time when it has one, its coordinates when it gives them.
  virtual void fix(std::int64_t device, std::optional<double> time, const std::string& label,
                   std::optional<TrackPoint> at) = 0;
};

// Reads the file. Throws std::filesystem::filesystem_error only when the
// file size cannot be obtained; every later failure lands in `errors`. With
// a job, progress is the bytes read, and a stop request ends the reading
// with Cancelled. A line longer than max_line bytes is not held: it counts
// as unreadable and `errors` names it.
Summary parse_hsx(const std::string& filepath, JobControl* job = nullptr,
                  std::size_t max_line = LineReader::kMaxLine);
// The same, handing every position and event to sink as well.
Summary parse_hsx(const std::string& filepath, JobControl* job, RecordSink& sink);

// A span of seconds as whole hours, whole minutes and the seconds with two
// decimals ("05.25"); seconds that would read 60.00 carry into the minutes
// and minutes that reach 60 into the hours.
struct HoursMinutesSeconds {
  std::int64_t hours = 0;
  std::int64_t minutes = 0;
  std::string seconds;
};
HoursMinutesSeconds split_hms(double secs);

// Seconds past midnight as hh:mm:ss.ss (hours not wrapped at 24); a time
// before midnight as "-" and the span to midnight (-60 gives -00:01:00.00).
std::string secs_to_hms(double secs);

// Capability codes as comma-separated labels ("code N" when none applies).
std::string decode_dev_caps(std::int64_t dc);
std::string decode_dv2_caps(std::int64_t dc);

// Projection code -> projection name (exact, case-sensitive codes).
extern const std::map<std::string, std::string, std::less<>> PROJ_CODES;
// HSP work-units code -> name (the unit of the offsets).
extern const std::map<std::int64_t, std::string> UNIT_NAMES;

// The label of an OF2 offset number ("Offset n" beyond the known ones).
std::string offset_label(std::int64_t number);
// The offset number of such a label; nullopt for any other text.
std::optional<std::int64_t> offset_number(std::string_view label);

}  // namespace corvalen::hsx
