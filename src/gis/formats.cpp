// What the GIS files need without GDAL or PROJ: file endings, names and the
// nodata rule. Built into both the loader and the GDAL side, so that asking
// what a file name means never loads GDAL.
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <limits>

#include "core/paths.h"
#include "gis/crs.h"
#include "gis/grid_export.h"
#include "gis/track_export.h"

namespace corvalen::gis {

std::optional<GridFormat> grid_format_of(const std::string& path) {
  const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
  if (suffix == "tif" || suffix == "tiff") return GridFormat::GeoTiff;
  if (suffix == "asc") return GridFormat::AsciiGrid;
  return std::nullopt;
}

double grid_nodata(const GridRaster& raster) {
  for (const double v : raster.values) {
    if (v == kNodata) return -std::numeric_limits<float>::max();
  }
  return kNodata;
}

std::optional<TrackFormat> track_format(const std::string& path) {
  std::string ext = fs_path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".gpkg") return TrackFormat::GeoPackage;
  if (ext == ".kml") return TrackFormat::Kml;
  if (ext == ".geojson" || ext == ".json") return TrackFormat::GeoJson;
  return std::nullopt;
}

const char* format_name(TrackFormat format) {
  switch (format) {
    case TrackFormat::GeoPackage: return "GeoPackage";
    case TrackFormat::Kml: return "KML";
    case TrackFormat::GeoJson: return "GeoJSON";
  }
  return "";
}

std::string crs_entry_text(const CrsEntry& entry) { return entry.code + " \u2014 " + entry.name; }

}  // namespace corvalen::gis
