/*
 * Checks UTM zone and State Plane lookup at two levels: through UTMZoneTool, comparing report
 * lines and refusal messages, and through direct calls to get_utm_zone and get_state_plane with
 * signed coordinates. The tool tests enter an unsigned value plus a hemisphere; fields they leave
 * out keep the defaults, 48.46 North and 123.46 West. Several of them pick report lines by
 * zero-based index, so a line added near the top of the report shifts their expectations. The last
 * tests pin the zone table, the band letters and the USA bounds.
 */
#include "utm_zone.h"

#include <gtest/gtest.h>
#include <set>

#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::join_lines;
using testing::split_lines;
using testing::ToolFixture;

// The outer rule is 56 columns wide; the inner ones are 2 spaces plus 52 characters, so they end
// two columns short of it.
const std::string kRuleC(56, '=');
const std::string kRuleD = "  " + std::string(52, '=');
const std::string kRuleE = "  " + std::string(52, '-');

TEST(UTMZoneTool, DefaultReport) {
  // With no overrides, West turns 123.46 into -123.46, and floor((-123.46 + 180) / 6) + 1 = 10 is
  // the zone, spanning -126 to -120. The band is letter floor((48.46 + 80) / 8) = 16 counted from
  // 0, which is U.
  EXPECT_EQ(testing::accepted_report<UTMZoneTool>({}), join_lines({
                            kRuleC,
                            "  UTM ZONE & STATE PLANE RESULTS",
                            kRuleC,
                            "",
                            "  Latitude        : 48.460000° North",
                            "  Longitude       : 123.460000° West",
                            "  Signed (WGS-84) : +48.460000°,  -123.460000°",
                            "",
                            kRuleD,
                            "  UTM ZONE",
                            kRuleE,
                            "  UTM Zone Number : 10",
                            "  Band Letter     : U",
                            "  Full Zone       : 10U",
                            "  Hemisphere      : North",
                            "  Zone Bounds     : -126° to -120°",
                            "  Central Merid.  : 123° W",
                            "",
                            kRuleD,
                            "  STATE PLANE COORDINATE SYSTEM (SPCS)",
                            kRuleE,
                            "  FIPS Code  : 4601",
                            "  Zone Name  : Washington North",
                            "",
                            kRuleD,
                            "  NOTES",
                            kRuleE,
                            "  UTM band X spans 72°N–84°N (12°). All others span 8°.",
                            "  Band letters: C (80°S) → X (84°N), skipping I and O.",
                            "  SPCS zones use NAD83. Boundaries are approximate.",
                            "  Where zones overlap, all matching zones are shown.",
                            "",
                            kRuleC,
                        }));
}

// The report from the signed-latitude line through the State Plane matches.
std::vector<std::string> middle_of(const std::string& report) {
  auto lines = split_lines(report);
  // Six lines go from the front (title block, empty line, latitude, longitude) and ten from the
  // back (the empty line before the notes, the notes block, the closing rule). The report must
  // have at least 16 lines, or the two iterators cross.
  return {lines.begin() + 6, lines.end() - 10};
}

TEST(UTMZoneTool, SpecialZonesCarryTheirNoteAndRegularBounds) {
  ToolFixture<UTMZoneTool> f;
  // By the regular 6° grid, 5° E falls in zone 31 (0° to 6°). The exception moves it to 32, yet
  // the report prints the regular bounds of zone 32, 6° to 12°, which do not contain the entered
  // longitude.
  f.set({{"lat", "60"}, {"lon", "5"}, {"lon_hem", "East"}}).press();
  EXPECT_EQ(middle_of(f.report()), (std::vector<std::string>{
                                       "  Signed (WGS-84) : +60.000000°,  +5.000000°",
                                       "",
                                       kRuleD,
                                       "  UTM ZONE",
                                       kRuleE,
                                       "  UTM Zone Number : 32",
                                       "  Band Letter     : V",
                                       "  Full Zone       : 32V",
                                       "  Hemisphere      : North",
                                       "  Zone Bounds     : 6° to 12°",
                                       "  Central Merid.  : 9° E",
                                       "",
                                       "  ⚠  Special zone: 32V (Norway – zone 32 extended westward)",
                                       "",
                                       kRuleD,
                                       "  STATE PLANE COORDINATE SYSTEM (SPCS)",
                                       kRuleE,
                                       "  Outside USA – State Plane not applicable.",
                                   }));
}

TEST(UTMZoneTool, AntimeridianEastIsTheEdgeOfZoneSixty) {
  ToolFixture<UTMZoneTool> f;
  // The plain formula gives (180 + 180) / 6 + 1 = 61 here, a zone that does not exist, so the
  // upper edge has to be folded back into zone 60.
  f.set({{"lat", "10"}, {"lon", "180"}, {"lon_hem", "East"}}).press();
  const auto lines = split_lines(f.report());
  EXPECT_EQ(lines[11], "  UTM Zone Number : 60");
  EXPECT_EQ(lines[13], "  Full Zone       : 60P");
  EXPECT_EQ(lines[15], "  Zone Bounds     : 174° to 180°");
  EXPECT_EQ(lines[16], "  Central Merid.  : 177° E");
  // Only the hemisphere changes; latitude 10 and longitude 180 stay from the first press. The same
  // meridian entered as West becomes -180, the start of zone 1.
  f.set({{"lon_hem", "West"}}).press();
  EXPECT_EQ(split_lines(f.report())[11], "  UTM Zone Number : 1");
}

TEST(UTMZoneTool, StatePlaneMatchesAreSeparatedByOneEmptyLine) {
  ToolFixture<UTMZoneTool> f;
  // West is the default, so this is -86.8. The point is the south-west corner of the Alabama East
  // box, which makes the first match depend on inclusive edges.
  f.set({{"lat", "30.2"}, {"lon", "86.8"}}).press();
  const auto lines = split_lines(f.report());
  const std::vector<std::string> expected{
      "  FIPS Code  : 101", "  Zone Name  : Alabama East", "",   "  FIPS Code  : 102", "  Zone Name  : Alabama West",
      "",                   "  FIPS Code  : 903",          "  Zone Name  : Florida North", "",
      kRuleD,               "  NOTES"};
  // Index 21 is the first line after the State Plane heading. The 11 lines run into the notes
  // heading to show that the last match, too, is followed by a single empty line.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 21, lines.begin() + 32), expected);
}

TEST(UTMZoneTool, ZeroSouthPrintsNegativeZeroAndHemisphereNorth) {
  ToolFixture<UTMZoneTool> f;
  // South negates 0 to the floating-point value -0.0. It keeps its sign when printed but compares
  // equal to 0, so the hemisphere is North and the band is letter (0 + 80) / 8 = 10, N. The
  // latitude line still repeats the hemisphere as entered.
  f.set({{"lat", "0"}, {"lat_hem", "South"}}).press();
  const auto lines = split_lines(f.report());
  EXPECT_EQ(lines[4], "  Latitude        : 0.000000° South");
  EXPECT_EQ(lines[6], "  Signed (WGS-84) : -0.000000°,  -123.460000°");
  EXPECT_EQ(lines[14], "  Hemisphere      : North");
  EXPECT_EQ(lines[12], "  Band Letter     : N");
}

TEST(UTMZoneTool, RefusesBadEntriesInOrder) {
  // Rows with two bad fields fix the order of the checks: both fields are parsed first, then the
  // latitude range, the longitude range and last the UTM limits. So 91 with 'x' complains about
  // the longitude text, and 90 with 190 about the longitude range. "inf" and "nan" parse as
  // numbers and must fall to the range check; nan is false in both `< 0` and `> 90`, so the check
  // cannot be a plain pair of those.
  const testing::RefusalCase cases[] = {
      {{{"lat", "abc"}, {"lon", "x"}}, "'abc' is not a valid number for Latitude"},
      {{{"lat", "91"}, {"lon", "x"}}, "'x' is not a valid number for Longitude"},
      {{{"lat", "-5"}}, "Latitude must be between 0 and 90 degrees."},
      {{{"lat", "inf"}}, "Latitude must be between 0 and 90 degrees."},
      {{{"lat", "nan"}}, "Latitude must be between 0 and 90 degrees."},
      {{{"lat", "95"}, {"lon", "190"}}, "Latitude must be between 0 and 90 degrees."},
      {{{"lon", "180.5"}}, "Longitude must be between 0 and 180 degrees."},
      {{{"lon", "nan"}}, "Longitude must be between 0 and 180 degrees."},
      {{{"lat", "90"}, {"lon", "190"}}, "Longitude must be between 0 and 180 degrees."},
      {{{"lat", "90"}}, "UTM is only defined between 80°S and 84°N.\nEntered: 90.0° North"},
      {{{"lat", "84.0001"}}, "UTM is only defined between 80°S and 84°N.\nEntered: 84.0001° North"},
      {{{"lat", "80.5"}, {"lat_hem", "South"}}, "UTM is only defined between 80°S and 84°N.\nEntered: 80.5° South"},
      {{{"lat", "85"}}, "UTM is only defined between 80°S and 84°N.\nEntered: 85.0° North"},
  };
  testing::expect_refusals<UTMZoneTool>(cases, "UTM & State Plane Zone \u2013 Error");
}

struct ZoneCase {
  double lat;
  double lon;
  int zone;
  // Empty for latitudes outside -80 to 84; the zone number is still expected there, as it follows
  // from the longitude.
  std::optional<char> band;
  const char* note;
};

// The text is exact: the report shows it behind a warning sign and get_utm_zone returns it bare.
constexpr const char* kNorway = "Special zone: 32V (Norway – zone 32 extended westward)";
constexpr const char* kSvalbard = "Special zone: Svalbard (even zones suppressed in band X)";

TEST(GetUtmZone, ZonesBandsAndExceptions) {
  // Values sit on both sides of each border. The Norway exception takes 56 <= lat < 64 and 3 <=
  // lon < 12. In band X, longitudes from 0 up to 42 split at 9, 21 and 33 into zones 31, 33, 35
  // and 37: at 21° the formula gives 34, which becomes 35. From 80° N the band index would reach
  // 20, past the last letter, so X has to be capped; 84 itself still belongs to it.
  const ZoneCase cases[] = {
      {48.46, -123.46, 10, 'U', ""},
      {60, 5, 32, 'V', kNorway},
      {56, 3, 32, 'V', kNorway},
      {63.999, 11.999, 32, 'V', kNorway},
      {56, 12, 33, 'V', ""},
      {64, 5, 31, 'W', ""},
      {55.999, 5, 31, 'U', ""},
      {78, 15, 33, 'X', kSvalbard},
      {84, 0, 31, 'X', kSvalbard},
      {72, 8.999, 31, 'X', kSvalbard},
      {72, 9, 33, 'X', kSvalbard},
      {75, 21, 35, 'X', kSvalbard},
      {75, 33, 37, 'X', kSvalbard},
      {75, 41.999, 37, 'X', kSvalbard},
      {75, 42, 38, 'X', ""},
      {75, -100, 14, 'X', ""},
      {71.9, 15, 33, 'W', ""},
      {72, -0.001, 30, 'X', ""},
      {-80, 0, 31, 'C', ""},
      {-72.001, 0, 31, 'C', ""},
      {-72, 0, 31, 'D', ""},
      {0, 0, 31, 'N', ""},
      {-0.001, 0, 31, 'M', ""},
      {-80.001, 0, 31, std::nullopt, ""},
      {84.001, 0, 31, std::nullopt, ""},
      {0, -180, 1, 'N', ""},
      {0, -174.001, 1, 'N', ""},
      {0, -174, 2, 'N', ""},
      {0, 179.999, 60, 'N', ""},
      {0, 180, 60, 'N', ""},
  };
  for (const auto& c : cases) {
    const UtmZone z = get_utm_zone(c.lat, c.lon);
    EXPECT_EQ(z.zone, c.zone) << c.lat << ", " << c.lon;
    EXPECT_EQ(z.band, c.band) << c.lat << ", " << c.lon;
    EXPECT_EQ(z.note, c.note) << c.lat << ", " << c.lon;
  }
}

TEST(GetStatePlane, MatchesInTableOrder) {
  struct Case {
    double lat;
    double lon;
    std::vector<std::pair<int, std::string_view>> zones;
  };
  // Boxes overlap, so a point can match several zones, and the order is part of the expectation.
  // The point 17.5, -64.5 is a corner of the USA bounds but lies south of the St. Croix box, which
  // starts at 17.6, so the result is empty.
  const Case cases[] = {
      {48.46, -123.46, {{4601, "Washington North"}}},
      {37.5, -85.5, {{1602, "Kentucky South"}, {1600, "Kentucky Single Zone"}}},
      {30.2, -86.8, {{101, "Alabama East"}, {102, "Alabama West"}, {903, "Florida North"}}},
      {18.2, -66.5, {{5200, "Puerto Rico"}}},
      {17.7, -64.7, {{5200, "St. Croix"}}},
      {21.3, -157.85, {{5103, "Hawaii Zone 3"}}},
      {52.0, -176.0, {{5010, "Alaska Zone 10"}}},
      {40.7, -74.0, {{2900, "New Jersey"}, {3101, "New York East"}, {3104, "New York Long Island"}}},
      {60, 5, {}},
      {61, -150, {}},  // inside the USA box, in no zone box
      {17.4, -66.5, {}},
      {71.6, -150, {}},
      {17.5, -64.5, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, std::string_view>> got;
    // The views in `got` are read after the loop, when the returned list may be gone, so names
    // must refer to storage that outlives it. Code and name are compared together because 5200
    // belongs to both Puerto Rico and St. Croix.
    for (const auto& z : get_state_plane(c.lat, c.lon)) got.emplace_back(z.fips, z.name);
    EXPECT_EQ(got, c.zones) << c.lat << ", " << c.lon;
  }
  // Box edges are inclusive.
  ASSERT_EQ(get_state_plane(49.0, -124.8).size(), 1u);
  EXPECT_EQ(get_state_plane(49.0, -124.8)[0].projection, 'L');
}

TEST(StatePlaneTable, HoldsAllZoneBoxesInOrder) {
  // An assertion that stops the test, because the rows below index the table up to 124.
  ASSERT_EQ(SP_ZONES.size(), 125u);
  std::set<std::string_view> names;
  for (const SpZone& z : SP_ZONES) {
    SCOPED_TRACE(z.name);
    EXPECT_FALSE(z.name.empty());
    EXPECT_TRUE(z.projection == 'T' || z.projection == 'L' || z.projection == 'O');
    EXPECT_LT(z.lat_min, z.lat_max);
    EXPECT_LT(z.lon_min, z.lon_max);
    // The four limits equal USA_BOUNDS, as checked in the last test; a zone box reaching further
    // needs wider bounds as well.
    EXPECT_GE(z.lat_min, 17.5);
    EXPECT_LE(z.lat_max, 71.5);
    EXPECT_GE(z.lon_min, -180.0);
    EXPECT_LE(z.lon_max, -64.5);
    names.insert(z.name);
  }
  // Names are unique across the table, while FIPS codes are not.
  EXPECT_EQ(names.size(), 125u);
  auto same = [](const SpZone& a, const SpZone& b) {
    return a.fips == b.fips && a.name == b.name && a.projection == b.projection && a.lat_min == b.lat_min &&
           a.lat_max == b.lat_max && a.lon_min == b.lon_min && a.lon_max == b.lon_max;
  };
  // Each sample carries its index, so inserting or moving a zone shows up even when its values are
  // right. Indexes 0 and 124 hold both ends in place.
  const std::pair<std::size_t, SpZone> rows[] = {
      {0, {101, "Alabama East", 'T', 30.2, 35.0, -86.8, -84.8}},
      {2, {5001, "Alaska Zone 1", 'O', 54.5, 60.5, -169.0, -140.0}},
      {11, {5010, "Alaska Zone 10", 'L', 51.0, 55.0, -180.0, -172.0}},
      {33, {5101, "Hawaii Zone 1", 'T', 18.8, 20.3, -156.1, -154.7}},
      {51, {1600, "Kentucky Single Zone", 'L', 36.5, 39.2, -89.6, -81.9}},
      {60, {2111, "Michigan North", 'L', 45.1, 48.4, -90.5, -83.4}},
      {84, {3104, "New York Long Island", 'L', 40.5, 41.3, -74.3, -71.9}},
      {96, {5200, "Puerto Rico", 'L', 17.9, 18.6, -67.3, -65.2}},
      {97, {5200, "St. Croix", 'L', 17.6, 17.8, -64.9, -64.5}},
      {105, {4203, "Texas Central", 'L', 29.8, 32.2, -106.7, -93.5}},
      {117, {4702, "West Virginia South", 'L', 37.2, 38.9, -82.7, -79.0}},
      {124, {4904, "Wyoming West", 'T', 40.9, 45.1, -111.1, -109.8}},
  };
  for (const auto& [index, row] : rows) EXPECT_TRUE(same(SP_ZONES[index], row)) << index << " " << row.name;
}

TEST(UtmTables, BandLettersAndUsaBounds) {
  // Twenty letters of 8° each cover -80 to 80; X stretches 4° further to reach 84. The position in
  // the string is the band index, so the order matters as much as the letters.
  EXPECT_EQ(BAND_LETTERS, "CDEFGHJKLMNPQRSTUVWX");
  EXPECT_EQ(USA_BOUNDS.lon_min, -180.0);
  EXPECT_EQ(USA_BOUNDS.lat_min, 17.5);
  EXPECT_EQ(USA_BOUNDS.lon_max, -64.5);
  EXPECT_EQ(USA_BOUNDS.lat_max, 71.5);
}

}  // namespace
}  // namespace corvalen
