/*
 * Turns a latitude and longitude, entered as magnitudes with a hemisphere each, into a text report
 * naming the UTM zone, its band letter and the matching State Plane zones. The form stores four
 * values under keys, and the run reads them back by the same keys, checks the ranges and applies
 * the signs before any lookup. The two lookups are free functions on signed degrees that keep no
 * state. They do not check their input, so a longitude beyond ±180 would give a zone number
 * outside 1 to 60.
 */
#include "core/text.h"
#include "utm_zone.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

#include "core/number_text.h"
#include "tool_module.h"

namespace corvalen {

namespace {

constexpr int kEntryChars = 14;
constexpr int kEntryGap = 10;
constexpr int kRadioGap = 6;

// Both ends are closed, so a point on an edge shared by two boxes is in both, and State Plane
// lookups then list both zones. A nan coordinate fails the comparisons and is in no box.
bool in_box(double lat, double lon, double lat_min, double lat_max, double lon_min, double lon_max) {
  return lat_min <= lat && lat <= lat_max && lon_min <= lon && lon <= lon_max;
}

// The four Svalbard zones of band X; 0 where the longitude keeps its regular zone.
int svalbard_zone(double lon) {
  // Half-open steps give each boundary to the zone east of it: 9 yields 33, not 31. At 42 the
  // result is 0 and the regular zone 38 stands.
  if (0 <= lon && lon < 9) return 31;
  if (9 <= lon && lon < 21) return 33;
  if (21 <= lon && lon < 33) return 35;
  if (33 <= lon && lon < 42) return 37;
  return 0;
}

}  // namespace

// Works out the regular zone first and lets the exceptions overwrite it, so their order after the
// band lookup matters: the Svalbard case reads the band found here.
UtmZone get_utm_zone(double lat, double lon) {
  // Zones are 6° wide, counted from 180° W: -123.46 gives 56.54 / 6 = 9.42, floored to 9, so zone
  // 10.
  UtmZone out{static_cast<int>(std::floor((lon + 180) / 6)) + 1, std::nullopt, {}};
  // The zone formula opens zone 61 at the antimeridian; 180° E closes zone 60.
  if (lon == 180.0) out.zone = 60;
  if (-80 <= lat && lat <= 84) {
    // Bands are 8° high from 80° S, except that the last one runs on to 84° N. Latitude 48.46
    // gives 128.46 / 8, index 16, letter U; 84 gives index 20, which the cap brings back to 19,
    // letter X, instead of reading past the table.
    const int index = std::min(static_cast<int>(std::floor((lat + 80) / 8)), 19);
    out.band = BAND_LETTERS[static_cast<std::size_t>(index)];
  }
  // Between 3° and 6° E the regular formula gives zone 31; this replaces it with 32.
  if (56 <= lat && lat < 64 && 3 <= lon && lon < 12) {
    out.zone = 32;
    out.note = "Special zone: 32V (Norway \u2013 zone 32 extended westward)";
  } else if (lat >= 72 && out.band == 'X') {
    // A zone of 0 counts as false and leaves both the regular zone and the empty note. North of
    // 84° the band is unset and never equals X, so this branch is not reached there.
    if (const int zone = svalbard_zone(lon)) {
      out.zone = zone;
      out.note = "Special zone: Svalbard (even zones suppressed in band X)";
    }
  }
  return out;
}

std::vector<StatePlaneZone> get_state_plane(double lat, double lon) {
  std::vector<StatePlaneZone> matches;
  // The outer box decides first: a point outside it gets no zones, whatever the table's own boxes
  // say.
  if (!in_box(lat, lon, USA_BOUNDS.lat_min, USA_BOUNDS.lat_max, USA_BOUNDS.lon_min, USA_BOUNDS.lon_max)) {
    return matches;
  }
  for (const SpZone& z : SP_ZONES) {
    if (in_box(lat, lon, z.lat_min, z.lat_max, z.lon_min, z.lon_max)) {
      matches.push_back({z.fips, z.name, z.projection});
    }
  }
  return matches;
}

// Both radio buttons of a row share one holder. The run compares its text with "North" and "East",
// so a change of these words in build_ui must be made there too.
void UTMZoneTool::_add_coordinate_row(const std::string& key, std::string_view label, std::string_view default_value,
                                      std::string_view positive, std::string_view negative,
                                      std::string_view default_hemisphere) {
  auto* strip = new QWidget;
  auto* layout = ui::row(strip);
  auto value = ValueHolder::text(std::string(default_value));
  auto hemisphere = ValueHolder::text(std::string(default_hemisphere));
  layout->addWidget(make_row_label(label, 24));
  QLineEdit* entry = make_entry(value, kEntryChars);
  layout->addWidget(entry);
  layout->addSpacing(kEntryGap);
  layout->addWidget(ui::radio_button(hemisphere, positive, positive));
  layout->addSpacing(kRadioGap);
  layout->addWidget(ui::radio_button(hemisphere, negative, negative));
  layout->addStretch(1);
  place(strip, {20, 4, 4}, ui::Anchor::Stretch);
  register_var(key, value, entry);
  register_var(key + "_hem", hemisphere);
}

void UTMZoneTool::build_ui() {
  add_separator("Latitude");
  _add_coordinate_row("lat", "Latitude", "48.46", "North", "South", "North");
  add_separator("Longitude");
  _add_coordinate_row("lon", "Longitude", "123.46", "East", "West", "West");
  add_run_button("Calculate");
  add_output_area(24);
}

void UTMZoneTool::run() {
  const double lat = get_float("lat");
  const double lon = get_float("lon");
  const std::string lat_hem = get("lat_hem");
  const std::string lon_hem = get("lon_hem");
  // Written as negations so that nan fails them too.
  if (!(0 <= lat && lat <= 90)) throw ValueError("Latitude must be between 0 and 90 degrees.");
  if (!(0 <= lon && lon <= 180)) throw ValueError("Longitude must be between 0 and 180 degrees.");
  // Any hemisphere text other than "North" counts as south, and below any other than "East" as
  // west.
  const double phi = lat_hem == "North" ? lat : -lat;
  const double lambda = lon_hem == "East" ? lon : -lon;
  // The limits themselves pass, matching the closed band range in get_utm_zone, so every position
  // that gets beyond this check has a band letter.
  if (phi < -80 || phi > 84) {
    throw ValueError("UTM is only defined between 80\u00b0S and 84\u00b0N.\nEntered: " + plain(lat) + "\u00b0 " +
                     lat_hem);
  }
  const UtmZone utm = get_utm_zone(phi, lambda);
  const std::vector<StatePlaneZone> matches = get_state_plane(phi, lambda);

  const std::string rule_c = repeat("=", 56);
  const std::string rule_d = "  " + repeat("=", 52);
  const std::string rule_e = "  " + repeat("-", 52);
  const std::string band = utm.band ? std::string(1, *utm.band) : std::string();
  // West edge of the regular 6° strip: zone 10 gives 54 - 180 = -126, hence a central meridian of
  // -123, printed as 123° W.
  const int west = (utm.zone - 1) * 6 - 180;
  const int central = west + 3;

  std::vector<std::string> lines{
      rule_c,
      "  UTM ZONE & STATE PLANE RESULTS",
      rule_c,
      "",
      "  Latitude        : " + fixed(lat, 6) + "\u00b0 " + lat_hem,
      "  Longitude       : " + fixed(lon, 6) + "\u00b0 " + lon_hem,
      fmt::format("  Signed (WGS-84) : {:+.6f}\u00b0,  {:+.6f}\u00b0", phi, lambda),
      "",
      rule_d,
      "  UTM ZONE",
      rule_e,
      fmt::format("  UTM Zone Number : {}", utm.zone),
      "  Band Letter     : " + band,
      fmt::format("  Full Zone       : {}{}", utm.zone, band),
      std::string("  Hemisphere      : ") + (phi >= 0 ? "North" : "South"),
      fmt::format("  Zone Bounds     : {}\u00b0 to {}\u00b0", west, west + 6),
      fmt::format("  Central Merid.  : {}\u00b0 {}", std::abs(central), central >= 0 ? "E" : "W"),
  };
  if (!utm.note.empty()) {
    lines.emplace_back("");
    lines.push_back("  \u26a0  " + utm.note);
  }
  lines.insert(lines.end(), {"", rule_d, "  STATE PLANE COORDINATE SYSTEM (SPCS)", rule_e});
  if (matches.empty()) lines.emplace_back("  Outside USA \u2013 State Plane not applicable.");
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (i > 0) lines.emplace_back("");
    lines.push_back(fmt::format("  FIPS Code  : {}", matches[i].fips));
    lines.push_back("  Zone Name  : " + std::string(matches[i].name));
  }
  lines.insert(lines.end(), {
                                "",
                                rule_d,
                                "  NOTES",
                                rule_e,
                                "  UTM band X spans 72\u00b0N\u201384\u00b0N (12\u00b0). All others span 8\u00b0.",
                                "  Band letters: C (80\u00b0S) \u2192 X (84\u00b0N), skipping I and O.",
                                "  SPCS zones use NAD83. Boundaries are approximate.",
                                "  Where zones overlap, all matching zones are shown.",
                                "",
                                rule_c,
                            });
  set_result(join_lines(lines));
}

}  // namespace corvalen

using corvalen::UTMZoneTool;
CORVALEN_TOOL_MODULE(UTMZoneTool)
