/*
 * Converts an instant given as UTC, GPST, GPS week and seconds, or Unix time into the other forms
 * and prints a report. UTC and Unix inputs look up the leap-second offset by UTC instant, while
 * GPST and week inputs search the table by GPS reading; both paths end in make_record, which
 * derives the remaining fields from whole microseconds. On the form, the chosen input type selects
 * the visible panel and the branch in run(), so the keys of the panels, INPUT_TYPES and run() must
 * agree.
 */
#include "gps_time_converter.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <charconv>
#include <cmath>
#include <limits>
#include <fmt/format.h>
#include <vector>

#include "core/checks.h"
#include "core/date_text.h"
#include "core/number_text.h"
#include "tool_module.h"

namespace corvalen::gps_time {

namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::microseconds;
using std::chrono::seconds;

constexpr std::int64_t US_PER_SECOND = 1'000'000;
constexpr std::int64_t US_PER_WEEK = SECONDS_PER_WEEK * US_PER_SECOND;
constexpr const char* OUT_OF_RANGE = "Date value out of range: the result falls outside the years 1 to 9999.";

DateTime checked(DateTime t) {
  if (t < MIN_DATETIME || t > MAX_DATETIME) throw ValueError(OUT_OF_RANGE);
  return t;
}

// Integer division in C++ truncates toward zero, so an inexact quotient of operands with different
// signs is lowered by one: floor_div(-1, 7) is -1, not 0. That keeps instants before the GPS epoch
// in a negative week.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A count of microseconds in seconds: the double nearest to the exact
// decimal value (read back from its text, so no rounding happens twice).
double seconds_of(std::int64_t us) {
  // The sign is written separately because the whole-second part can be zero: -500000 must become
  // "-0.500000".
  const auto magnitude = static_cast<std::uint64_t>(us < 0 ? -us : us);
  const std::string text = fmt::format("{}{}.{:06d}", us < 0 ? "-" : "", magnitude / US_PER_SECOND,
                                       magnitude % US_PER_SECOND);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Seconds (finite, within ±1e12) to the nearest microsecond, ties to even.
std::int64_t microseconds_of(double s) {
  // Only the fraction goes through floating-point scaling; the whole seconds are multiplied as
  // integers. Both parts keep the sign of s, so -1.25 gives -1000000 - 250000 = -1250000.
  const double whole = std::trunc(s);
  return static_cast<std::int64_t>(whole) * US_PER_SECOND +
         static_cast<std::int64_t>(std::nearbyint((s - whole) * 1e6));
}

ConversionRecord make_record(DateTime utc, int leap_secs, bool leap_second) {
  ConversionRecord r{};
  r.utc = utc;
  r.gpst = checked(utc + seconds{leap_secs});
  // Elapsed time on the GPS scale, which counts leap seconds, unlike the plain UTC difference.
  // 2017-01-01 00:00:00 UTC with offset 18 lies 13510 days and 18 s after the epoch: week 1930,
  // second 18.
  const std::int64_t e = (utc - GPS_EPOCH_UTC).count() + leap_secs * US_PER_SECOND;
  // Rounding the week down leaves a remainder from 0 to just under a week, also before the epoch:
  // one second earlier is week -1, second 604799.
  r.gps_week = floor_div(e, US_PER_WEEK);
  r.gps_sow = seconds_of(e - r.gps_week * US_PER_WEEK);
  r.unix = seconds_of((utc - UNIX_EPOCH_UTC).count());
  r.leap_secs = leap_secs;
  r.leap_second = leap_second;
  return r;
}

// A reading on the GPS scale. The offset is that of the last entry whose
// instant, read on the GPS clock (from + offset), is at or before the
// reading; so the GPS reading of the result is the input, also next to a
// leap second. Readings between the old and the new offset fall inside the
// inserted second itself.
ConversionRecord gps_scale_to_all(DateTime g) {
  checked(g);
  int n = 0;
  const LeapSecond* next = nullptr;
  for (const auto& entry : LEAP_SECOND_TABLE) {
    // Compares on the GPS clock, with the entry's new offset: the 2017 entry starts at 00:00:18
    // GPST. The first later entry ends the search and is kept to detect a leap second, so the
    // table must stay in date order.
    if (DateTime{entry.from} + seconds{entry.offset} > g) {
      next = &entry;
      break;
    }
    n = entry.offset;
  }
  const DateTime utc = checked(g - seconds{n});
  // For a reading of 2017-01-01 00:00:17 the old offset 17 still applies, which puts utc at
  // 00:00:00, already at the next entry's start: the reading is inside the leap second. At
  // 00:00:18 the new offset applies and utc is 00:00:00 again, without the flag.
  return make_record(utc, n, next != nullptr && utc >= DateTime{next->from});
}

// "YYYY-MM-DD<sep>HH:MM:SS.mmm", milliseconds truncated. Inside a leap
// second, the time reads 23:59:60.mmm of the day before.
std::string stamp_text(DateTime t, std::string_view sep, bool leap_second = false) {
  // Rounding down, not toward zero, keeps the time of day non-negative before 1970: one
  // microsecond before the Unix epoch is 23:59:59.999999 on 1969-12-31.
  auto day = floor<days>(t);
  const std::chrono::hh_mm_ss tod{t - day};
  int h = static_cast<int>(tod.hours().count());
  int m = static_cast<int>(tod.minutes().count());
  int s = static_cast<int>(tod.seconds().count());
  // Here t holds 00:00:00.sss of the following day; only the fraction of its time is kept, so
  // 2017-01-01 00:00:00.250 prints as 2016-12-31 23:59:60.250.
  if (leap_second) {
    day -= days{1};
    h = 23;
    m = 59;
    s = 60;
  }
  return fmt::format("{}{}{:02d}:{:02d}:{:02d}.{:03d}", date_text(std::chrono::year_month_day{day}), sep, h, m, s,
                     tod.subseconds().count() / 1000);
}

// Indexed by day of the GPS week, which starts on Sunday because the epoch, 6 January 1980, was
// one.
constexpr std::array<const char*, 7> WEEKDAY_ABBREVIATIONS{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

int leap_seconds_at(DateTime utc) {
  int n = 0;
  for (const auto& entry : LEAP_SECOND_TABLE) {
    // An instant equal to an entry's start already takes its offset: 2016-12-31 23:59:59 gives 17,
    // one second later gives 18.
    if (DateTime{entry.from} > utc) break;
    n = entry.offset;
  }
  return n;
}

ConversionRecord utc_to_all(DateTime utc) { return make_record(checked(utc), leap_seconds_at(utc), false); }

ConversionRecord gpst_to_all(DateTime gpst) { return gps_scale_to_all(gpst); }

ConversionRecord gps_week_sow_to_all(std::int64_t week, double sow) {
  require_finite(sow, "Seconds of Week");
  // Coarse limits, about a week wider than the range on each side, applied before the
  // multiplications so they cannot overflow 64 bits. 1e12 seconds is 1e18 microseconds, below the
  // maximum of about 9.2e18. The exact range check follows in gps_scale_to_all.
  constexpr std::int64_t last_week = (MAX_DATETIME - GPS_EPOCH_UTC).count() / US_PER_WEEK + 1;
  constexpr std::int64_t first_week = (MIN_DATETIME - GPS_EPOCH_UTC).count() / US_PER_WEEK - 1;
  if (week > last_week || week < first_week || std::fabs(sow) > 1e12) throw ValueError(OUT_OF_RANGE);
  return gps_scale_to_all(GPS_EPOCH_UTC + microseconds{week * US_PER_WEEK + microseconds_of(sow)});
}

ConversionRecord unix_to_all(double ts) {
  require_finite(ts, "Unix timestamp");
  // One second of slack at each end lets values near the edge through to the exact check in
  // utc_to_all; anything further out is refused before the cast to an integer, which would be
  // undefined for a huge double.
  constexpr double first = static_cast<double>((MIN_DATETIME - UNIX_EPOCH_UTC).count() / US_PER_SECOND) - 1;
  constexpr double last = static_cast<double>((MAX_DATETIME - UNIX_EPOCH_UTC).count() / US_PER_SECOND) + 1;
  if (ts < first || ts > last) throw ValueError(OUT_OF_RANGE);
  return utc_to_all(UNIX_EPOCH_UTC + microseconds{microseconds_of(ts)});
}

std::optional<DateTime> parse_datetime_text(std::string_view text) {
  std::size_t p = 0;
  const auto expect = [&](char c) { return read_char(text, p, c); };
  const auto date = read_date(text, p);
  if (!date || skip_spaces(text, p) == 0) return std::nullopt;
  const auto h = read_digits(text, p, 1, 2);
  if (!h || !expect(':')) return std::nullopt;
  const auto m = read_digits(text, p, 1, 2);
  if (!m || !expect(':')) return std::nullopt;
  const auto s = read_digits(text, p, 1, 2);
  if (!s) return std::nullopt;
  int us = 0;
  if (expect('.')) {
    const std::size_t start = p;
    const auto fraction = read_digits(text, p, 1, 6);
    if (!fraction) return std::nullopt;
    us = *fraction;
    // Scales the digits to microseconds by the number typed: ".5" reads 5 after one digit and is
    // multiplied by ten five times, giving 500000; ".05" reads 5 after two and gives 50000.
    for (std::size_t k = p - start; k < 6; ++k) us *= 10;
  }
  // These limits must hold before the sum below, which would otherwise carry hour 24 into the next
  // day.
  if (p != text.size() || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
  return DateTime{std::chrono::sys_days{*date}} + std::chrono::hours{*h} + std::chrono::minutes{*m} +
         seconds{*s} + microseconds{us};
}

std::string clock_text(DateTime t) { return stamp_text(t, " "); }

std::string gps_time_report(const ConversionRecord& r, std::string_view input_label) {
  const std::string rule_a = repeat("=", 54);
  const std::string rule_b = "  " + repeat("-", 50);
  const std::string n = std::to_string(r.leap_secs);

  // Day and time of day follow the seconds of week as printed (to the
  // millisecond), so a fraction that rounds up carries into the minute; the
  // very end of the week reads 24:00:00.000 of Saturday.
  std::string sow_text = fixed(r.gps_sow, 3);
  std::string ms_text = sow_text;
  ms_text.erase(ms_text.find('.'), 1);
  // Removing the point turns seconds with three decimals into milliseconds: "86461.500" becomes
  // 86461500, which is day 1 and 61500 ms, shown as 00:01:01.500 on Monday.
  const std::int64_t sow_ms = std::stoll(ms_text);
  constexpr std::int64_t MS_PER_DAY = 86'400'000;
  // A value such as 604799.9996 prints as 604800.000, and 604800000 / 86400000 would index day 7,
  // past the weekday table. Holding the day at 6 leaves a full 86400000 ms.
  const std::int64_t day = std::min<std::int64_t>(sow_ms / MS_PER_DAY, 6);
  const std::int64_t tod = sow_ms - day * MS_PER_DAY;
  const std::string time_of_day = fmt::format("{:02d}:{:02d}:{:02d}.{:03d}", tod / 3'600'000, tod / 60'000 % 60,
                                              tod / 1000 % 60, tod % 1000);

  const std::vector<std::string> lines{
      rule_a,
      "  GPS TIME CONVERSION RESULTS",
      rule_a,
      "  Input type      : " + std::string(input_label),
      "  Leap seconds    : " + n + "  (GPST = UTC + " + n + "s)",
      "",
      rule_b,
      "  UTC",
      rule_b,
      "  " + stamp_text(r.utc, "  ", r.leap_second) + "  UTC",
      "",
      rule_b,
      "  GPST  (GPS System Time)",
      rule_b,
      "  " + stamp_text(r.gpst, "  ") + "  GPST",
      "",
      rule_b,
      "  GPS Week / Seconds of Week",
      rule_b,
      "  Week            : " + std::to_string(r.gps_week),
      "  Seconds of Week : " + group_thousands(sow_text) + "  s",
      "  Day of week     : " + std::to_string(day) + "  (" + WEEKDAY_ABBREVIATIONS[day] + ")",
      "  Time of day     : " + time_of_day,
      "",
      rule_b,
      "  Unix Time",
      rule_b,
      "  " + fixed_commas(r.unix, 3) + "  s",
      "  " + std::to_string(static_cast<std::int64_t>(std::trunc(r.unix))) + "  s  (integer)",
      "",
      rule_b,
      "  Notes",
      rule_b,
      "  GPS Epoch : 1980-01-06 00:00:00 UTC",
      "  Unix Epoch: 1970-01-01 00:00:00 UTC",
      "  Leap second table current to 2017-01-01 (" + n + "s).",
      "  Update LEAP_SECOND_TABLE if new seconds are announced.",
      "",
      rule_a,
  };
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

// ---- The tool ----

void GPSTimeConverterTool::build_ui() {
  add_separator("Input Type");
  std::vector<std::pair<std::string, std::string>> options;
  for (const auto& [label, value] : INPUT_TYPES) options.emplace_back(label, value);
  _add_radio_group("input_type", options, "utc");

  // One clock reading for both defaults, taken now and never refreshed.
  const DateTime now = floor<microseconds>(std::chrono::system_clock::now());
  _build_utc_frame(now);
  _build_gpst_frame(now);
  _build_gps_week_sow_frame();
  _build_unix_frame();

  _bottom_frame = add_action_panel("Convert");

  add_output_area(20);

  // Subscribed once the panels exist, as the handler walks through them. The panels start hidden,
  // so the direct call is needed to show the one for the default type.
  vars().at("input_type")->subscribe([this] { _on_input_type_change(); });
  _on_input_type_change();
}

void GPSTimeConverterTool::run() {
  const std::string type = get("input_type");
  ConversionRecord record;
  if (type == "utc") {
    record = utc_to_all(_parse_datetime_str("utc_str", "UTC"));
  } else if (type == "gpst") {
    record = gpst_to_all(_parse_datetime_str("gpst_str", "GPST"));
  } else if (type == "gps_week_sow") {
    const long long week = get_int("gps_week");
    const double sow = get_float("gps_sow");
    if (week < 0) throw ValueError("GPS Week cannot be negative.");
    // A whole number beyond 64 bits reads as the largest one.
    if (week == std::numeric_limits<long long>::max()) throw ValueError("GPS Week is too large.");
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. Fractions such as 604799.5 are allowed.
    if (!(sow >= 0 && sow < static_cast<double>(SECONDS_PER_WEEK))) {
      throw ValueError("Seconds of Week must be between 0 and 604799.");
    }
    record = gps_week_sow_to_all(week, sow);
  } else if (type == "unix") {
    const double ts = get_float("unix_ts");
    // NaN is not less than the limit and passes here; the finite check in unix_to_all refuses it.
    if (ts < 315964800.0) {
      throw ValueError("Unix timestamp is before the GPS epoch (1980-01-06).\nEnter a value \u2265 315964800.");
    }
    record = unix_to_all(ts);
  } else {
    throw ValueError("Unknown input type: '" + type + "'.");
  }
  _show_result(record, type);
}

QWidget* GPSTimeConverterTool::_make_input_frame(const std::string& key) {
  QWidget* panel = make_panel();
  // The key must equal the radio value from INPUT_TYPES, since _on_input_type_change finds the
  // panel by comparing the two.
  _input_frames.emplace_back(key, panel);
  // Every panel keeps its slot in the stack, hidden until chosen; the
  // Convert panel comes after all of them.
  place(panel, {0, 0, 0}, ui::Anchor::Stretch);
  ui::set_packed(panel, false);
  return panel;
}

void GPSTimeConverterTool::_add_frame_row(QWidget* panel, const std::string& key, std::string_view label,
                                          std::string_view default_text, std::string_view unit, bool wide) {
  auto* strip = new QWidget;
  auto* row = ui::row(strip);
  // The entry and register_var share this holder, which ties the typed text to the key that run()
  // reads.
  auto holder = ValueHolder::text(std::string(default_text));
  row->addWidget(make_row_label(label, 24));
  QLineEdit* entry = make_entry(holder, wide ? 22 : 16);
  row->addWidget(entry);
  row->addSpacing(6);
  if (!unit.empty()) {
    auto* u = new QLabel(ui::qs(unit));
    u->setTextFormat(Qt::PlainText);
    ui::set_label_colors(u, theme.color("muted", "#888888"));
    row->addWidget(u);
  }
  row->addStretch(1);
  ui::pack(panel, strip, {20, 3, 3}, ui::Anchor::Stretch);
  register_var(key, holder, entry);
}

void GPSTimeConverterTool::_add_frame_separator(QWidget* panel, std::string_view text) {
  if (!text.empty()) {
    auto* caption = ui::label(text, {"Segoe UI", 9, FontSpec::Bold}, theme.color("accent", "#1a6fa8"));
    ui::pack(panel, caption, ui::Pad::ltrb(20, 10, 0, 0));
  }
  ui::pack(panel, ui::hrule(), {20, 4, 4}, ui::Anchor::Stretch);
}

void GPSTimeConverterTool::_build_utc_frame(DateTime now) {
  QWidget* f = _make_input_frame("utc");
  _add_frame_separator(f, "Input \u2014 UTC");
  _add_frame_row(f, "utc_str", "UTC Date / Time", clock_text(now), "YYYY-MM-DD HH:MM:SS.sss", true);
}

void GPSTimeConverterTool::_build_gpst_frame(DateTime now) {
  QWidget* f = _make_input_frame("gpst");
  _add_frame_separator(f, "Input \u2014 GPST");
  // GPST runs 18 s ahead of UTC since 2017, the only offset a clock reading of today needs.
  _add_frame_row(f, "gpst_str", "GPST Date / Time", clock_text(now + seconds{18}), "YYYY-MM-DD HH:MM:SS.sss", true);
}

void GPSTimeConverterTool::_build_gps_week_sow_frame() {
  QWidget* f = _make_input_frame("gps_week_sow");
  _add_frame_separator(f, "Input \u2014 GPS Week / SOW");
  _add_frame_row(f, "gps_week", "GPS Week", "0", "(0 = 1980-01-06)");
  _add_frame_row(f, "gps_sow", "Seconds of Week", "0", "0 \u2013 604799");
}

void GPSTimeConverterTool::_build_unix_frame() {
  QWidget* f = _make_input_frame("unix");
  _add_frame_separator(f, "Input \u2014 Unix Time");
  _add_frame_row(f, "unix_ts", "Unix Timestamp", "0", "s since 1970-01-01 00:00:00 UTC");
}

void GPSTimeConverterTool::_add_radio_group(const std::string& key,
                                            const std::vector<std::pair<std::string, std::string>>& options,
                                            std::string_view default_value) {
  add_radio_group(key, options, default_value, ui::Pad::ltrb(32, 3, 0, 3));
}

void GPSTimeConverterTool::_on_input_type_change() {
  const std::string current = get("input_type");
  // Hiding everything first means two panels are not shown together, even for a moment; a value
  // that matches no key leaves none visible.
  for (const auto& [key, panel] : _input_frames) ui::set_packed(panel, false);
  for (const auto& [key, panel] : _input_frames) {
    if (key == current) ui::set_packed(panel, true);
  }
}

DateTime GPSTimeConverterTool::_parse_datetime_str(const std::string& key, std::string_view label) {
  const std::string raw = get(key);
  const auto parsed = parse_datetime_text(raw);
  if (!parsed) {
    throw ValueError("Invalid " + std::string(label) + " format: '" + raw +
                     "'\nExpected: YYYY-MM-DD HH:MM:SS.sss  (e.g. 2025-05-08 12:00:00.000)");
  }
  // Tested on the typed reading, GPST included.
  if (*parsed < GPS_EPOCH_UTC) {
    throw ValueError(std::string(label) + " date must be on or after the GPS epoch: 1980-01-06.");
  }
  return *parsed;
}

void GPSTimeConverterTool::_show_result(const ConversionRecord& record, const std::string& input_type) {
  std::string label = input_type;
  for (const auto& [l, value] : INPUT_TYPES) {
    if (input_type == value) label = l;
  }
  set_result(gps_time_report(record, label));
}

}  // namespace corvalen::gps_time

using corvalen::gps_time::GPSTimeConverterTool;
CORVALEN_TOOL_MODULE(GPSTimeConverterTool)
