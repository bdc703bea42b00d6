/*
 * Turns a typed date into a text report of its day of year, week numbers and quarter. On
 * Calculate, run() parses the field, derives the facts as one plain struct and formats that
 * struct; text that is no date ends in a ValueError instead. The functions outside the form class
 * share no state, so each step can be used on its own.
 */
#include "date_week_day.h"

#include <QDate>
#include <fmt/format.h>
#include <vector>

#include "core/date_text.h"
#include "core/number_text.h"
#include "tool_module.h"

namespace corvalen::date_week {

namespace {

using namespace std::chrono;

unsigned iso_weekday_of(sys_days d) { return weekday{d}.iso_encoding(); }

// The Monday that starts ISO week 1 of ISO year y: the week holding 4 January.
sys_days iso_year_start(int y) {
  const sys_days jan4{year{y} / January / 4};
  // Steps back to Monday: 4 January 2025 is a Saturday (6), so five days are subtracted and the
  // ISO year starts on 30 December 2024.
  return jan4 - days{iso_weekday_of(jan4) - 1};
}

}  // namespace

DateFacts date_facts(year_month_day date) {
  const sys_days d{date};
  const int y = static_cast<int>(date.year());
  const sys_days jan1{date.year() / January / 1};

  DateFacts f{};
  f.date = date;
  f.iso_weekday = iso_weekday_of(d);
  f.leap_year = date.year().is_leap();
  f.days_in_year = f.leap_year ? 366 : 365;
  f.day_of_year = static_cast<int>((d - jan1).count()) + 1;

  f.iso_year = y;
  // A date can belong to the neighbouring ISO year, so both boundaries are tested before the week
  // is counted. 1 January 2023 is a Sunday, before that ISO year's start on 2 January, so it
  // counts from 3 January 2022: 363 / 7 + 1 gives week 52 of 2022.
  if (d >= iso_year_start(y + 1)) {
    f.iso_year = y + 1;
  } else if (d < iso_year_start(y)) {
    f.iso_year = y - 1;
  }
  f.iso_week = static_cast<int>((d - iso_year_start(f.iso_year)).count() / 7) + 1;

  const int jan1_from_sunday = static_cast<int>(weekday{jan1}.c_encoding());
  // Shifting by the weekday of 1 January (Sunday 0) makes the week change on Sundays. In 2000, a
  // leap year that began on a Saturday (6), 31 December gives (366 + 6 - 1) / 7 + 1 = 54.
  f.sunday_week = (f.day_of_year + jan1_from_sunday - 1) / 7 + 1;
  f.quarter = (static_cast<int>(static_cast<unsigned>(date.month())) - 1) / 3 + 1;
  return f;
}

std::optional<year_month_day> parse_date_text(std::string_view text) {
  std::size_t p = 0;
  const auto date = read_date(text, p);
  // read_date leaves p where it stopped, so text left over after a date makes the whole entry
  // invalid.
  if (!date || p != text.size()) return std::nullopt;
  return date;
}

std::string invalid_date_message(std::string_view raw, year_month_day today) {
  return "Invalid date format: '" + std::string(raw) + "'\nExpected: YYYY-MM-DD  (e.g. " + date_text(today) + ")";
}

std::string date_report(const DateFacts& f) {
  const std::string heavy = repeat("=", 50);
  const std::string light = "  " + repeat("-", 46);
  const int y = static_cast<int>(f.date.year());
  const unsigned m = static_cast<unsigned>(f.date.month());
  const std::vector<std::string> lines{
      heavy,
      "  DATE TO WEEK & DAY OF YEAR",
      heavy,
      "",
      "  Input date      : " + date_text(f.date),
      fmt::format("  Full date       : {}, {} {}, {}", WEEKDAY_NAMES[f.iso_weekday], MONTH_NAMES[m],
                  static_cast<unsigned>(f.date.day()), y),
      "",
      light,
      fmt::format("  Day of year     : {}  of {}", f.day_of_year, f.days_in_year),
      fmt::format("  Days remaining  : {}", f.days_in_year - f.day_of_year),
      fmt::format("  Day of week     : {} ({})", WEEKDAY_NAMES[f.iso_weekday], WEEKDAY_ABBREVIATIONS[f.iso_weekday]),
      "",
      light,
      "  Week Numbers",
      light,
      fmt::format("  ISO 8601 week   : {:>3}  (Mon-based, ISO year {})", f.iso_week, f.iso_year),
      fmt::format("  Sunday-based wk : {:>3}  (Sun = start of week)", f.sunday_week),
      "",
      light,
      "  Other",
      light,
      fmt::format("  Quarter         : Q{}  ({})", f.quarter, y),
      std::string("  Leap year       : ") + (f.leap_year ? "Yes \u2014 366 days" : "No  \u2014 365 days"),
      "",
      heavy,
  };
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

year_month_day local_today() {
  const QDate today = QDate::currentDate();
  return year{today.year()} / today.month() / today.day();
}

void DateWeekDayTool::build_ui() {
  add_separator("Input Date");
  add_input("date_str", "Date", date_text(local_today()), "YYYY-MM-DD");
  add_run_button("Calculate");
  add_output_area(18);
}

void DateWeekDayTool::run() {
  const std::string raw = get("date_str");
  const auto date = parse_date_text(raw);
  if (!date) throw ValueError(invalid_date_message(raw, local_today()));
  set_result(date_report(date_facts(*date)));
}

}  // namespace corvalen::date_week

using corvalen::date_week::DateWeekDayTool;
CORVALEN_TOOL_MODULE(DateWeekDayTool)
