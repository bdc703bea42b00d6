// Survey tracks written for GIS through GDAL/OGR: lines (one feature per
// file and device, its parts split at gaps) and event points, as a
// GeoPackage in the files' own grid, or as KML or GeoJSON in WGS 84
// longitude and latitude. The file is written under a temporary name beside
// the target and renamed into place once whole, so a failed export keeps
// any old file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvalen::gis {

enum class TrackFormat { GeoPackage, Kml, GeoJson };

// The format a file name asks for by its ending (.gpkg, .kml, .geojson or
// .json; letter case ignored); nullopt for any other.
std::optional<TrackFormat> track_format(const std::string& path);
// "GeoPackage", "KML", "GeoJSON".
const char* format_name(TrackFormat format);

struct XY {
  double x = 0.0;
  double y = 0.0;
};

struct TrackLine {
  std::string name;  // the device's name
  std::string file;  // the file's name
  std::int64_t device = 0;
  std::int64_t positions = 0;                       // positions read for the device
  std::optional<std::string> start_time, end_time;  // ISO 8601 UTC; none without a date
  std::optional<double> start_s, end_s;             // seconds past midnight as recorded
  std::vector<std::vector<XY>> parts;               // each of two points or more
};

struct TrackPoint {
  std::string name;  // the event number as written
  std::string file;
  std::int64_t device = 0;
  std::optional<std::string> time;  // ISO 8601 UTC
  std::optional<double> seconds;
  XY at;
};

// One file's features, in its grid.
struct TrackSet {
  std::string file;           // its name, for messages
  std::string proj;           // the grid's PROJ definition; empty: no CRS known
  std::string problem;        // why there is none
  std::string wgs84_problem;  // why the grid cannot be taken to WGS 84 (with proj set)
  std::vector<TrackLine> lines;
  std::vector<TrackPoint> points;
};

struct TrackWritten {
  std::string crs;  // what the coordinates are: the PROJ definition, "WGS 84 (EPSG:4326)" or "none"
  bool reprojected = false;  // the files' grids differ: a GeoPackage in WGS 84
  std::size_t lines = 0;
  std::size_t points = 0;
};

// Writes the sets to path, releasing each line's points once written (a
// long track is held once, not twice). Throws ValueError with the reason when refused:
// KML and GeoJSON with a file whose grid is not known in WGS 84, a
// GeoPackage of files in grids that cannot share one layer, or a target
// that cannot be written.
TrackWritten write_tracks(const std::string& path, TrackFormat format, std::vector<TrackSet> sets);

}  // namespace corvalen::gis
