// An HSX header's geodesy as a PROJ definition: what each record and INI key
// gives, what is assumed where the file is silent, and the files whose
// projection is not understood, each with its reason.
#include <gtest/gtest.h>
#include <proj.h>

#include <string>
#include <vector>

#include "gis/hsx_crs.h"

namespace corvalen::gis {
namespace {

using Tokens = std::vector<std::string>;

// After the projection name come the central meridian, scale factor, latitude of origin, false
// easting and false northing. The trailing zeros must not reach the definition: -81.0000000000 is
// expected as +lon_0=-81.
const Tokens kUtm17 = {"TME", "-81.0000000000", "0.9996000000", "0.0000000000", "500000.0000000000", "0.0000000000"};
const Tokens kWgs84 = {"WGS-84", "6378137.000", "298.257223563"};
// Seven zeros are a stated shift, so no assumption is expected. An empty record gives the same
// +towgs84=0,0,0,0,0,0,0 but must add the assumption that none was given.
const Tokens kNoShift = {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"};

struct CrsCase {
  const char* name;
  // Braced in the order PRO, ELL and DTM tokens, INI keys, then an optional unit code. In the rows
  // below, code 1 gives us-ft and 0 gives metres, unless INI Units says otherwise: 0 with Units
  // 0.3048 gives ft. With nullopt and no INI unit, metres become an assumption.
  HsxGeodesy geodesy;
  std::string proj;     // expected definition; empty when not understood
  std::string problem;  // expected reason when not understood, or the WGS 84 problem
  std::vector<std::string> assumptions;
};

// One table serves both tests, built on the first call and kept until the program ends, so the
// reference stays valid. Some rows work as pairs: a PRO record without false easting and northing
// is accepted when ZoneName is UTM-55S (500000 and 10000000 are taken), and refused when no zone
// name is there.
const std::vector<CrsCase>& cases() {
  static const std::vector<CrsCase> c = {
      {"utm_zone_as_logged",
       {kUtm17, kWgs84, kNoShift, {{"CentralMeridian", "-81.0000000000"}, {"Projection", "TME"}, {"Units", "1.000000000000"}}, 0},
       "+proj=tmerc +lat_0=0 +lon_0=-81 +k=0.9996 +x_0=500000 +y_0=0 +a=6378137 +rf=298.257223563 "
       "+towgs84=0,0,0,0,0,0,0 +units=m +no_defs +type=crs",
       "",
       {}},
      {"southern_zone_origin_from_its_name",
       {{"TME", "147", "0.9996", "0"}, kWgs84, kNoShift, {{"ZoneName", "UTM-55S"}}, 0},
       "+proj=tmerc +lat_0=0 +lon_0=147 +k=0.9996 +x_0=500000 +y_0=10000000 +a=6378137 +rf=298.257223563 "
       "+towgs84=0,0,0,0,0,0,0 +units=m +no_defs +type=crs",
       "",
       {"PRO TME gives no false easting and northing: those of UTM-55S taken"}},
      {"us_survey_feet_from_hsp",
       {{"TME", "-87.5", "0.99996", "30", "200000", "0"}, {"GRS-80"}, {}, {}, 1},
       "+proj=tmerc +lat_0=30 +lon_0=-87.5 +k=0.99996 +x_0=200000 +y_0=0 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 "
       "+units=us-ft +no_defs +type=crs",
       "",
       {"the file gives no datum shift (DTM): none assumed", "the false easting and northing are taken as metres"}},
      {"ini_unit_factor_and_ellipsoid_name",
       {{"TME", "9", "0.9996", "0", "500000", "0"}, {}, kNoShift, {{"Ellipsoid", "International 1924"}, {"Units", "0.3048"}}, 0},
       "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=intl +towgs84=0,0,0,0,0,0,0 +units=ft "
       "+no_defs +type=crs",
       "",
       {"the false easting and northing are taken as metres"}},
      {"no_unit_anywhere",
       {kUtm17, kWgs84, kNoShift, {}, std::nullopt},
       "+proj=tmerc +lat_0=0 +lon_0=-81 +k=0.9996 +x_0=500000 +y_0=0 +a=6378137 +rf=298.257223563 "
       "+towgs84=0,0,0,0,0,0,0 +units=m +no_defs +type=crs",
       "",
       {"the file names no grid unit: metres assumed"}},
      {"datum_shift_not_applied",
       {kUtm17, {"Clarke-1866"}, {"-8.0", "160.0", "176.0", "0", "0", "0", "0"}, {}, 0},
       "+proj=tmerc +lat_0=0 +lon_0=-81 +k=0.9996 +x_0=500000 +y_0=0 +ellps=clrk66 +units=m +no_defs +type=crs",
       "its datum shift to WGS 84 (DTM -8.0 160.0 176.0 0 0 0 0) is not applied by this export",
       {}},
      // Not understood: no definition, and the reason.
      {"no_pro_record", {{}, kWgs84, kNoShift, {{"Projection", "UTM"}}, 0}, "",
       "the file has no PRO record (only INI Projection=UTM)", {}},
      {"other_projection", {{"LCC", "-81.0", "33.0", "45.0", "0.0", "0.0"}, kWgs84, kNoShift, {}, 0}, "",
       "the projection LCC is not one this export reads (only TME, Transverse Mercator)", {}},
      {"decimal_comma", {{"TME", "-81", "0,9996", "0", "500000", "0"}, kWgs84, kNoShift, {}, 0}, "",
       "PRO TME field 2 (0,9996) is not a number", {}},
      {"scale_factor_out_of_place", {{"TME", "-81", "0", "0.9996", "500000", "0"}, kWgs84, kNoShift, {}, 0}, "",
       "PRO TME scale factor 0 is no scale factor (0.5 to 1.5)", {}},
      {"ini_disagrees", {kUtm17, kWgs84, kNoShift, {{"CentralMeridian", "-75"}}, 0}, "",
       "PRO and INI disagree on the central meridian (-81 and -75)", {}},
      {"no_false_origin", {{"TME", "-81", "0.9996", "0"}, kWgs84, kNoShift, {}, 0}, "",
       "PRO TME gives no false easting and northing", {}},
      {"unknown_ellipsoid", {kUtm17, {"Everest-Pakistan"}, kNoShift, {}, 0}, "",
       "the ellipsoid Everest-Pakistan is not one this export knows", {}},
      {"no_ellipsoid", {kUtm17, {}, kNoShift, {}, 0}, "", "the file names no ellipsoid (ELL record)", {}},
  };
  return c;
}

TEST(HsxCrs, DefinitionsAndReasons) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    const HsxCrs crs = crs_from_hsx(c.geodesy);
    EXPECT_EQ(crs.proj, c.proj);
    // An empty proj in the table is what marks a row as not understood, so a new row must leave it
    // empty only for a refusal.
    EXPECT_EQ(crs.understood(), !c.proj.empty());
    // One column serves two fields. The datum_shift_not_applied row has a definition and still a
    // WGS 84 problem; a refused row is compared by its reason instead.
    EXPECT_EQ(crs.understood() ? crs.wgs84_problem : crs.problem, c.problem);
    // The whole list is compared, order included, so an extra or missing assumption fails as well.
    EXPECT_EQ(crs.assumptions, c.assumptions);
  }
}

TEST(HsxCrs, PROJTakesEveryDefinition) {
  PJ_CONTEXT* ctx = proj_context_create();
  for (const auto& c : cases()) {
    // Refused rows have no definition to hand to PROJ.
    if (c.proj.empty()) continue;
    SCOPED_TRACE(c.name);
    PJ* pj = proj_create(ctx, c.proj.c_str());
    // ASSERT leaves the test at the first definition PROJ rejects, so later rows are not tried;
    // the message carries PROJ's own reason.
    ASSERT_NE(pj, nullptr) << proj_context_errno_string(ctx, proj_context_errno(ctx));
    // A grid (bound to WGS 84 where the file ties it so), not just any operation.
    const PJ_TYPE type = proj_get_type(pj);
    // A definition with +towgs84 becomes a bound CRS around the grid; the Clarke-1866 row carries
    // none and is a plain projected CRS. Without +type=crs PROJ would read the string as a
    // coordinate operation.
    EXPECT_TRUE(type == PJ_TYPE_PROJECTED_CRS || type == PJ_TYPE_BOUND_CRS) << type;
    proj_destroy(pj);
  }
  // Comes after the loop because the objects made in it belong to this context.
  proj_context_destroy(ctx);
}

}  // namespace
}  // namespace corvalen::gis
