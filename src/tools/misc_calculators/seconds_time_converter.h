// Elapsed seconds to weekday and clock time and back, counted from Sunday
// 00:00 (one week) or from 00:00 of an unnamed day (one day).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base_tool.h"

namespace corvalen::seconds_time {

inline constexpr std::int64_t SECONDS_PER_MINUTE = 60;
inline constexpr std::int64_t SECONDS_PER_HOUR = 3600;
inline constexpr std::int64_t SECONDS_PER_DAY = 86400;
inline constexpr std::int64_t SECONDS_PER_WEEK = 604800;

inline constexpr std::array<const char*, 7> DAY_NAMES{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};

// "Since Sunday 00:00" or "Since 00:00".
std::string epoch_label(bool sunday);

// An elapsed-seconds entry split by its decimal digits, not by its binary
// value, so 12.6 keeps its .600.
struct ElapsedSeconds {
  std::int64_t whole = 0;
  // "." and the first three fraction digits (truncated), or empty when the
  // fraction is zero.
  std::string fraction;
  // The text is below zero, however little (-1e-400 reads as -0.0).
  bool negative = false;
};

// Splits a finite number text of the number-parsing rule whose value is
// below 10^15 (white space around, sign, underscores between digits, exponent).
ElapsedSeconds split_elapsed_seconds(std::string_view number_text);

// The two reports. seconds_to_time_report takes seconds below the mode's
// span; time_to_seconds_report a day 0-6 (ignored outside the Sunday mode),
// hours 0-23, minutes and seconds 0-59.
std::string seconds_to_time_report(const ElapsedSeconds& elapsed, bool sunday);
std::string time_to_seconds_report(int day, int hours, int minutes, int seconds, bool sunday);

class SecondsTimeTool : public BaseTool {
 public:
  static constexpr const char* NAME = "Seconds & Time Converter";
  static constexpr const char* CATEGORY = "Misc. Calculators";
  static constexpr const char* DESCRIPTION = "Convert elapsed seconds to day/time, or day/time to elapsed seconds.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";
  using BaseTool::BaseTool;

  void build_ui() override;
  void run() override;

  QWidget* _sec_frame = nullptr;
  QWidget* _time_frame = nullptr;
  QWidget* _bottom_frame = nullptr;

 private:
  void _add_radio_group(const std::string& key, const std::vector<std::pair<std::string, std::string>>& options,
                        std::string_view default_value);
  QWidget* _make_input_frame(std::string_view title);
  void _add_row(QWidget* panel, std::string_view label, QWidget* input, std::string_view unit = {});
  void _add_entry_row(QWidget* panel, const std::string& key, std::string_view label, std::string_view unit);
  void _on_direction_change();
  void _seconds_to_time(bool sunday);
  void _time_to_seconds(bool sunday);
};

}  // namespace corvalen::seconds_time
