// The coordinate system of an HSX file as PROJ takes it: the header's
// projection (PRO), ellipsoid (ELL) and datum shift (DTM) records, with the
// INI geodesy keys and the HSP work units, become a PROJ definition. Only
// what the file states is used; a projection this code does not read is
// said so, never guessed. Free of Qt and GDAL, so tests drive it directly.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvalen::gis {

// The geodesy an HSX header gives, as written.
struct HsxGeodesy {
  std::vector<std::string> projection;     // PRO tokens after the tag: code, then its numbers
  std::vector<std::string> ellipsoid;      // ELL tokens: name, semi-major axis, inverse flattening
  std::vector<std::string> datum_shift;    // DTM tokens: the shift to WGS 84
  std::map<std::string, std::string> ini;  // the INI [Geodesy] keys
  std::optional<std::int64_t> work_units;  // HSP: 0 metres, 1 US survey feet, 2 international feet
};

struct HsxCrs {
  // "+proj=tmerc +lat_0=… +lon_0=… +k=… +x_0=… +y_0=… +a=… +rf=… +units=m …";
  // empty when the projection is not understood.
  std::string proj;
  // Why not, as a clause for a message ("the projection LCC is not one this
  // export reads").
  std::string problem;
  // Why its longitudes and latitudes are not WGS 84 although the projection
  // is understood (a datum shift it does not apply); empty when they are.
  std::string wgs84_problem;
  // The grid unit's name: "metres", "US survey feet", "international feet"
  // or "units of N m".
  std::string unit_name;
  // What was taken as given where the file is silent.
  std::vector<std::string> assumptions;

  bool understood() const { return !proj.empty(); }
};

HsxCrs crs_from_hsx(const HsxGeodesy& geodesy);

}  // namespace corvalen::gis
