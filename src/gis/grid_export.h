// Writing a north-up grid of cell values as GeoTIFF (Float32, nodata, an
// optional count band) or ESRI ASCII grid through GDAL, with the CRS given
// by its EPSG code (crs.h). A write goes to a temporary folder beside the
// target and is renamed into place once whole, so a failed write keeps any
// old file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvalen::gis {

enum class GridFormat { GeoTiff, AsciiGrid };

// The format a file name asks for: .tif/.tiff GeoTIFF, .asc ESRI ASCII grid.
std::optional<GridFormat> grid_format_of(const std::string& path);

struct GridRaster {
  double west = 0.0;   // the grid's west edge
  double north = 0.0;  // and north edge, in the CRS's units
  double cell = 1.0;   // square cells
  int width = 0, height = 0;
  std::vector<double> values;  // width x height, north row first; NaN: no data
  std::vector<double> counts;  // empty, or a second band (GeoTIFF only)
  std::string crs;             // "EPSG:32631", or empty for none
  std::string description;     // what band 1 holds ("mean of Col 2 (depth)")
};

// Cells without points, unless a cell holds this value (grid_nodata).
inline constexpr double kNodata = -9999.0;

// The nodata value written: -9999, or the lowest Float32 when a cell holds -9999.
double grid_nodata(const GridRaster& raster);

// Writes the raster; returns the reason when it could not
// ("Could not write the grid: Permission denied").
std::optional<std::string> write_grid(const std::string& path, const GridRaster& raster, GridFormat format);

}  // namespace corvalen::gis
