// GPS time conversions: one instant as UTC, GPS system time (GPST), GPS
// week and seconds of week, and Unix time, with the leap-second table that
// links GPST to UTC.
//
// Instants are microsecond time points on the proleptic Gregorian calendar,
// years 1 to 9999. A GPST reading is held in the same type: its calendar
// fields are the GPS clock's reading.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base_tool.h"

namespace corvalen::gps_time {

using DateTime = std::chrono::sys_time<std::chrono::microseconds>;

inline constexpr DateTime GPS_EPOCH_UTC{std::chrono::sys_days{std::chrono::year{1980} / 1 / 6}};
inline constexpr DateTime UNIX_EPOCH_UTC{std::chrono::sys_days{std::chrono::year{1970} / 1 / 1}};
inline constexpr std::int64_t SECONDS_PER_WEEK = 604800;

// The range of instants: 0001-01-01 00:00:00 to 9999-12-31 23:59:59.999999.
inline constexpr DateTime MIN_DATETIME{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}};
inline constexpr DateTime MAX_DATETIME{std::chrono::sys_days{std::chrono::year{10000} / 1 / 1} -
                                       std::chrono::microseconds{1}};

// From 00:00:00 UTC of `from` on, GPST runs `offset` seconds ahead of UTC.
struct LeapSecond {
  std::chrono::sys_days from;
  int offset;
};

// Every leap second since the GPS epoch, in date order; the offset is 0 before the first.
inline constexpr std::array<LeapSecond, 18> LEAP_SECOND_TABLE{{
    {std::chrono::year{1981} / 7 / 1, 1},  {std::chrono::year{1982} / 7 / 1, 2},
    {std::chrono::year{1983} / 7 / 1, 3},  {std::chrono::year{1985} / 7 / 1, 4},
    {std::chrono::year{1988} / 1 / 1, 5},  {std::chrono::year{1990} / 1 / 1, 6},
    {std::chrono::year{1991} / 1 / 1, 7},  {std::chrono::year{1992} / 7 / 1, 8},
    {std::chrono::year{1993} / 7 / 1, 9},  {std::chrono::year{1994} / 7 / 1, 10},
    {std::chrono::year{1996} / 1 / 1, 11}, {std::chrono::year{1997} / 7 / 1, 12},
    {std::chrono::year{1999} / 1 / 1, 13}, {std::chrono::year{2006} / 1 / 1, 14},
    {std::chrono::year{2009} / 1 / 1, 15}, {std::chrono::year{2012} / 7 / 1, 16},
    {std::chrono::year{2015} / 7 / 1, 17}, {std::chrono::year{2017} / 1 / 1, 18},
}};

// The input types of the form: (label, value), in the order offered.
inline constexpr std::array<std::pair<const char*, const char*>, 4> INPUT_TYPES{{
    {"UTC", "utc"},
    {"GPST", "gpst"},
    {"GPS Week / SOW", "gps_week_sow"},
    {"Unix Time", "unix"},
}};

// One instant in every representation.
struct ConversionRecord {
  DateTime utc;             // UTC (see leap_second)
  DateTime gpst;            // utc + leap_secs seconds: the GPST reading
  std::int64_t gps_week;    // whole weeks since the GPS epoch
  double gps_sow;           // seconds of week, 0 <= value < 604800
  double unix;              // seconds since the Unix epoch, no leap seconds
  int leap_secs;            // GPST - UTC in seconds
  // The GPS reading falls inside an inserted leap second: UTC reads
  // 23:59:60 of the day before `utc`'s date, and `utc` holds that reading
  // carried into the next day (00:00:00.sss), as Unix time counts it.
  bool leap_second = false;
};

// GPST - UTC in whole seconds at a UTC instant: the offset of the last table
// entry at or before it.
int leap_seconds_at(DateTime utc);

// The conversions. Results outside the years 1 to 9999, and a Unix
// timestamp that is not a finite number, throw a ValueError.
ConversionRecord utc_to_all(DateTime utc);
ConversionRecord gpst_to_all(DateTime gpst);
ConversionRecord gps_week_sow_to_all(std::int64_t week, double sow);
ConversionRecord unix_to_all(double ts);

// A typed date and time: YYYY-M-D, white space, H:M:S, optionally "." and 1
// to 6 fraction digits (".5" is half a second). The whole text must match
// and form a valid date and time (second 60 refused). nullopt otherwise.
std::optional<DateTime> parse_datetime_text(std::string_view text);

// "YYYY-MM-DD HH:MM:SS.mmm", milliseconds truncated: the form's clock defaults.
std::string clock_text(DateTime t);

// The conversion report for the input type labelled input_label.
std::string gps_time_report(const ConversionRecord& record, std::string_view input_label);

// The form: a radio group picks the input type, whose panel shows above the
// Convert button; the report gives the instant in every representation.
class GPSTimeConverterTool : public BaseTool {
 public:
  static constexpr const char* NAME = "GPS Time Converter";
  static constexpr const char* CATEGORY = "Misc. Calculators";
  static constexpr const char* DESCRIPTION = "Convert between UTC, GPST, GPS Week/SOW, and Unix time.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";
  using BaseTool::BaseTool;

  void build_ui() override;
  void run() override;

  // Input panels by input-type value, in the order built.
  std::vector<std::pair<std::string, QWidget*>> _input_frames;
  QWidget* _bottom_frame = nullptr;

 private:
  QWidget* _make_input_frame(const std::string& key);
  void _add_frame_row(QWidget* panel, const std::string& key, std::string_view label,
                      std::string_view default_text = "0", std::string_view unit = {}, bool wide = false);
  void _add_frame_separator(QWidget* panel, std::string_view text = {});
  void _build_utc_frame(DateTime now);
  void _build_gpst_frame(DateTime now);
  void _build_gps_week_sow_frame();
  void _build_unix_frame();
  void _add_radio_group(const std::string& key, const std::vector<std::pair<std::string, std::string>>& options,
                        std::string_view default_value);
  void _on_input_type_change();
  DateTime _parse_datetime_str(const std::string& key, std::string_view label = {});
  void _show_result(const ConversionRecord& record, const std::string& input_type);
};

}  // namespace corvalen::gps_time
