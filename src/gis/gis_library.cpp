// The GDAL/PROJ side's table (gis_library.h).
#include "gis/gis_library.h"

namespace corvalen::gis {
namespace {
constexpr GisLibrary kLibrary{&crs_code, &crs_wkt, &epsg_crs_list, &write_grid, &write_tracks};
}  // namespace
}  // namespace corvalen::gis

extern "C" __attribute__((visibility("default"))) const corvalen::gis::GisLibrary* corvalen_gis_library() {
  return &corvalen::gis::kLibrary;
}
