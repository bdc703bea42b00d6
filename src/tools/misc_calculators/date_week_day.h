// One Gregorian date (years 1 to 9999) as day of year, weekday, ISO 8601
// week, Sunday-based week, quarter and leap year.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base_tool.h"

namespace corvalen::date_week {

// English names indexed by ISO weekday (Monday 1 to Sunday 7; index 0 unused).
inline constexpr std::array<const char*, 8> WEEKDAY_NAMES{"",         "Monday", "Tuesday", "Wednesday",
                                                         "Thursday", "Friday", "Saturday", "Sunday"};
inline constexpr std::array<const char*, 8> WEEKDAY_ABBREVIATIONS{"", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// English month names indexed by month (1 to 12; index 0 unused).
inline constexpr std::array<const char*, 13> MONTH_NAMES{"",     "January", "February",  "March",   "April",
                                                        "May",  "June",    "July",      "August",  "September",
                                                        "October", "November", "December"};

struct DateFacts {
  std::chrono::year_month_day date;
  unsigned iso_weekday;  // Monday 1 to Sunday 7
  int day_of_year;       // 1 on 1 January
  int days_in_year;      // 365 or 366
  bool leap_year;
  int iso_week;
  int iso_year;          // the ISO week-numbering year; differs from the year around New Year
  int sunday_week;       // week 1 holds 1 January; each Sunday starts the next (up to 54)
  int quarter;           // 1 to 4
};

// Everything the report shows about a valid date.
DateFacts date_facts(std::chrono::year_month_day date);

// A typed date: four-digit year, "-", month and day of one or two digits;
// the whole text must match and the date must exist.
std::optional<std::chrono::year_month_day> parse_date_text(std::string_view text);

// The message for a text that is no date; `today` is the example offered.
std::string invalid_date_message(std::string_view raw, std::chrono::year_month_day today);

std::string date_report(const DateFacts& facts);

// Today's date on the computer's local calendar.
std::chrono::year_month_day local_today();

class DateWeekDayTool : public BaseTool {
 public:
  static constexpr const char* NAME = "Date to Week & Day of Year";
  static constexpr const char* CATEGORY = "Misc. Calculators";
  static constexpr const char* DESCRIPTION = "Convert a calendar date to week number and day of year.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";
  using BaseTool::BaseTool;

  void build_ui() override;
  void run() override;
};

}  // namespace corvalen::date_week
