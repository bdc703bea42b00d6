/*
 * Turns the header summary of an HSX file into a flat list of keyed settings, then compares the
 * lists of a day's files and writes the report section as text lines. file_facts runs per file and
 * gives each value a comparison string next to its display text. compare_files sorts the readable
 * files by start, collects the settings by key, takes a reference value for each and reports
 * departures from it, then walks the same order again for gaps and overlaps. Its working tables
 * hold pointers and string views into the FileFacts passed in, so these must stay unchanged during
 * the call; the result owns its strings.
 */
#include "hsx_analyzer/hsx_consistency.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <map>
#include <numeric>
#include <unordered_map>

#include "core/number_text.h"
#include "core/text.h"

namespace corvalen::hsx {
namespace {

constexpr const char* kDash = "\u2014";
constexpr const char* kNone = "(none)";
constexpr std::size_t kRuleLength = 60;

// The groups in the order the "identical" line names them.
const char* const kGroups[] = {"devices", "offsets",  "offset units", "survey limits",
                               "geodesy", "vessel",   "sonar settings"};

// Appends settings to a list owned by the caller. The first letter of the comparison string keeps
// the kinds apart: the text 5 becomes t5 and the number 5 becomes n5, and neither can equal the
// bare dash that canonical gives for a missing setting.
class ItemList {
 public:
  explicit ItemList(std::vector<HeaderItem>& items) : items_(items) {}
  void text(const char* group, std::string key, std::string label, std::string value, std::string unit = {}) {
    // Copied before the next statement moves value away.
    std::string same = "t" + value;
    items_.push_back({group, std::move(key), std::move(label), std::move(value), std::move(unit), std::nullopt,
                      std::move(same)});
  }
  // The decimals shape only the shown text. The comparison string has 17 significant digits,
  // enough to tell any two different doubles apart, so 1.3501 and 1.3502 differ although both show
  // as 1.350.
  void number(const char* group, std::string key, std::string label, double value, const std::string& unit,
              int decimals = 3) {
    // Equal numbers are one value whatever their text.
    items_.push_back({group, std::move(key), std::move(label), fixed(value, decimals), unit, value,
                      fmt::format("n{:.17g}", value)});
  }

 private:
  std::vector<HeaderItem>& items_;
};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }
std::string or_dash(const std::string& s) { return s.empty() ? kDash : s; }

// A value's class for counting; "-" for a setting the file does not have.
std::string_view canonical(const HeaderItem* item) { return item == nullptr ? std::string_view("-") : item->same; }

// Values and how many files have each, with the first file's position: a
// day's files rarely hold more than two values of a setting.
struct Tally {
  // A view of an item's comparison string or of a literal, so counting copies no text.
  std::string_view value;
  std::size_t files = 0;
  // A position in the start order, not an index into the caller's files.
  std::size_t first = 0;
};

std::string with_unit(const std::string& value, const std::string& unit) {
  return unit.empty() ? value : value + " " + unit;
}

// "1.350 → 1.530 m": the unit once, after the new value when both have one.
std::string change_text(const HeaderItem* from, const HeaderItem* to) {
  // At most one side is null here: two files that both lack a setting fall in the same class and
  // are never reported as a change.
  if (from == nullptr) return std::string(kNone) + " \u2192 " + with_unit(to->value, to->unit);
  if (to == nullptr) return with_unit(from->value, from->unit) + " \u2192 " + kNone;
  std::string a = from->value, b = to->value;
  // Values apart by less than the shown decimals show all their digits.
  if (a == b && from->number && to->number) {
    // For example 1.3501 and 1.3502, which would otherwise read as a change from 1.350 to 1.350.
    a = plain(*from->number);
    b = plain(*to->number);
  }
  if (from->unit == to->unit) return a + " \u2192 " + with_unit(b, to->unit);
  return with_unit(a, from->unit) + " \u2192 " + with_unit(b, to->unit);
}

std::string seconds_text(double s) { return fixed(s, 2) + " s"; }

// Hours run on past 24 instead of turning into days: 3725.5 gives 01h 02m 05.50s and 90000 gives
// 25h 00m 00.00s.
std::string span_text(double secs) {
  const HoursMinutesSeconds d = split_hms(secs);
  return fmt::format("{:02d}h {:02d}m {}s", d.hours, d.minutes, d.seconds);
}

// A whole threshold such as 60 prints without decimals. The bound also sends infinity, which
// equals its own floor, to the general form.
std::string threshold_text(double s) { return s == std::floor(s) && std::abs(s) < 1e15 ? fmt::format("{:.0f}", s) : plain(s); }

// The group names joined for the "identical" line, the first capitalised.
std::string groups_text(const std::vector<std::string>& groups) {
  std::string out;
  for (const auto& g : groups) out += (out.empty() ? "" : ", ") + g;
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

}  // namespace

// Splits at the first two slashes and range-checks the parts before any arithmetic. The count
// treats March as the first month, so a leap day falls at the end of its year and January and
// February belong to the year before. 01/01/1970 gives 0 and 03/01/1970 gives 59.
std::optional<std::int64_t> day_number(std::string_view date) {
  const auto slash1 = date.find('/');
  const auto slash2 = slash1 == std::string_view::npos ? slash1 : date.find('/', slash1 + 1);
  if (slash2 == std::string_view::npos) return std::nullopt;
  const auto m = parse_whole(date.substr(0, slash1));
  const auto d = parse_whole(date.substr(slash1 + 1, slash2 - slash1 - 1));
  const auto y = parse_whole(date.substr(slash2 + 1));
  if (!m || !d || !y || *m < 1 || *m > 12 || *d < 1 || *d > 31 || *y < 1 || *y > 9999) return std::nullopt;
  // Days from the civil date (proleptic Gregorian).
  const std::int64_t yy = *y - (*m <= 2 ? 1 : 0);
  // The year is at least 1, so yy is never negative and plain integer division rounds down as the
  // 400-year cycle needs.
  const std::int64_t era = yy / 400;
  const std::int64_t yoe = yy - era * 400;
  // Days since 1 March: the month term gives 0 for March, 31 for April and 61 for May, following
  // the uneven month lengths without a table.
  const std::int64_t doy = (153 * (*m + (*m > 2 ? -3 : 9)) + 2) / 5 + *d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year cycle has 146097 days, and 719468 is the day count from 1 March of year 0 to
  // 1970-01-01. For 01/01/1970 the parts are 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The order of the items becomes the order of the report's lines. A device's name must stay the
// first of its items, because compare_files opens the line for a whole missing or extra device at
// the name and counts the settings that follow into it.
FileFacts file_facts(const Summary& s, std::string name, const std::string& unit, SnrLabel snr_label) {
  FileFacts f;
  f.name = std::move(name);
  f.date = s.date;
  f.start = s.data_start;
  f.end = s.data_end;
  ItemList items(f.items);
  // Gives the stem for keys, which holds only the device number, and the stem for labels, which
  // adds the name. A renamed device therefore differs in its name alone, and its other settings
  // still match up. The lookup can miss, since SNR records may use a number that has no device
  // record.
  auto device_names = [&s](std::int64_t n) {
    const std::string dev = "Device " + std::to_string(n);
    const auto it = s.devices.find(n);
    return std::pair{dev, it != s.devices.end() ? dev + " " + quoted(it->second.name) : dev};
  };
  for (const auto& [n, d] : s.devices) {
    const auto [dev, named] = device_names(n);
    items.text("devices", dev + " name", dev + " name", quoted(d.name));
    items.text("devices", dev + " capabilities", named + " capabilities", or_dash(d.dev_caps));
    items.text("devices", dev + " type", named + " type", or_dash(d.dv2_caps));
    items.text("devices", dev + " status", named + " status", d.is_enabled() ? "enabled" : "disabled");
    items.text("devices", dev + " mount", named + " mounted on", d.towfish.value_or(false) ? "tow fish" : "vessel");
    for (const auto& [label, o] : d.offsets) {
      // Known labels become their number, so "Sonar Head 1" on device 2 gives keys that start with
      // "Device 2 offset 3". Labels without a number are kept in quotes.
      const auto number = offset_number(label);
      const std::string off = number ? "offset " + std::to_string(*number) : "offset " + quoted(label);
      const std::string key = dev + " " + off + " ", shown = named + " " + off + " ";
      items.number("offsets", key + "starboard", shown + "starboard", o.Starboard, unit);
      items.number("offsets", key + "forward", shown + "forward", o.Forward, unit);
      items.number("offsets", key + "vertical", shown + "vertical", o.Vertical, unit);
      // Without a rotation no angle items are made, so the angles count as absent and not as zero.
      if (const Rotation* r = d.rotation(label)) {
        items.number("offsets", key + "yaw", shown + "yaw", r->Yaw, "\u00b0");
        items.number("offsets", key + "roll", shown + "roll", r->Roll, "\u00b0");
        items.number("offsets", key + "pitch", shown + "pitch", r->Pitch, "\u00b0");
      }
    }
  }
  // This item is made even without an HSP record, so missing units compare as a dash. units_given
  // matters because the reader stores 0, the code for meters, when the record is too short to name
  // a unit.
  std::string units = kDash;
  if (s.hsp && s.hsp->units_given) {
    const auto it = UNIT_NAMES.find(s.hsp->units);
    units = it != UNIT_NAMES.end() ? it->second : "code " + std::to_string(s.hsp->units);
  }
  items.text("offset units", "Offset units", "Offset units", units);
  // Without an HSP record these items do not exist, and a file that lacks them shows as "(none)"
  // against the others.
  if (s.hsp) {
    const SurveyParameters& p = *s.hsp;
    items.number("survey limits", "HSP min depth", "HSP min depth", p.min_depth, unit, 2);
    items.number("survey limits", "HSP max depth", "HSP max depth", p.max_depth, unit, 2);
    items.number("survey limits", "HSP port offset limit", "HSP port offset limit", p.port_offset, unit, 2);
    items.number("survey limits", "HSP starboard offset limit", "HSP starboard offset limit", p.stbd_offset, unit, 2);
    items.number("survey limits", "HSP port angle limit", "HSP port angle limit", p.port_angle, "\u00b0", 2);
    items.number("survey limits", "HSP starboard angle limit", "HSP starboard angle limit", p.stbd_angle, "\u00b0", 2);
    items.number("survey limits", "HSP sonar range", "HSP sonar range", p.range, unit, 2);
  }
  for (const auto& [tag, record] : s.geodesy_records) items.text("geodesy", tag, tag, or_dash(record.joined()));
  for (const auto& [key, value] : s.geodesy) {
    // The prefix keeps an INI entry named ELL, PRO or DTM apart from the record of that tag, and
    // keeps an entry whose name begins with "Device " from being taken for a device setting.
    items.text("geodesy", "INI " + key, "Geodesy " + key, value.empty() ? "(empty)" : value);
  }
  items.text("vessel", "Vessel", "Vessel", s.vessel ? quoted(*s.vessel) : kDash);
  if (s.draft) items.number("vessel", "Draft", "Draft", *s.draft, unit, 2);
  if (s.sound_vel) items.number("vessel", "Sound velocity", "Sound velocity", *s.sound_vel, "m/s", 2);
  for (const auto& [n, e] : s.snr_summary) {
    const auto [dev, named] = device_names(n);
    items.text("sonar settings", dev + " sonar ID", named + " sonar ID", std::to_string(e.sonar_id));
    // Settings are keyed by position and labelled by sonar ID, so two files with different sonars
    // still compare position by position, and positions past the end of the shorter list count as
    // absent there.
    const std::pair<const char*, const std::vector<std::string>*> ends[] = {{"first", &e.first}, {"last", &e.last}};
    for (const auto& [which, values] : ends) {
      for (std::size_t i = 0; i < values->size(); ++i) {
        const std::string label = snr_label(e.sonar_id, i);
        items.text("sonar settings", dev + " SNR " + which + " " + std::to_string(i),
                   named + " SNR " + which + " " + label, (*values)[i]);
      }
    }
  }
  return f;
}

Consistency compare_files(const std::vector<const FileFacts*>& files, double gap_threshold) {
  Consistency out;
  // Entries start empty and stay so for files that could not be read.
  out.differs.resize(files.size());
  out.gap_before.resize(files.size());
  out.long_gap_after.resize(files.size());
  auto& lines = out.lines;

  // The files by start: dated and timed first, by day and Data Start.
  struct Start {
    std::size_t index;
    std::optional<double> at, until;  // seconds since 1970-01-01 (or past midnight without a date)
  };
  std::vector<Start> order;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileFacts* f = files[i];
    if (!f->read) continue;
    Start s{i, std::nullopt, std::nullopt};
    if (f->start && f->end) {
      const std::optional<std::int64_t> day = f->date ? day_number(*f->date) : std::nullopt;
      // Adding the day puts all files on one time line. A file that runs to 87000 seconds, ten
      // past midnight, meets the next day's file starting at 600 with a gap of 0.
      const double base = static_cast<double>(day.value_or(0)) * 86400.0;
      s.at = base + *f->start;
      s.until = base + *f->end;
    }
    order.push_back(s);
  }
  // Untimed files compare as equal to one another, so the stable sort leaves them at the end in
  // the order given; files with the same start also keep that order.
  std::stable_sort(order.begin(), order.end(), [](const Start& a, const Start& b) {
    if (a.at.has_value() != b.at.has_value()) return a.at.has_value();
    return a.at && *a.at < *b.at;
  });

  // Every setting in order of first appearance, and each file's items by key.
  struct Setting {
    std::string key, group;
  };
  std::vector<Setting> settings;
  std::unordered_map<std::string, std::size_t> setting_of;
  std::vector<std::unordered_map<std::string_view, const HeaderItem*>> by_key(files.size());
  for (const Start& s : order) {
    for (const HeaderItem& item : files[s.index]->items) {
      // If a file repeats a key, the first item stands.
      by_key[s.index].emplace(item.key, &item);
      // The insertion itself tells whether the key is new, which gives the first file's settings
      // in its own order and then what later files add.
      if (setting_of.emplace(item.key, settings.size()).second) settings.push_back({item.key, item.group});
    }
  }

  lines.push_back(repeat("\u2550", kRuleLength));
  lines.emplace_back("  CONSISTENCY ACROSS FILES");
  lines.push_back(repeat("\u2550", kRuleLength));
  lines.push_back("  " + std::to_string(order.size()) + (order.size() < files.size() ? " of " + std::to_string(files.size()) : "") +
                  " files by start time; each setting against the value most files share "
                  "(the earliest file's on a tie).");
  lines.emplace_back();
  lines.emplace_back("  HEADERS");
  lines.push_back(repeat("\u2500", kRuleLength));

  // Per file (by start), its differing settings as lines.
  std::vector<std::vector<std::string>> found(files.size());
  std::vector<bool> group_differs(std::size(kGroups), false);
  std::vector<std::string> other_groups;  // groups beyond the known ones, should any appear
  std::vector<const HeaderItem*> values(order.size());
  std::vector<std::string_view> classes(order.size());
  std::vector<Tally> counts;
  // A device that one file lacks, or only one file has, is one line: "Device
  // N" -> its line in `found`, per file, with the settings it stands for.
  struct WholeDevice {
    // An index and not a pointer, since the list of lines grows while the device is still being
    // counted.
    std::size_t line;
    // Settings folded into the line, not counting the name that opened it.
    std::size_t settings = 0;
    bool missing;
  };
  std::vector<std::map<std::string, WholeDevice, std::less<>>> whole(files.size());
  // Gives "Device 12" for "Device 12 offset 3 forward", and an empty view for keys that belong to
  // no device. The 7 skips the word and its blank.
  auto device_of = [](std::string_view key) -> std::string_view {
    if (key.rfind("Device ", 0) != 0) return {};
    const auto blank = key.find(' ', 7);
    return blank == std::string_view::npos ? std::string_view() : key.substr(0, blank);
  };
  // With no readable file there are no settings either, so the search for the largest count never
  // meets an empty list.
  for (const Setting& setting : settings) {
    counts.clear();
    for (std::size_t k = 0; k < order.size(); ++k) {
      const auto& items = by_key[order[k].index];
      const auto it = items.find(setting.key);
      values[k] = it != items.end() ? it->second : nullptr;
      classes[k] = canonical(values[k]);
      auto c = std::find_if(counts.begin(), counts.end(), [&](const Tally& t) { return t.value == classes[k]; });
      // The insertion may move the list, so the iterator is taken anew from its result.
      if (c == counts.end()) c = counts.insert(counts.end(), {classes[k], 0, k});
      ++c->files;
    }
    // The most files' value; on a tie, the earliest file's (counts are in order of first appearance).
    const auto reference = std::max_element(counts.begin(), counts.end(),
                                            [](const Tally& a, const Tally& b) { return a.files < b.files; });
    if (reference->files == order.size()) continue;
    // Null when most files lack the setting; the files that do have it are then the ones reported.
    const HeaderItem* ref = values[reference->first];
    const auto g = std::find(std::begin(kGroups), std::end(kGroups), setting.group);
    // Marked before devices are folded into one line, so that a folded setting also keeps its
    // group out of the "identical" line.
    if (g != std::end(kGroups)) group_differs[static_cast<std::size_t>(g - std::begin(kGroups))] = true;
    const std::string_view device = device_of(setting.key);
    const bool names_device = !device.empty() && setting.key.size() == device.size() + 5 &&
                              setting.key.compare(device.size(), 5, " name") == 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (classes[k] == reference->value) continue;
      const std::size_t file = order[k].index;
      const HeaderItem* mine = values[k];
      // Just one of the two is null here, which is what lets the name line below fall back on the
      // reference's value.
      if (!device.empty() && (mine == nullptr) != (ref == nullptr)) {
        if (names_device) {
          // The size is read before the line is added, so it is the index that line will get.
          whole[file].emplace(std::string(device), WholeDevice{found[file].size(), 0, mine == nullptr});
          found[file].push_back(files[file]->name + "  " + std::string(device) + " " + (mine ? mine->value : ref->value));
          continue;
        }
        // Folds only when the whole device is absent, or extra, in the same direction. A device
        // present on both sides that merely lacks an offset has no such entry and gets a line for
        // each setting.
        if (const auto w = whole[file].find(device); w != whole[file].end() && w->second.missing == (mine == nullptr)) {
          ++w->second.settings;
          continue;
        }
      }
      const std::string& label = mine != nullptr ? mine->label : ref->label;
      found[file].push_back(files[file]->name + "  " + label + "  " + change_text(ref, mine));
    }
  }
  // The counts are complete only once all settings have been visited, so the ending of each device
  // line is added here.
  for (std::size_t file = 0; file < files.size(); ++file) {
    for (const auto& [device, w] : whole[file]) {
      const std::string count = std::to_string(w.settings) + (w.settings == 1 ? " setting" : " settings");
      found[file][w.line] += w.missing ? "  not in this file (" + count + ")" : "  only in this file (" + count + ")";
    }
  }
  for (const Start& s : order) {
    // Counts lines, so a whole missing device adds one however many settings it stands for.
    out.differs[s.index] = static_cast<std::int64_t>(found[s.index].size());
    for (auto& l : found[s.index]) lines.push_back("  " + std::move(l));
  }
  std::vector<std::string> same;
  for (std::size_t g = 0; g < std::size(kGroups); ++g) {
    if (!group_differs[g]) same.emplace_back(kGroups[g]);
  }
  if (!same.empty()) {
    lines.push_back("  " + groups_text(same) + ": identical in " + std::to_string(order.size()) + " files");
  }
  for (const FileFacts* f : files) {
    if (!f->read) lines.push_back("  " + f->name + "  not compared: the file could not be read");
  }
  lines.emplace_back();

  // Time: the day's span, what was logged, and where it has holes.
  lines.emplace_back("  TIME");
  lines.push_back(repeat("\u2500", kRuleLength));
  std::map<std::string, std::pair<std::size_t, std::size_t>> dates;  // date -> (files, first position)
  for (std::size_t k = 0; k < order.size(); ++k) {
    const FileFacts& f = *files[order[k].index];
    // emplace leaves an existing date as it is, so the position stays that of its first file while
    // the count goes up.
    if (f.date) dates.emplace(*f.date, std::pair<std::size_t, std::size_t>{0, k}).first->second.first++;
  }
  // The date most files carry, or the one met first on a tie. It is the end iterator when no file
  // has a date, which the loop below checks before use.
  const auto day = std::max_element(dates.begin(), dates.end(), [](const auto& a, const auto& b) {
    return a.second.first < b.second.first || (a.second.first == b.second.first && a.second.second > b.second.second);
  });
  std::vector<std::string> events;
  // Points into order, which must not change from here on. It need not be the file just before:
  // after spans 0 to 1000 and 100 to 200, a file starting at 900 overlaps the first by 100 instead
  // of following the second after 700.
  const Start* latest = nullptr;  // the timed file that ends last so far
  const Start* first_timed = nullptr;
  double logged = 0.0, covered_until = 0.0;
  std::size_t gaps = 0, overlaps = 0;
  for (const Start& s : order) {
    const FileFacts& f = *files[s.index];
    if (f.date && day != dates.end() && *f.date != day->first) {
      events.push_back("  " + f.name + "  date " + *f.date + " (most files: " + day->first + ")");
    }
    if (!s.at) {
      events.push_back("  " + f.name + "  no timed data records");
      continue;
    }
    // An end before the start counts as an empty span, so logged time cannot shrink.
    const double until = std::max(*s.at, *s.until);
    if (latest == nullptr) {
      first_timed = &s;
      logged = until - *s.at;
      covered_until = until;
    } else {
      const FileFacts& before = *files[latest->index];
      const double gap = *s.at - *latest->until;
      out.gap_before[s.index] = std::round(gap * 100.0) / 100.0;
      // Tested on the unrounded gap. A gap equal to the threshold or below it is kept in
      // gap_before but not listed.
      if (gap > gap_threshold) {
        ++gaps;
        out.long_gap_after[s.index] = latest->index;
        events.push_back("  " + f.name + "  gap of " + seconds_text(gap) + " after " + before.name + "  (" +
                         secs_to_hms(*before.end) + " \u2192 " + secs_to_hms(*f.start) + ")");
      } else if (gap < 0) {
        ++overlaps;
        events.push_back("  " + f.name + "  overlaps " + before.name + " by " + seconds_text(-gap) + "  (starts " +
                         secs_to_hms(*f.start) + ", " + before.name + " ends " + secs_to_hms(*before.end) + ")");
      }
      // Time logged: the union of the files' spans.
      logged += std::max(0.0, until - std::max(*s.at, covered_until));
      // Works because starts only increase. Spans 0 to 100, 50 to 120 and 110 to 115 add 100, 20
      // and 0, so 120 seconds are logged.
      covered_until = std::max(covered_until, until);
    }
    // Moved on only after the gap was measured against the earlier files; on equal ends the
    // earlier file stays.
    if (latest == nullptr || *s.until > *latest->until) latest = &s;
  }
  if (first_timed == nullptr) {
    lines.emplace_back("    No file has timed data records.");
  } else {
    const FileFacts& a = *files[first_timed->index];
    const FileFacts& z = *files[latest->index];
    auto at = [](const FileFacts& f, double secs) { return (f.date ? *f.date + " " : std::string()) + secs_to_hms(secs); };
    lines.push_back("    " + ljust("Day:", 16) + at(a, *a.start) + " \u2192 " + at(z, *z.end));
    // From the first start to the latest end, holes included, whereas the logged time below leaves
    // them out.
    lines.push_back("    " + ljust("Span:", 16) + span_text(*latest->until - *first_timed->at));
    lines.push_back("    " + ljust("Logged:", 16) + span_text(logged));
    lines.push_back("    " + ljust("Gaps over " + threshold_text(gap_threshold) + " s:", 16) + std::to_string(gaps));
    lines.push_back("    " + ljust("Overlaps:", 16) + std::to_string(overlaps));
  }
  // Held back until now because the totals above them are known only after the walk.
  for (auto& e : events) lines.push_back(std::move(e));
  lines.push_back(repeat("\u2550", kRuleLength));
  return out;
}

}  // namespace corvalen::hsx
