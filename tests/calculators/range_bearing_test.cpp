/*
 * Checks the range and bearing tool from two sides. Some tests fill in form fields, run the tool
 * and compare the text report or the refusal message. Others call _spherical and _vincenty
 * directly with radians and compare the returned distance and bearings with a formula or with
 * GeographicLib. Report lines are picked out by fixed index, so a change to the layout means
 * changing the indices here as well. The field keys lat_a, lon_a, lat_b, lon_b and model tie the
 * entries to the form.
 */
#include "range_bearing.h"

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::accepted_report;
using testing::join_lines;
using testing::split_lines;

// Both strings are choices for the model field and must match the form's text. The report prints a
// shorter name, so the expected model line is kept separately in each case.
constexpr const char* kSpherical = "Spherical (WGS-84 mean radius)";
constexpr const char* kEllipsoidal = "Ellipsoidal (Vincenty)";

// The form and GeographicLib work in degrees, while _spherical and _vincenty take radians, so each
// direct call converts its arguments here.
double rad(double deg) { return deg * std::numbers::pi / 180.0; }

// Smallest difference of two bearings, across north.
double bearing_gap(double a, double b) {
  // The fmod folds away whole turns: 350.7615 against -9.2385 differs by 360, which becomes 0.
  // That lets a bearing in 0 to 360 be compared with an azimuth given as negative west of north.
  const double d = std::fmod(std::abs(a - b), 360.0);
  // A remainder above 180 is measured the other way round: 359 and 1 give d = 358, and the result
  // is 2.
  return std::min(d, 360.0 - d);
}

// With no entries given, the form's own defaults are used, so the test pins the default positions
// and the spherical model together with every line of the layout.
TEST(RangeBearingTool, DefaultReport) {
  const std::string rule = "══════════════════════════════════════════";
  EXPECT_EQ(accepted_report<RangeBearingTool>({}), join_lines({
                            rule,
                            "  RANGE & BEARING RESULTS",
                            rule,
                            "",
                            "  From : 48.428400°,  -123.365600°",
                            "  To   : 48.650000°,  -123.420000°",
                            "  Model: Spherical",
                            "",
                            "  Forward bearing (A→B) :  350.7883 °T",
                            "  Back bearing   (B→A)  :  170.7475 °T",
                            "",
                            "  Distance               :    24,964.20  m",
                            "                         :      13.4796  NM",
                            "                         :      24.9642  km",
                            "",
                            rule,
                        }));
}

// Figures are held as text with their padding, because the comparison is on the printed line.
// Bearings fill 9 characters and distances 12, as in "   24,967.38". A longer figure such as
// 20,015,114.44 takes 13 and pushes its unit to the right.
struct FigureCase {
  const char* lat_a;
  const char* lon_a;
  const char* lat_b;
  const char* lon_b;
  const char* model;
  const char* model_line;
  const char* forward;
  const char* back;
  const char* metres;
  const char* nautical_miles;
  const char* kilometres;
};

TEST(RangeBearingTool, ReportsTheKnownFigures) {
  // The quarter equator shows where the models part: the sphere gives 6371008.8 x pi/2 =
  // 10,007,557.22 m, the ellipsoid 6378137 x pi/2 = 10,018,754.17 m. Dividing the first by 1852
  // gives the 5,403.6486 NM expected beside it. Identical points are included because a distance
  // of zero has no direction; both bearings then read 0.0000.
  const FigureCase cases[] = {
      {"48.4284", "-123.3656", "48.6500", "-123.4200", kEllipsoidal, "  Model: Ellipsoidal", " 350.7615", " 170.7207",
       "   24,967.38", "     13.4813", "     24.9674"},
      {"50", "-5", "58", "3", kEllipsoidal, "  Model: Ellipsoidal", "  27.3193", " 213.8109", "1,031,890.98",
       "    557.1766", "  1,031.8910"},
      {"50", "-5", "58", "3", kSpherical, "  Model: Spherical", "  27.2617", " 213.7532", "1,030,266.97",
       "    556.2997", "  1,030.2670"},
      // Wider numbers are written in full.
      {"0", "0", "0", "90", kSpherical, "  Model: Spherical", "  90.0000", " 270.0000", "10,007,557.22",
       "  5,403.6486", " 10,007.5572"},
      {"0", "0", "0", "90", kEllipsoidal, "  Model: Ellipsoidal", "  90.0000", " 270.0000", "10,018,754.17",
       "  5,409.6945", " 10,018.7542"},
      {"0", "0", "0", "180", kSpherical, "  Model: Spherical", "  90.0000", " 270.0000", "20,015,114.44",
       " 10,807.2972", " 20,015.1144"},
      // Vincenty does not settle here: Karney's geodesic answers, over the pole.
      {"0", "0", "0", "180", kEllipsoidal, "  Model: Ellipsoidal", "   0.0000", "   0.0000", "20,003,931.46",
       " 10,801.2589", " 20,003.9315"},
      // A bearing a hair west of north reads 0.0000, never 360.0000.
      {"0", "0", "10", "-0.000000001", kSpherical, "  Model: Spherical", "   0.0000", " 180.0000", "1,111,950.80",
       "    600.4054", "  1,111.9508"},
      {"48.4284", "-123.3656", "-48.4284", "56.6344", kEllipsoidal, "  Model: Ellipsoidal", "   0.0000",
       "   0.0000", "20,003,931.46", " 10,801.2589", " 20,003.9315"},
      {"12.5", "-40", "12.5", "-40", kSpherical, "  Model: Spherical", "   0.0000", "   0.0000", "        0.00",
       "      0.0000", "      0.0000"},
      {"12.5", "-40", "12.5", "-40", kEllipsoidal, "  Model: Ellipsoidal", "   0.0000", "   0.0000", "        0.00",
       "      0.0000", "      0.0000"},
  };
  for (const auto& c : cases) {
    // All five fields are set in each case, so these figures do not depend on the form's defaults.
    const std::string report = accepted_report<RangeBearingTool>(
        {{"lat_a", c.lat_a}, {"lon_a", c.lon_a}, {"lat_b", c.lat_b}, {"lon_b", c.lon_b}, {"model", c.model}});
    const auto lines = split_lines(report);
    // The indices below reach 13, so a report of another length has to stop the test before they
    // are used.
    ASSERT_EQ(lines.size(), 16u);
    SCOPED_TRACE(report);
    EXPECT_EQ(lines[6], c.model_line);
    EXPECT_EQ(lines[8], std::string("  Forward bearing (A→B) : ") + c.forward + " °T");
    EXPECT_EQ(lines[9], std::string("  Back bearing   (B→A)  : ") + c.back + " °T");
    EXPECT_EQ(lines[11], std::string("  Distance               : ") + c.metres + "  m");
    EXPECT_EQ(lines[12], std::string("                         : ") + c.nautical_miles + "  NM");
    EXPECT_EQ(lines[13], std::string("                         : ") + c.kilometres + "  km");
  }
}

// GeographicLib serves as an independent reference for _vincenty, both where its iteration settles
// and where the fallback answers. Distances must agree within 1 mm and bearings within a millionth
// of a degree.
TEST(RangeBearingTool, EllipsoidalAgreesWithGeographicLib) {
  struct Pair {
    double lat1, lon1, lat2, lon2;
  };
  const Pair pairs[] = {
      {48.4284, -123.3656, 48.65, -123.42},
      {50, -5, 58, 3},
      {-33.9, 18.4, 40.7, -74.0},
      {71.0, -170.0, -60.0, 175.0},
      {-10.0, 170.0, 10.0, -170.0},  // across the antimeridian
      {0, 0, 0, 90},
      {0, 0, 0.5, 179.5},  // close to antipodal, still settles
      // Nearly antipodal: Vincenty does not settle and the geodesic answers.
      {0, 0, 0, 180},
      {0, 0, 0.5, 179.7},
      {-30, 10, 29.9, -169.95},
  };
  const auto& wgs84 = GeographicLib::Geodesic::WGS84();
  for (const auto& p : pairs) {
    double s12 = 0, azi1 = 0, azi2 = 0;
    wgs84.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
    const RangeBearing r = RangeBearingTool::_vincenty(rad(p.lat1), rad(p.lon1), rad(p.lat2), rad(p.lon2));
    // The leading :: is needed because, inside corvalen, plain testing finds the project's own
    // corvalen::testing helpers and not GoogleTest.
    SCOPED_TRACE(::testing::Message() << p.lat1 << ", " << p.lon1 << " -> " << p.lat2 << ", " << p.lon2);
    EXPECT_NEAR(r.distance, s12, 0.001);
    EXPECT_LT(bearing_gap(r.forward, azi1), 1e-6);
    // GeographicLib's azi2 is the direction of travel on arrival at the second point, so the
    // bearing back to the first is azi2 + 180. From 0, 0 to 0, 180 the route over the pole arrives
    // heading 180; the sum is 360, which bearing_gap treats as equal to 0.
    EXPECT_LT(bearing_gap(r.back, azi2 + 180.0), 1e-6);
    // bearing_gap ignores whole turns and would accept -9.2385 for 350.7615, so the range from 0
    // up to but not including 360 needs checks of its own.
    EXPECT_GE(r.forward, 0.0);
    EXPECT_LT(r.forward, 360.0);
    EXPECT_GE(r.back, 0.0);
    EXPECT_LT(r.back, 360.0);
  }
}

TEST(RangeBearingTool, SphericalBearingsPointAlongTheGreatCircle) {
  // Due north along a meridian, and the reverse.
  const RangeBearing north = RangeBearingTool::_spherical(rad(10), rad(20), rad(30), rad(20));
  EXPECT_NEAR(north.forward, 0.0, 1e-9);
  EXPECT_NEAR(north.back, 180.0, 1e-9);
  // Along a meridian the distance is the mean radius times the latitude difference in radians: 20
  // degrees gives about 2,223,901.6 m.
  EXPECT_NEAR(north.distance, 6371008.8 * rad(20), 1e-6);
}

// Text that is no number and text that reads as nan or infinity get different messages. The first
// kind fails while the fields are read, the second in the later check of the values, which goes
// through the fields in form order.
TEST(RangeBearingTool, RefusesEntriesThatAreNotFiniteNumbers) {
  const testing::RefusalCase cases[] = {
      {{{"lat_a", "1,5"}}, "'1,5' is not a valid number for Latitude A"},
      {{{"lon_b", ""}}, "'' is not a valid number for Longitude B"},
      // Every entry is read before any is checked.
      {{{"lat_a", "nan"}, {"lon_b", "x"}}, "'x' is not a valid number for Longitude B"},
      {{{"lat_a", "inf"}}, "Latitude A must be a finite number."},
      {{{"lon_a", "-Infinity"}}, "Longitude A must be a finite number."},
      {{{"lat_b", "nan"}, {"lon_b", "inf"}}, "Latitude B must be a finite number."},
      {{{"lon_b", "NaN"}, {"model", kEllipsoidal}}, "Longitude B must be a finite number."},
  };
  testing::expect_refusals<RangeBearingTool>(cases, "Range & Bearing \u2013 Error");
}

TEST(RangeBearingTool, LatitudesBeyondThePolesAreRefused) {
  // The cases sit on both sides of the range: -90.000001 shows that no slack is allowed at the
  // limit, and -1e300 that a huge but finite value gets the range message, not the finite one.
  const testing::RefusalCase cases[] = {
      {{{"lat_a", "91"}}, "Latitude A must be between -90 and 90 degrees."},
      {{{"lat_a", "-90.000001"}}, "Latitude A must be between -90 and 90 degrees."},
      {{{"lat_b", "90.5"}}, "Latitude B must be between -90 and 90 degrees."},
      {{{"lat_b", "-1e300"}, {"model", kEllipsoidal}}, "Latitude B must be between -90 and 90 degrees."},
      // Field by field, in form order.
      {{{"lat_a", "91"}, {"lon_a", "inf"}, {"lat_b", "100"}}, "Latitude A must be between -90 and 90 degrees."},
      {{{"lon_a", "inf"}, {"lat_b", "100"}}, "Longitude A must be a finite number."},
      {{{"lat_b", "100"}, {"lon_b", "nan"}}, "Latitude B must be between -90 and 90 degrees."},
      {{{"lat_a", "91"}, {"lon_b", "x"}}, "'x' is not a valid number for Longitude B"},
  };
  testing::expect_refusals<RangeBearingTool>(cases, "Range & Bearing \u2013 Error");

  // The poles themselves are positions.
  const auto lines = split_lines(accepted_report<RangeBearingTool>(
      {{"lat_a", "90"}, {"lon_a", "0"}, {"lat_b", "-90"}, {"lon_b", "0"}}));
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[4], "  From : 90.000000°,  0.000000°");
  // Pole to pole is half a great circle, 6371008.8 x pi, the same distance as half the equator on
  // the sphere.
  EXPECT_EQ(lines[11], "  Distance               : 20,015,114.44  m");
}

// Longitudes have no range check, unlike latitudes. The report repeats them as entered, and the
// computation has to cope with whole turns by itself.
TEST(RangeBearingTool, LongitudesBeyondTheUsualRangeAreComputedAsTheyCome) {
  const auto lines = split_lines(accepted_report<RangeBearingTool>(
      {{"lat_a", "10"}, {"lon_a", "350"}, {"lat_b", "10"}, {"lon_b", "-9"}, {"model", kEllipsoidal}}));
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[4], "  From : 10.000000°,  350.000000°");
  // 350° E is 10° W: the points lie 1° of longitude apart.
  double s12 = 0, azi1 = 0, azi2 = 0;
  // The reference is given -10 where the tool is given 350, so agreement shows that the extra turn
  // does not affect the distance.
  GeographicLib::Geodesic::WGS84().Inverse(10, -10, 10, -9, s12, azi1, azi2);
  const RangeBearing r = RangeBearingTool::_vincenty(rad(10), rad(350), rad(10), rad(-9));
  EXPECT_NEAR(r.distance, s12, 0.001);
  EXPECT_EQ(split_lines(accepted_report<RangeBearingTool>({{"lon_a", "-540"}, {"lon_b", "1e6"}})).size(), 16u);

  // The form refuses latitudes past the poles, but the computation takes
  // them: Vincenty reads 100° N through its tangent, as 80° S; so does the
  // geodesic that answers for the nearly antipodal pair.
  GeographicLib::Geodesic::WGS84().Inverse(-80, 0, 80, 179.9, s12, azi1, azi2);
  // tan(100°) and tan(-80°) are both about -5.671, which is why the reference call above starts
  // from -80. The far point lies 0.1° of longitude short of the antipode, which brings in the
  // fallback.
  const RangeBearing past_pole = RangeBearingTool::_vincenty(rad(100), 0, rad(80), rad(179.9));
  EXPECT_NEAR(past_pole.distance, s12, 0.001);
}

}  // namespace
}  // namespace corvalen
