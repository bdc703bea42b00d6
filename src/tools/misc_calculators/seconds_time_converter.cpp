/*
 * Converts a number of elapsed seconds into a day and clock time, or the other way, counted from
 * Sunday 00:00 or from today 00:00. run() reads the direction and the zero point, then one of two
 * private steps validates the input and hands plain numbers to a report function. Seconds are read
 * twice: as a double for the limits, and as text for the printed digits, so binary rounding does
 * not disturb the fraction. The report functions do no range checks and rely on the tool to have
 * made them.
 */
#include "seconds_time_converter.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <stdexcept>
#include <vector>

#include "core/number_text.h"
#include "core/text.h"
#include "tool_module.h"

namespace corvalen::seconds_time {

namespace {

// Expects 0 to 86399; hours are not wrapped, so a larger value would print an hour above 23. 3661
// gives 01:01:01.
std::string clock(std::int64_t seconds_of_day) {
  return fmt::format("{:02d}:{:02d}:{:02d}", seconds_of_day / SECONDS_PER_HOUR,
                     seconds_of_day % SECONDS_PER_HOUR / SECONDS_PER_MINUTE, seconds_of_day % SECONDS_PER_MINUTE);
}

std::string plural(std::string_view unit, std::int64_t count) {
  return std::string(unit) + (count == 1 ? "" : "s");
}

const std::string HEAVY_RULE = repeat("=", 48);
const std::string LIGHT_RULE = "  " + repeat("-", 44);

}  // namespace

std::string epoch_label(bool sunday) { return sunday ? "Since Sunday 00:00" : "Since 00:00"; }

// Works on the decimal digits: it gathers them without the point, tracks where the point belongs,
// and cuts the fraction to three places without rounding. "1.2345e3" gives digits 12345 with the
// point after 1, moved by 3 to after 4: whole 1234, fraction ".500". Characters after the number
// are ignored, so the caller must already have accepted the text as a number.
ElapsedSeconds split_elapsed_seconds(std::string_view number_text) {
  ElapsedSeconds out;
  std::string text;
  for (char c : trim(number_text)) {
    // Underscores count as digit separators: "86_399" reads as 86399.
    if (c != '_') text.push_back(c);
  }
  std::size_t p = 0;
  bool minus = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) minus = text[p++] == '-';
  std::string digits;
  std::int64_t point = 0;  // position of the decimal point within digits
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') digits.push_back(text[p++]);
  point = static_cast<std::int64_t>(digits.size());
  if (p < text.size() && text[p] == '.') {
    ++p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') digits.push_back(text[p++]);
  }
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    bool exp_minus = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) exp_minus = text[p++] == '-';
    std::int64_t exponent = 0;
    // Beyond a billion places every digit lies far outside what is shown.
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
      exponent = std::min<std::int64_t>(exponent * 10 + (text[p++] - '0'), 1'000'000'000);
    }
    point += exp_minus ? -exponent : exponent;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return out;  // zero, whatever its sign
  // With leading zeros gone, point may turn negative: "0.05" starts as digits 005 with point 1 and
  // ends as 5 with point -1, meaning one zero between the decimal point and the digit.
  digits.erase(0, first);
  point -= static_cast<std::int64_t>(first);
  const auto n = static_cast<std::int64_t>(digits.size());

  // A positive point is now the number of digits before the decimal point, so at most 15 go into
  // whole, well within 64 bits.
  if (point > 15) throw std::out_of_range("elapsed seconds of 10^15 or more");
  out.negative = minus;
  // Positions outside the stored digits read as zero, which fills in both "5e3" (digits 5, point
  // 4, whole 5000) and the zero after the point in "0.05" (fraction ".050").
  const auto digit = [&](std::int64_t i) { return i >= 0 && i < n ? digits[static_cast<std::size_t>(i)] : '0'; };
  for (std::int64_t i = 0; i < point; ++i) out.whole = out.whole * 10 + (digit(i) - '0');
  // The fraction stays empty when no digit after the point is above zero, so "12.000" prints as
  // 12, while "12.0004" keeps ".000". The clamp holds the start of the search within the digits
  // when point is negative or beyond the last one.
  if (digits.find_first_not_of('0', static_cast<std::size_t>(std::clamp<std::int64_t>(point, 0, n))) !=
      std::string::npos) {
    out.fraction = {'.', digit(point), digit(point + 1), digit(point + 2)};
  }
  return out;
}

std::string seconds_to_time_report(const ElapsedSeconds& elapsed, bool sunday) {
  const std::int64_t w = elapsed.whole;
  // In Sunday mode the whole seconds must be below one week, or the day would index past the
  // names. 90061 gives day 1 and leaves 3661 s, printed as 01:01:01.
  const std::int64_t day = sunday ? w / SECONDS_PER_DAY : 0;
  const std::string time = clock(sunday ? w % SECONDS_PER_DAY : w) + elapsed.fraction;
  const std::string day_name = DAY_NAMES[static_cast<std::size_t>(day)];
  std::vector<std::string> lines{
      HEAVY_RULE,
      "  SECONDS  \u2192  DAY & TIME",
      HEAVY_RULE,
      "",
      "  Epoch           : " + epoch_label(sunday),
      std::string("  Valid range     : ") +
          (sunday ? "0 \u2013 604,799 s (Sun epoch)" : "0 \u2013 86,399 s (today epoch)"),
      "  Input seconds   : " + commas(w) + elapsed.fraction,
      "",
      LIGHT_RULE,
  };
  if (sunday) lines.push_back("  Day             : " + day_name);
  lines.insert(lines.end(), {
                                "  Time (24-hr)    : " + time,
                                LIGHT_RULE,
                                "",
                                "  = " + (sunday ? day_name + "  " : std::string()) + time,
                                "",
                                HEAVY_RULE,
                            });
  return join_lines(lines);
}

std::string time_to_seconds_report(int day, int hours, int minutes, int seconds, bool sunday) {
  // In today mode the day is dropped from the total, whatever the caller passed.
  if (!sunday) day = 0;
  const std::int64_t total =
      day * SECONDS_PER_DAY + hours * SECONDS_PER_HOUR + minutes * SECONDS_PER_MINUTE + seconds;
  // Seven characters fit the largest total the tool can ask for, 604,799, so the column stays
  // aligned.
  const auto amount = [](std::int64_t v) { return rjust(commas(v), 7) + "  s"; };
  const std::string label = epoch_label(sunday);
  // Reuses the epoch label without its first word, which therefore must stay "Since ": "Since
  // Sunday 00:00" becomes "sunday 00:00".
  std::string since = label.substr(std::string_view("Since ").size());
  for (char& c : since) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  std::vector<std::string> lines{
      HEAVY_RULE,
      "  DAY & TIME  \u2192  SECONDS",
      HEAVY_RULE,
      "",
      "  Epoch           : " + label,
      "  Time (24-hr)    : " + fmt::format("{:02d}:{:02d}:{:02d}", hours, minutes, seconds),
      "",
      LIGHT_RULE,
      "  Elapsed Seconds : " + commas(total) + "  s",
      LIGHT_RULE,
      "",
      "  = " + commas(total) + " seconds since " + since,
      "",
      "  Breakdown:",
  };
  if (sunday) {
    lines.push_back("    " + std::to_string(day) + " " + plural("day", day) + "  \u00d7  86400  =  " +
                    amount(day * SECONDS_PER_DAY));
  }
  lines.insert(lines.end(), {
                                "    " + rjust(std::to_string(hours), 2) + " " + plural("hr", hours) +
                                    "   \u00d7   3600  =  " + amount(hours * SECONDS_PER_HOUR),
                                "    " + rjust(std::to_string(minutes), 2) + " " + plural("min", minutes) +
                                    "  \u00d7     60  =  " + amount(minutes * SECONDS_PER_MINUTE),
                                "    " + rjust(std::to_string(seconds), 2) + " " + plural("sec", seconds) +
                                    "             =  " + amount(seconds),
                                "    " + rjust("Total", 22) + "  =  " + amount(total),
                                "",
                                HEAVY_RULE,
                            });
  return join_lines(lines);
}

// ---- The tool ----

void SecondsTimeTool::build_ui() {
  add_separator("Conversion Direction");
  _add_radio_group("direction",
                   {{"Seconds  \u2192  Day & Time", "s2t"}, {"Day & Time  \u2192  Seconds", "t2s"}}, "s2t");
  add_separator("Zero Time Is");
  _add_radio_group("epoch",
                   {{"Since Sunday 00:00  (0 \u2013 604,799 s)", "sunday"},
                    {"Since today 00:00   (0 \u2013  86,399 s)", "today"}},
                   "sunday");

  _sec_frame = _make_input_frame("Input \u2014 Seconds");
  _add_entry_row(_sec_frame, "seconds", "Elapsed Seconds", "s");

  _time_frame = _make_input_frame("Input \u2014 Day & Time");
  // The holder's text is one of DAY_NAMES, and _time_to_seconds looks it up there to get the day
  // number, so the order of the names sets the result.
  auto day = ValueHolder::text(DAY_NAMES[0]);
  QComboBox* days = make_dropdown(day, std::vector<std::string>(DAY_NAMES.begin(), DAY_NAMES.end()));
  _add_row(_time_frame, "Day (Sunday epoch)", days);
  register_var("day_of_week", day, days);
  _add_entry_row(_time_frame, "hours", "Hours", "(0 \u2013 23)");
  _add_entry_row(_time_frame, "minutes", "Minutes", "(0 \u2013 59)");
  _add_entry_row(_time_frame, "secs_in", "Seconds", "(0 \u2013 59)");

  _bottom_frame = add_action_panel("Convert");

  add_output_area(16);

  // The handler uses both panel pointers, so it is attached after they are set. Both panels start
  // hidden; the direct call shows the one for the default direction.
  vars().at("direction")->subscribe([this] { _on_direction_change(); });
  _on_direction_change();
}

void SecondsTimeTool::run() {
  const std::string direction = get("direction");
  // An epoch value other than "sunday" means today, and a direction other than "s2t" converts to
  // seconds.
  const bool sunday = get("epoch") == "sunday";
  if (direction == "s2t") {
    _seconds_to_time(sunday);
  } else {
    _time_to_seconds(sunday);
  }
}

void SecondsTimeTool::_add_radio_group(const std::string& key,
                                       const std::vector<std::pair<std::string, std::string>>& options,
                                       std::string_view default_value) {
  add_radio_group(key, options, default_value, ui::Pad::ltrb(32, 3, 0, 3));
}

QWidget* SecondsTimeTool::_make_input_frame(std::string_view title) {
  QWidget* panel = make_panel();
  ui::pack(panel, ui::hrule(), {20, 4, 4}, ui::Anchor::Stretch);
  ui::pack(panel, ui::label(title, {"Segoe UI", 9, FontSpec::Bold}, theme.color("accent", "#1a6fa8")),
           ui::Pad::ltrb(20, 0, 0, 0));
  ui::pack(panel, ui::hrule(), {20, 4, 4}, ui::Anchor::Stretch);
  // Both panels keep their slots just above the Convert panel; one shows at a time.
  place(panel, {0, 0, 0}, ui::Anchor::Stretch);
  ui::set_packed(panel, false);
  return panel;
}

void SecondsTimeTool::_add_row(QWidget* panel, std::string_view label, QWidget* input, std::string_view unit) {
  auto* strip = new QWidget;
  auto* row = ui::row(strip);
  row->addWidget(make_row_label(label, 24));
  row->addWidget(input);
  if (!unit.empty()) {
    row->addSpacing(6);
    auto* u = new QLabel(ui::qs(unit));
    u->setTextFormat(Qt::PlainText);
    ui::set_label_colors(u, theme.color("muted", "#888888"));
    row->addWidget(u);
  }
  row->addStretch(1);
  ui::pack(panel, strip, {20, 4, 4}, ui::Anchor::Stretch);
}

void SecondsTimeTool::_add_entry_row(QWidget* panel, const std::string& key, std::string_view label,
                                     std::string_view unit) {
  auto holder = ValueHolder::text("0");
  QLineEdit* entry = make_entry(holder, 18);
  _add_row(panel, label, entry, unit);
  register_var(key, holder, entry);
}

void SecondsTimeTool::_on_direction_change() {
  const bool seconds_in = get("direction") == "s2t";
  ui::set_packed(_sec_frame, seconds_in);
  ui::set_packed(_time_frame, !seconds_in);
}

void SecondsTimeTool::_seconds_to_time(bool sunday) {
  const double x = get_float("seconds");
  // NaN has to be caught first: it compares false with every limit below and would pass them.
  if (std::isnan(x)) throw ValueError("Elapsed seconds must be a number.");
  if (x < 0) throw ValueError("Elapsed seconds cannot be negative.");
  // Rounded ties-to-even, written in full ("inf" for an infinite entry).
  const std::string entered = "\nEntered: " + group_thousands(fixed(x, 0)) + " s";
  // The limit is a whole number that a double holds exactly, so an entry at or above it cannot
  // round to below it. The whole part split from the text is therefore below the limit too, which
  // keeps the day index valid; an infinite entry is refused here as well.
  if (sunday && x >= static_cast<double>(SECONDS_PER_WEEK)) {
    throw ValueError("Elapsed seconds must be less than 604,800 (one full week) in Sunday-epoch mode." + entered);
  }
  if (!sunday && x >= static_cast<double>(SECONDS_PER_DAY)) {
    throw ValueError("Elapsed seconds must be less than 86,400 (one full day) in today-epoch mode." + entered);
  }
  const ElapsedSeconds elapsed = split_elapsed_seconds(get("seconds"));
  // A tiny negative entry such as -1e-400 can become -0.0 as a double, which is not below zero;
  // the text still carries the minus sign.
  if (elapsed.negative) throw ValueError("Elapsed seconds cannot be negative.");
  set_result(seconds_to_time_report(elapsed, sunday));
}

void SecondsTimeTool::_time_to_seconds(bool sunday) {
  const long long h = get_int("hours");
  const long long m = get_int("minutes");
  const long long s = get_int("secs_in");
  // The range checks come before the casts to int, so the narrowing loses nothing. The first bad
  // field is the one reported.
  if (h < 0 || h > 23) throw ValueError("Hours must be between 0 and 23.");
  if (m < 0 || m > 59) throw ValueError("Minutes must be between 0 and 59.");
  if (s < 0 || s > 59) throw ValueError("Seconds must be between 0 and 59.");
  int day = 0;
  // The dropdown matters only with the Sunday epoch; otherwise its text is not read and the day
  // stays 0.
  if (sunday) {
    const std::string name = get("day_of_week");
    const auto it = std::find(DAY_NAMES.begin(), DAY_NAMES.end(), name);
    if (it == DAY_NAMES.end()) {
      throw ValueError("Day must be one of Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday.");
    }
    day = static_cast<int>(it - DAY_NAMES.begin());
  }
  set_result(time_to_seconds_report(day, static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), sunday));
}

}  // namespace corvalen::seconds_time

using corvalen::seconds_time::SecondsTimeTool;
CORVALEN_TOOL_MODULE(SecondsTimeTool)
