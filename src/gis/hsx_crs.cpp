/*
 * Builds a PROJ string for a Transverse Mercator grid from the geodesy records of a file.
 * crs_from_hsx settles the projection first, then the ellipsoid, the datum shift and the grid
 * unit, and joins the pieces at the end. Something it cannot read or reconcile ends the work with
 * an empty proj and a problem text, while a gap it can fill is filled and noted in assumptions. A
 * nonzero datum shift is neither: the string is still built, and wgs84_problem tells why positions
 * cannot be taken on to WGS 84.
 */
#include "gis/hsx_crs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <string_view>

#include "core/number_text.h"

namespace corvalen::gis {

namespace {

// The two feet differ by about 6e-7 m. At an easting of 2,000,000 feet that is already 1.2 m, so
// they are kept apart.
constexpr double kUsSurveyFoot = 1200.0 / 3937.0;
constexpr double kFoot = 0.3048;

// A number as PROJ reads it back exactly (shortest round trip).
std::string num(double v) { return fmt::format("{}", v); }

// Letters and digits only, lower case: "WGS-84", "wgs 84" and "WGS84" agree.
std::string folded(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// folded_name is compared with folded() output, so a new entry must be lower case with no blanks
// or punctuation, or it will not match.
struct NamedEllipsoid {
  const char* folded_name;
  const char* proj;
};

// Ellipsoid names as acquisition software writes them -> PROJ's names.
constexpr NamedEllipsoid kEllipsoids[] = {
    {"wgs84", "WGS84"},         {"grs80", "GRS80"},       {"grs1980", "GRS80"},
    {"wgs72", "WGS72"},         {"clarke1866", "clrk66"}, {"clarke1880", "clrk80"},
    {"international", "intl"}, {"international1924", "intl"}, {"hayford", "intl"},
    {"bessel", "bessel"},       {"bessel1841", "bessel"}, {"airy", "airy"},
    {"airy1830", "airy"},       {"krassovsky", "krass"},  {"krassovsky1940", "krass"},
    {"krasovsky1940", "krass"},
};

const char* proj_ellipsoid(std::string_view name) {
  const std::string f = folded(name);
  for (const auto& e : kEllipsoids) {
    if (f == e.folded_name) return e.proj;
  }
  return nullptr;
}

// An empty value counts as a missing key, so callers fall back in the same way for both.
std::optional<std::string> ini(const HsxGeodesy& g, const char* key) {
  const auto it = g.ini.find(key);
  if (it == g.ini.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

struct Unit {
  std::string proj;  // "+units=m" or "+to_meter=…"
  std::string name;
};

// Takes the length of one unit in metres. The tolerance of 1e-12 is far below the gap between the
// two feet. A factor rounded to 0.3048006096 misses the US survey foot by 1.2e-12 and is written
// as +to_meter=0.3048006096, which keeps the scale as given. Zero, negative and non-finite factors
// give nullopt.
std::optional<Unit> unit_of_factor(double metres) {
  if (!(metres > 0.0) || !std::isfinite(metres)) return std::nullopt;
  if (std::abs(metres - 1.0) < 1e-12) return Unit{"+units=m", "metres"};
  if (std::abs(metres - kUsSurveyFoot) < 1e-12) return Unit{"+units=us-ft", "US survey feet"};
  if (std::abs(metres - kFoot) < 1e-12) return Unit{"+units=ft", "international feet"};
  return Unit{"+to_meter=" + num(metres), "units of " + num(metres) + " m"};
}

std::optional<Unit> unit_of_name(std::string_view name) {
  const std::string f = folded(name);
  if (f == "meters" || f == "metres" || f == "meter" || f == "metre" || f == "m") return unit_of_factor(1.0);
  if (f == "ussurveyfeet" || f == "ussurveyfoot" || f == "usfeet" || f == "usfoot" || f == "usft") {
    return unit_of_factor(kUsSurveyFoot);
  }
  // Feet with no further word are read as international feet; the US foot has to be named as such.
  if (f == "internationalfeet" || f == "internationalfoot" || f == "feet" || f == "foot" || f == "ft") {
    return unit_of_factor(kFoot);
  }
  return std::nullopt;
}

// The grid unit: the INI factor, else the INI unit name, else the HSP work
// units, else metres (said so).
Unit grid_unit(const HsxGeodesy& g, std::vector<std::string>& assumptions) {
  // A factor that is no number or not positive is passed over, and the search goes on with the
  // unit name.
  if (const auto factor = ini(g, "Units")) {
    if (const auto v = parse_number(*factor)) {
      if (auto u = unit_of_factor(*v)) return *u;
    }
  }
  if (const auto name = ini(g, "UnitsName")) {
    if (auto u = unit_of_name(*name)) return *u;
  }
  // A number other than 0, 1 or 2 falls through to the metres assumption.
  if (g.work_units) {
    if (*g.work_units == 0) return *unit_of_factor(1.0);
    if (*g.work_units == 1) return *unit_of_factor(kUsSurveyFoot);
    if (*g.work_units == 2) return *unit_of_factor(kFoot);
  }
  assumptions.emplace_back("the file names no grid unit: metres assumed");
  return *unit_of_factor(1.0);
}

// "UTM-17N", "UTM 17 S" -> the hemisphere's letter, when the zone name is a UTM zone's.
std::optional<char> utm_hemisphere(const HsxGeodesy& g) {
  const auto name = ini(g, "ZoneName");
  if (!name) return std::nullopt;
  const std::string f = folded(*name);
  // Five characters is the shortest match: "utm", one digit and the letter. "UTM-17N" folds to
  // "utm17n", the "17" between passes the digit check, and 'n' is returned. "UTM zone 17N" fails
  // at the 'z'.
  if (f.size() < 5 || f.compare(0, 3, "utm") != 0) return std::nullopt;
  const char last = f.back();
  if (last != 'n' && last != 's') return std::nullopt;
  if (!std::all_of(f.begin() + 3, f.end() - 1, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  return last;
}

}  // namespace

HsxCrs crs_from_hsx(const HsxGeodesy& g) {
  HsxCrs out;
  // Clears proj so that a refused result carries no usable string; assumptions noted up to then
  // stay in it.
  auto refuse = [&out](std::string why) {
    out.proj.clear();
    out.problem = std::move(why);
    return out;
  };

  // ---- The projection ----
  if (g.projection.empty()) {
    return refuse(ini(g, "Projection") ? "the file has no PRO record (only INI Projection=" + *ini(g, "Projection") + ")"
                                       : "the file has no projection (PRO record)");
  }
  const std::string& code = g.projection[0];
  if (code != "TME") return refuse("the projection " + code + " is not one this export reads (only TME, Transverse Mercator)");
  std::vector<double> v;
  // Field 0 is the code, so field i lands in v[i - 1], and fields past the fifth are ignored. "TME
  // -81 0.9996 0 500000 0" gives v = {-81, 0.9996, 0, 500000, 0}.
  for (std::size_t i = 1; i < g.projection.size() && i <= 5; ++i) {
    const auto n = parse_number(g.projection[i]);
    if (!n || !std::isfinite(*n)) return refuse("PRO TME field " + std::to_string(i) + " (" + g.projection[i] + ") is not a number");
    v.push_back(*n);
  }
  // PRO TME central-meridian scale-factor origin-latitude false-easting false-northing.
  if (v.size() < 2) return refuse("PRO TME gives no central meridian and scale factor");
  const double lon_0 = v[0], k = v[1];
  const double lat_0 = v.size() > 2 ? v[2] : 0.0;
  if (!(lon_0 >= -180.0 && lon_0 <= 180.0)) return refuse("PRO TME central meridian " + num(lon_0) + " lies outside \u00b1180\u00b0");
  if (!(k >= 0.5 && k <= 1.5)) return refuse("PRO TME scale factor " + num(k) + " is no scale factor (0.5 to 1.5)");
  if (!(lat_0 >= -90.0 && lat_0 <= 90.0)) return refuse("PRO TME origin latitude " + num(lat_0) + " lies outside \u00b190\u00b0");
  if (v.size() <= 2) out.assumptions.emplace_back("PRO TME gives no origin latitude: the equator assumed");
  double x_0 = 0.0, y_0 = 0.0;
  // The false origin is taken only as a pair: with four values the lone easting is not used, and
  // the zone name must supply both.
  if (v.size() >= 5) {
    x_0 = v[3];
    y_0 = v[4];
  } else if (const auto hemisphere = utm_hemisphere(g)) {
    // A UTM zone's false origin, as its zone name says.
    x_0 = 500000.0;
    // Southern zones count northings from 10,000,000 m at the equator, so that they stay positive
    // south of it.
    y_0 = *hemisphere == 's' ? 10000000.0 : 0.0;
    out.assumptions.emplace_back("PRO TME gives no false easting and northing: those of " + *ini(g, "ZoneName") + " taken");
  } else {
    return refuse("PRO TME gives no false easting and northing");
  }

  // The INI block, where it says, must agree.
  if (const auto cm = ini(g, "CentralMeridian")) {
    const auto value = parse_number(*cm);
    // An INI meridian that is no number is not held against the PRO record; only a readable,
    // different one is.
    if (value && std::abs(*value - lon_0) > 1e-9) {
      return refuse("PRO and INI disagree on the central meridian (" + num(lon_0) + " and " + num(*value) + ")");
    }
  }
  // "UTM" is no contradiction, since UTM zones are themselves Transverse Mercator.
  if (const auto p = ini(g, "Projection"); p && *p != "TME" && *p != "UTM") {
    return refuse("PRO (TME) and INI (Projection=" + *p + ") disagree on the projection");
  }

  // ---- The ellipsoid ----
  std::string ellipsoid;
  bool wgs84_ellipsoid = false;
  if (!g.ellipsoid.empty()) {
    const std::string& name = g.ellipsoid[0];
    // With three fields the numbers decide and the name serves only for messages. The size of the
    // third tells its meaning: 0 is a sphere, 298.257223563 an inverse flattening, 6356752.3 a
    // semi-minor axis, which may not exceed the semi-major one. With fewer fields the name is
    // looked up.
    if (g.ellipsoid.size() >= 3) {
      const auto a = parse_number(g.ellipsoid[1]);
      const auto second = parse_number(g.ellipsoid[2]);
      if (!a || !second || !(*a > 6.3e6 && *a < 6.4e6)) {
        return refuse("the ellipsoid (ELL " + name + " " + g.ellipsoid[1] + " " + g.ellipsoid[2] + ") is not one of the Earth");
      }
      if (*second == 0.0) {
        ellipsoid = "+R=" + num(*a);
      } else if (*second > 250.0 && *second < 350.0) {
        ellipsoid = "+a=" + num(*a) + " +rf=" + num(*second);
        wgs84_ellipsoid = *a == 6378137.0 && std::abs(*second - 298.257223563) < 1e-9;
      } else if (*second > 6.3e6 && *second <= *a) {
        ellipsoid = "+a=" + num(*a) + " +b=" + num(*second);  // a semi-minor axis
      } else {
        return refuse("the ellipsoid (ELL " + name + ") has no inverse flattening or semi-minor axis");
      }
    } else if (const char* known = proj_ellipsoid(name)) {
      ellipsoid = std::string("+ellps=") + known;
      wgs84_ellipsoid = std::string_view(known) == "WGS84";
    } else {
      return refuse("the ellipsoid " + name + " is not one this export knows");
    }
  } else if (const auto name = ini(g, "Ellipsoid")) {
    const char* known = proj_ellipsoid(*name);
    if (known == nullptr) return refuse("the ellipsoid " + *name + " is not one this export knows");
    ellipsoid = std::string("+ellps=") + known;
    wgs84_ellipsoid = std::string_view(known) == "WGS84";
  } else {
    return refuse("the file names no ellipsoid (ELL record)");
  }

  // ---- The datum shift ----
  // Positions are projected from the receiver's WGS 84 after this shift: a
  // zero shift (or none) makes the grid's geographic coordinates WGS 84.
  bool shifted = false;
  for (const auto& t : g.datum_shift) {
    const auto n = parse_number(t);
    // A field that is no number counts as a shift, so an unreadable record is not mistaken for a
    // zero one.
    if (!n || *n != 0.0) shifted = true;
  }
  std::string datum;
  if (shifted) {
    std::string text;
    for (const auto& t : g.datum_shift) text += " " + t;
    out.wgs84_problem = "its datum shift to WGS 84 (DTM" + text + ") is not applied by this export";
  } else {
    if (g.datum_shift.empty() && !wgs84_ellipsoid) {
      out.assumptions.emplace_back("the file gives no datum shift (DTM): none assumed");
    }
    // Starts with its own blank, so that leaving it out in the shifted case leaves no gap in the
    // joined string.
    datum = " +towgs84=0,0,0,0,0,0,0";
  }

  const Unit unit = grid_unit(g, out.assumptions);
  out.unit_name = unit.name;
  // PROJ reads +x_0 and +y_0 in metres whatever +units says, so the note matters only for other
  // units and a nonzero origin.
  if (unit.proj != "+units=m" && (x_0 != 0.0 || y_0 != 0.0)) {
    out.assumptions.emplace_back("the false easting and northing are taken as metres");
  }
  // With +type=crs PROJ reads the string as a CRS rather than a bare conversion. A northern UTM
  // zone 17 starts "+proj=tmerc +lat_0=0 +lon_0=-81 +k=0.9996 +x_0=500000 +y_0=0".
  out.proj = "+proj=tmerc +lat_0=" + num(lat_0) + " +lon_0=" + num(lon_0) + " +k=" + num(k) + " +x_0=" + num(x_0) +
             " +y_0=" + num(y_0) + " " + ellipsoid + datum + " " + unit.proj + " +no_defs +type=crs";
  return out;
}

}  // namespace corvalen::gis
