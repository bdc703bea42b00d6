/*
 * Turns two typed positions into a distance and a bearing from each end, then prints them as a
 * text block. run() reads and checks the form, converts degrees to radians and picks one of two
 * static methods by the text of the chosen model. Both methods hand back metres and degrees in [0,
 * 360), so the printing does not depend on the model. _vincenty iterates and hands the same four
 * angles to karney() when the iteration does not settle.
 */
#include "range_bearing.h"

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <fmt/format.h>
#include <numbers>
#include <string>
#include <vector>

#include "core/checks.h"
#include "core/number_text.h"
#include "core/text.h"
#include "tool_module.h"

namespace corvalen {

namespace {

constexpr double kMeanRadius = 6371008.8;            // WGS-84 mean radius, m
constexpr double kSemiMajor = 6378137.0;             // WGS-84 a, m
constexpr double kFlattening = 0.0033528106647474805;  // WGS-84 f = 1/298.257223563
// Polar radius b = (1 - f) * a, about 6356752.3 m; derived here so that it cannot drift from the
// two constants above.
constexpr double kSemiMinor = (1 - kFlattening) * kSemiMajor;
constexpr int kIterationLimit = 1000;
constexpr double kConvergence = 1e-12;  // rad, change of lambda
constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kMetresPerKilometre = 1000.0;

constexpr const char* kSpherical = "Spherical (WGS-84 mean radius)";
constexpr const char* kEllipsoidal = "Ellipsoidal (Vincenty)";

double radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }
double degrees(double radians) { return radians * (180.0 / std::numbers::pi); }

// Degrees into [0, 360).
double normalised(double deg) { return std::fmod(deg + 360.0, 360.0); }

// Karney's geodesic on WGS-84: converges for every pair, antipodal included.
RangeBearing karney(double phi1, double lambda1, double phi2, double lambda2) {
  // Vincenty reads a latitude through its tangent; past the poles, give the
  // geodesic the latitude Vincenty would see, so both answer the same question.
  auto latitude = [](double phi) { return std::abs(phi) <= std::numbers::pi / 2 ? phi : std::atan(std::tan(phi)); };
  // Filled by Inverse through references: metres for the length, degrees for the azimuths.
  double s12 = 0.0;
  double azi1 = 0.0;
  double azi2 = 0.0;
  GeographicLib::Geodesic::WGS84().Inverse(degrees(latitude(phi1)), degrees(lambda1), degrees(latitude(phi2)),
                                           degrees(lambda2), s12, azi1, azi2);
  // azi2 is the direction of travel on arriving at B, pointing away from A, so half a turn is
  // added to look back. An azi2 of -170 gives 10.
  return {s12, normalised(azi1), normalised(azi2 + 180.0)};
}

// Keeps the text before the first bracket, so "Ellipsoidal (Vincenty)" prints as "Ellipsoidal".
// Without a bracket, find gives npos and substr keeps the whole label.
std::string model_name(const std::string& model) {
  return std::string(trim(std::string_view(model).substr(0, model.find('('))));
}

}  // namespace

RangeBearing RangeBearingTool::_spherical(double phi1, double lambda1, double phi2, double lambda2) {
  const double dphi = phi2 - phi1;
  const double dlambda = lambda2 - lambda1;
  // Haversine of the central angle: 0 for equal points and 1 for opposite ones.
  const double h = std::pow(std::sin(dphi / 2), 2) +
                   std::cos(phi1) * std::cos(phi2) * std::pow(std::sin(dlambda / 2), 2);
  // atan2 of both roots stays accurate for tiny and for near-half-turn angles, where an arcsine or
  // arccosine would lose digits.
  const double c = 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h));
  const double forward =
      std::atan2(std::sin(dlambda) * std::cos(phi2),
                 std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dlambda));
  // The forward formula with A and B swapped, which is why dlambda changes sign. It already points
  // from B to A, so no half turn is added here, unlike in _vincenty.
  const double back =
      std::atan2(std::sin(-dlambda) * std::cos(phi1),
                 std::cos(phi2) * std::sin(phi1) - std::sin(phi2) * std::cos(phi1) * std::cos(-dlambda));
  return {kMeanRadius * c, normalised(degrees(forward)), normalised(degrees(back))};
}

RangeBearing RangeBearingTool::_vincenty(double phi1, double lambda1, double phi2, double lambda2) {
  constexpr double f = kFlattening;
  // Reduced latitudes: they carry the positions onto the auxiliary sphere on which the iteration
  // works.
  const double U1 = std::atan((1 - f) * std::tan(phi1));
  const double U2 = std::atan((1 - f) * std::tan(phi2));
  const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
  const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);
  // L is not wrapped. From 179 to -179 degrees it is -358 degrees, which the sines and cosines
  // below treat as 2.
  const double L = lambda2 - lambda1;
  double lambda = L;

  // Values of the last iteration, used after the loop.
  double sin_lambda = 0, cos_lambda = 0, sin_sigma = 0, cos_sigma = 0, sigma = 0, cos2_alpha = 0, cos_2sigma_m = 0;
  bool settled = false;
  for (int i = 0; i < kIterationLimit; ++i) {
    sin_lambda = std::sin(lambda);
    cos_lambda = std::cos(lambda);
    sin_sigma = std::sqrt(std::pow(cosU2 * sin_lambda, 2) + std::pow(cosU1 * sinU2 - sinU1 * cosU2 * cos_lambda, 2));
    // Must come before the division by sin_sigma below, which would otherwise be 0/0. Both
    // bearings are reported as 0 because no direction exists.
    if (sin_sigma == 0) return {0.0, 0.0, 0.0};  // coincident points
    cos_sigma = sinU1 * sinU2 + cosU1 * cosU2 * cos_lambda;
    sigma = std::atan2(sin_sigma, cos_sigma);
    const double sin_alpha = cosU1 * cosU2 * sin_lambda / sin_sigma;
    cos2_alpha = 1 - sin_alpha * sin_alpha;
    // Both points on the equator: cos²α is 0 and the term vanishes.
    cos_2sigma_m = cos2_alpha != 0 ? cos_sigma - 2 * sinU1 * sinU2 / cos2_alpha : 0.0;
    // C scales the correction to lambda and is 0 along the equator, where cos2_alpha is 0.
    const double C = f / 16 * cos2_alpha * (4 + f * (4 - 3 * cos2_alpha));
    const double previous = lambda;
    lambda = L + (1 - C) * f * sin_alpha *
                     (sigma + C * sin_sigma * (cos_2sigma_m + C * cos_sigma * (-1 + 2 * cos_2sigma_m * cos_2sigma_m)));
    // The sigma and alpha values kept for use after the loop belong to the previous lambda, which
    // by now differs by less than the tolerance. A NaN fails this comparison, so it ends in the
    // fallback too.
    if (std::abs(lambda - previous) < kConvergence) {
      settled = true;
      break;
    }
  }
  if (!settled) return karney(phi1, lambda1, phi2, lambda2);

  const double a2 = kSemiMajor * kSemiMajor;
  const double b2 = kSemiMinor * kSemiMinor;
  // On the equator u2 is 0, so A is 1, B is 0 and the distance is b * sigma. One degree of
  // longitude then gives a * L, about 111319.5 m.
  const double u2 = cos2_alpha * (a2 - b2) / b2;
  const double A = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
  const double B = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
  const double delta_sigma =
      B * sin_sigma *
      (cos_2sigma_m + B / 4 *
                          (cos_sigma * (-1 + 2 * cos_2sigma_m * cos_2sigma_m) -
                           B / 6 * cos_2sigma_m * (-3 + 4 * sin_sigma * sin_sigma) *
                               (-3 + 4 * cos_2sigma_m * cos_2sigma_m)));
  const double distance = kSemiMinor * A * (sigma - delta_sigma);
  const double forward = std::atan2(cosU2 * sin_lambda, cosU1 * sinU2 - sinU1 * cosU2 * cos_lambda);
  // Azimuth of the line at B, still heading away from A. Due east along the equator it is 90, and
  // the half turn in the return makes the back bearing 270.
  const double alpha2 = std::atan2(cosU1 * sin_lambda, -sinU1 * cosU2 + cosU1 * sinU2 * cos_lambda);
  return {distance, normalised(degrees(forward)), normalised(degrees(alpha2) + 180.0)};
}

void RangeBearingTool::build_ui() {
  add_separator("Point A");
  add_input("lat_a", "Latitude A", "48.4284", "\u00b0 (decimal, N+)");
  add_input("lon_a", "Longitude A", "-123.3656", "\u00b0 (decimal, E+)");
  add_separator("Point B");
  add_input("lat_b", "Latitude B", "48.6500", "\u00b0 (decimal, N+)");
  add_input("lon_b", "Longitude B", "-123.4200", "\u00b0 (decimal, E+)");
  add_separator("Options");
  // run() recognises the ellipsoidal choice by the word "Vincenty" in its label, so rewording that
  // label would silently select the sphere.
  add_dropdown("model", "Earth model", {kSpherical, kEllipsoidal}, kSpherical);
  add_run_button("Calculate");
  add_output_area(14);
}

void RangeBearingTool::run() {
  const double lat_a = get_float("lat_a");
  const double lon_a = get_float("lon_a");
  const double lat_b = get_float("lat_b");
  const double lon_b = get_float("lon_b");
  // Latitudes past the poles name no place (91° would go round the earth
  // the long way); longitudes wrap and stay free.
  const auto require_latitude = [](double lat, std::string_view field) {
    // Finiteness is tested first, so NaN and infinity are refused before the range test.
    require_finite(lat, field);
    if (!within(lat, -90.0, 90.0)) throw ValueError(std::string(field) + " must be between -90 and 90 degrees.");
  };
  require_latitude(lat_a, "Latitude A");
  require_finite(lon_a, "Longitude A");
  require_latitude(lat_b, "Latitude B");
  require_finite(lon_b, "Longitude B");
  const double phi1 = radians(lat_a), lambda1 = radians(lon_a);
  const double phi2 = radians(lat_b), lambda2 = radians(lon_b);

  const std::string model = get("model");
  const RangeBearing r = model.find("Vincenty") != std::string::npos ? _vincenty(phi1, lambda1, phi2, lambda2)
                                                                       : _spherical(phi1, lambda1, phi2, lambda2);

  const std::string rule = repeat("\u2550", 42);
  auto position = [](double phi, double lambda) {
    return fixed(degrees(phi), 6) + "\u00b0,  " + fixed(degrees(lambda), 6) + "\u00b0";
  };
  auto bearing = [](double deg) {
    // Bearings lie in [0, 360): one that rounds up to 360 reads as north.
    std::string text = fixed(deg, 4);
    // For example, 359.99996 prints as 360.0000 at four decimals. The test is on the text because
    // the number itself is still below 360.
    if (text == "360.0000") text = "0.0000";
    return rjust(text, 9) + " \u00b0T";
  };
  auto distance = [](double value, int decimals, const char* unit) {
    return rjust(fixed_commas(value, decimals), 12) + "  " + unit;
  };
  const std::string more = std::string(25, ' ') + ": ";
  const std::vector<std::string> lines{
      rule,
      "  RANGE & BEARING RESULTS",
      rule,
      "",
      "  From : " + position(phi1, lambda1),
      "  To   : " + position(phi2, lambda2),
      "  Model: " + model_name(model),
      "",
      "  Forward bearing (A\u2192B) : " + bearing(r.forward),
      "  Back bearing   (B\u2192A)  : " + bearing(r.back),
      "",
      "  Distance               : " + distance(r.distance, 2, "m"),
      more + distance(r.distance / kMetresPerNauticalMile, 4, "NM"),
      more + distance(r.distance / kMetresPerKilometre, 4, "km"),
      "",
      rule,
  };
  set_result(join_lines(lines));
}

}  // namespace corvalen

using corvalen::RangeBearingTool;
CORVALEN_TOOL_MODULE(RangeBearingTool)
