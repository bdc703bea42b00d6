// GDAL and PROJ pull in over a hundred libraries: loaded with the tool
// modules they would cost every start (of the window and of each runner
// call) a few tenths of a second. So the functions that need them live in
// a library of their own, libcorvalen-gis, beside the framework library, and
// the declarations in crs.h, grid_export.h and track_export.h load it on the
// first call that needs GDAL or PROJ. This is the table it hands over.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gis/crs.h"
#include "gis/grid_export.h"
#include "gis/track_export.h"

namespace corvalen::gis {

struct GisLibrary {
  std::string (*crs_code)(const std::string& text, const std::string& field_label);
  std::string (*crs_wkt)(const std::string& code);
  const std::vector<CrsEntry>& (*epsg_crs_list)();
  std::optional<std::string> (*write_grid)(const std::string& path, const GridRaster& raster, GridFormat format);
  TrackWritten (*write_tracks)(const std::string& path, TrackFormat format, std::vector<TrackSet> sets);
};

}  // namespace corvalen::gis

// The library's one exported symbol.
#define CORVALEN_GIS_ENTRY "corvalen_gis_library"
