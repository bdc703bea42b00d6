/*
 * Turns survey track sets into one GIS file through GDAL. write_tracks first settles a single
 * coordinate system for the whole output, because all the features share the layers it is given
 * to. It then has the driver fill a temporary file, lines before points, and renames that file
 * over the target as the last step. The helpers above it build the reference systems, check the
 * target and shape the layers. Failures travel as ValueError, and the catch block around the
 * writing removes the temporary file before passing them on.
 */
#include "gis/track_export.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>
#include <unistd.h>

#include "core/paths.h"
#include "core/value_error.h"
#include "gis/gdal_session.h"

namespace corvalen::gis {

namespace fs = std::filesystem;

namespace {

// The GDAL short name that GetDriverByName looks up. The empty string after the switch is reached
// only by a value outside the enum.
const char* driver_name(TrackFormat format) {
  switch (format) {
    case TrackFormat::GeoPackage: return "GPKG";
    case TrackFormat::Kml: return "KML";
    case TrackFormat::GeoJson: return "GeoJSON";
  }
  return "";
}

// The traditional axis order makes x the easting or longitude and y the northing or latitude,
// whatever order the definition itself declares. Text that PROJ rejects ends in a ValueError
// quoting it.
std::unique_ptr<OGRSpatialReference> srs_of(const std::string& proj) {
  auto srs = std::make_unique<OGRSpatialReference>();
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (srs->importFromProj4(proj.c_str()) != OGRERR_NONE) {
    throw ValueError("PROJ does not take the coordinate system " + proj);
  }
  return srs;
}

// EPSG:4326 officially lists latitude first. Without the axis strategy the x values written here,
// which are longitudes, would be taken as latitudes.
std::unique_ptr<OGRSpatialReference> wgs84() {
  auto srs = std::make_unique<OGRSpatialReference>();
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  srs->importFromEPSG(4326);
  return srs;
}

// Takes a set's grid coordinates to longitude and latitude on its own
// datum: its definition ties that datum to WGS 84 (without a shift), so
// these are WGS 84 as the survey had them.
class ToLonLat {
 public:
  explicit ToLonLat(const std::string& proj) : grid_(srs_of(proj)) {
    // The target system is cloned from the grid's own geographic base, so the transformation
    // undoes the projection and brings in no datum change. The clone is a new object owned here,
    // and its axis order is set again so that x comes back as longitude.
    geographic_.reset(grid_->CloneGeogCS());
    geographic_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    transform_.reset(OGRCreateCoordinateTransformation(grid_.get(), geographic_.get()));
    if (!transform_) throw ValueError("PROJ cannot take " + proj + " to longitude and latitude");
  }
  XY operator()(const XY& p, const std::string& file) const {
    // Transform overwrites its arguments, so it works on copies; p keeps the grid position for the
    // error message.
    double x = p.x, y = p.y;
    if (!transform_->Transform(1, &x, &y)) {
      throw ValueError(file + ": the grid position " + std::to_string(p.x) + ", " + std::to_string(p.y) +
                       " has no longitude and latitude");
    }
    return {x, y};
  }

 private:
  std::unique_ptr<OGRSpatialReference> grid_, geographic_;
  std::unique_ptr<OGRCoordinateTransformation> transform_;
};

// The folder and target must take a new file; says why not in words.
void check_target(const std::string& path) {
  const fs::path target = fs_path(path);
  std::error_code ec;
  // A bare name such as "day1.gpkg" has no parent path, so the current folder is the one tested.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (target.filename().empty()) throw ValueError("Could not write " + path + ": no file name");
  if (!fs::is_directory(folder, ec)) throw ValueError("Could not write " + path + ": the folder does not exist");
  const auto status = fs::status(target, ec);
  if (fs::exists(status)) {
    if (fs::is_directory(status)) throw ValueError("Could not write " + path + ": it is a folder");
    if (!fs::is_regular_file(status)) throw ValueError("Could not write " + path + ": it is not a regular file");
  }
  // The folder's permission is what counts: the export creates a new name in it and renames that
  // over the target, and never opens the old file for writing.
  if (::access(folder.c_str(), W_OK) != 0) {
    throw ValueError("Could not write " + path + ": " + std::strerror(errno));
  }
}

// A name beside the target that no file has, with the target's ending
// (drivers look at it).
std::string temporary_beside(const std::string& path) {
  const fs::path target = fs_path(path);
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For "out/day1.gpkg" a candidate looks like "out/.day1.123456789.part.gpkg". Staying in the
    // target's folder keeps the final rename within one file system.
    const fs::path candidate = target.parent_path() / ("." + target.stem().string() + "." +
                                                       std::to_string(random() % 1000000000) + ".part" +
                                                       target.extension().string());
    std::error_code ec;
    if (!fs::exists(candidate, ec)) return candidate.string();
  }
  throw ValueError("Could not write " + path + ": no free temporary name beside it");
}

// Chooses the optional column groups of a layer. make_layer's callers fill it by position, so the
// member order matters: {false, true, false} asks for the line columns alone.
struct Fields {
  bool kind = false;    // GeoJSON: lines and points in one layer
  bool line = false;
  bool point = false;
};

void add_field(OGRLayer* layer, const char* name, OGRFieldType type) {
  OGRFieldDefn field(name, type);
  if (layer->CreateField(&field) != OGRERR_NONE) throw ValueError(std::string("Could not add the field ") + name);
}

// Returns nullptr when the layer itself cannot be made, leaving the message to the caller; a
// column that cannot be added throws from add_field. The names must match those used by the
// SetField calls in write_tracks.
OGRLayer* make_layer(GDALDataset& ds, const char* name, OGRSpatialReference* srs, OGRwkbGeometryType type,
                     Fields f, char** options) {
  OGRLayer* layer = ds.CreateLayer(name, srs, type, options);
  if (layer == nullptr) return nullptr;
  add_field(layer, "name", OFTString);
  if (f.kind) add_field(layer, "kind", OFTString);
  add_field(layer, "file", OFTString);
  add_field(layer, "device", OFTInteger64);
  if (f.line) {
    add_field(layer, "positions", OFTInteger64);
    add_field(layer, "start_time", OFTString);
    add_field(layer, "end_time", OFTString);
    add_field(layer, "start_s", OFTReal);
    add_field(layer, "end_s", OFTReal);
  }
  if (f.point) {
    add_field(layer, "time", OFTString);
    add_field(layer, "seconds", OFTReal);
  }
  return layer;
}

// A missing value is stored as an explicit null, which readers can tell from an empty text.
void set_text(OGRFeature& f, const char* field, const std::optional<std::string>& v) {
  if (v) f.SetField(field, v->c_str());
  else f.SetFieldNull(f.GetFieldIndex(field));
}

// Null rather than 0 for a missing time, since 0 seconds past midnight is a real time.
void set_real(OGRFeature& f, const char* field, const std::optional<double>& v) {
  if (v) f.SetField(field, *v);
  else f.SetFieldNull(f.GetFieldIndex(field));
}

}  // namespace

// The sets come by value because the line loop empties each line's parts as it goes. Refusals over
// coordinate systems or the target come before the driver creates anything.
TrackWritten write_tracks(const std::string& path, TrackFormat format, std::vector<TrackSet> sets) {
  ensure_gdal();
  GdalErrors errors;
  TrackWritten written;
  const bool geographic_only = format != TrackFormat::GeoPackage;

  // ---- The coordinate system of the output ----
  std::vector<TrackSet*> used;
  // Sets without features are left out, so a file that adds nothing cannot force a refusal or a
  // reprojection. The pointers refer into sets, which must not grow or shrink from here on.
  for (auto& s : sets) {
    if (!s.lines.empty() || !s.points.empty()) used.push_back(&s);
  }
  if (used.empty()) throw ValueError("No positions or FIX events to export.");
  bool to_wgs84 = geographic_only;
  std::unique_ptr<OGRSpatialReference> srs;
  if (geographic_only) {
    for (const TrackSet* s : used) {
      // Without a definition the reason is why there is none; with one it is why its datum cannot
      // be taken as WGS 84. One such set refuses the whole export.
      const std::string why = s->proj.empty() ? s->problem : s->wgs84_problem;
      if (s->proj.empty() || !s->wgs84_problem.empty()) {
        throw ValueError(s->file + ": " + why + ". " + format_name(format) +
                         " holds WGS 84 longitudes and latitudes only: export as GeoPackage (.gpkg), which keeps the "
                         "grid coordinates.");
      }
    }
  } else {
    // Grids are compared by the text of their definitions, so two spellings of one grid count as
    // different. Sets that all lack a definition compare equal and share a layer without a CRS.
    const bool same = std::all_of(used.begin(), used.end(), [&](const TrackSet* s) { return s->proj == used[0]->proj; });
    if (!same) {
      // Differing grids can still share a layer as longitudes and latitudes, but only if each set
      // has a definition and no datum problem. One set without a CRS among others is enough to
      // refuse.
      const bool all_wgs84 =
          std::all_of(used.begin(), used.end(), [](const TrackSet* s) { return !s->proj.empty() && s->wgs84_problem.empty(); });
      if (!all_wgs84) {
        std::string list;
        for (const TrackSet* s : used) {
          list += (list.empty() ? "" : "; ") + s->file + ": " + (s->proj.empty() ? "no CRS (" + s->problem + ")" : s->proj);
        }
        throw ValueError("The files lie in grids that one GeoPackage layer cannot hold together (" + list +
                         "). Export them one at a time.");
      }
      to_wgs84 = true;
      written.reprojected = true;
    }
  }
  if (to_wgs84) {
    srs = wgs84();
    written.crs = "WGS 84 (EPSG:4326)";
  } else if (!used[0]->proj.empty()) {
    srs = srs_of(used[0]->proj);
    written.crs = used[0]->proj;
  } else {
    written.crs = "none";
  }

  check_target(path);
  const std::string temporary = temporary_beside(path);
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driver_name(format));
  if (driver == nullptr) throw ValueError(std::string("GDAL has no ") + format_name(format) + " driver");

  // Builds the error for the caller to throw. GDAL's own last message is preferred, and the text
  // passed in serves when GDAL said nothing.
  auto fail = [&](const std::string& what) -> ValueError {
    VSIUnlink(temporary.c_str());
    const std::string reason = errors.last().empty() ? what : errors.last();
    return ValueError("Could not write " + path + ": " + reason);
  };

  try {
    char** ds_options = nullptr;
    // Tells the KML driver which field becomes the placemark's name.
    if (format == TrackFormat::Kml) ds_options = CSLSetNameValue(ds_options, "NameField", "name");
    struct Closer {
      void operator()(GDALDataset* d) const { GDALClose(d); }
    };
    // Zero width, height and bands with an unknown data type is how GDAL is asked for a vector
    // dataset.
    std::unique_ptr<GDALDataset, Closer> ds(driver->Create(temporary.c_str(), 0, 0, 0, GDT_Unknown, ds_options));
    CSLDestroy(ds_options);
    if (!ds) throw fail("the driver could not create it");

    OGRLayer* lines = nullptr;
    OGRLayer* points = nullptr;
    if (format == TrackFormat::GeoJson) {
      char** options = nullptr;
      options = CSLSetNameValue(options, "RFC7946", "YES");
      // Ten decimals of a degree are about 0.01 mm on the ground; the driver's default under RFC
      // 7946 is seven, about 1 cm.
      options = CSLSetNameValue(options, "COORDINATE_PRECISION", "10");
      // Lines and points share this layer, hence the unknown geometry type and all three column
      // groups; the "kind" column tells the features apart.
      lines = points = make_layer(*ds, "track", srs.get(), wkbUnknown, {true, true, true}, options);
      CSLDestroy(options);
    } else {
      if (!srs) {
        // Grid coordinates without a CRS: GeoPackage's "undefined Cartesian"
        // system (srs_id -1), not its default of undefined geographic.
        srs = std::make_unique<OGRSpatialReference>();
        srs->SetLocalCS("Undefined Cartesian SRS");
      }
      lines = make_layer(*ds, "tracks", srs.get(), wkbMultiLineString, {false, true, false}, nullptr);
    }
    if (lines == nullptr) throw fail("could not make its layers");

    // Every line, then every point: KML writes one layer after the other.
    std::vector<std::unique_ptr<ToLonLat>> to_lon_lat(used.size());
    // One transformation per used set, at the same index. Without reprojection the slots stay null
    // and place returns the grid position unchanged.
    if (to_wgs84) {
      for (std::size_t i = 0; i < used.size(); ++i) to_lon_lat[i] = std::make_unique<ToLonLat>(used[i]->proj);
    }
    for (std::size_t i = 0; i < used.size(); ++i) {
      auto place = [&](const XY& p) { return to_lon_lat[i] ? (*to_lon_lat[i])(p, used[i]->file) : p; };
      for (TrackLine& l : used[i]->lines) {
        OGRFeature feature(lines->GetLayerDefn());
        feature.SetField("name", l.name.c_str());
        if (format == TrackFormat::GeoJson) feature.SetField("kind", "track");
        feature.SetField("file", l.file.c_str());
        feature.SetField("device", static_cast<GIntBig>(l.device));
        feature.SetField("positions", static_cast<GIntBig>(l.positions));
        set_text(feature, "start_time", l.start_time);
        set_text(feature, "end_time", l.end_time);
        set_real(feature, "start_s", l.start_s);
        set_real(feature, "end_s", l.end_s);
        auto geometry = std::make_unique<OGRMultiLineString>();
        for (const auto& part : l.parts) {
          auto line = std::make_unique<OGRLineString>();
          // Sizes the line once, without zeroing, because the loop sets each point.
          line->setNumPoints(static_cast<int>(part.size()), false);
          for (std::size_t k = 0; k < part.size(); ++k) {
            const XY p = place(part[k]);
            line->setPoint(static_cast<int>(k), p.x, p.y);
          }
          // Ownership passes to the collection, as it does to the feature below; release()
          // prevents a second delete.
          geometry->addGeometryDirectly(line.release());
        }
        feature.SetGeometryDirectly(geometry.release());
        if (lines->CreateFeature(&feature) != OGRERR_NONE) throw fail("could not add a line");
        ++written.lines;
        // Swapping with an empty vector gives the memory back at once, where clear() would leave
        // the capacity allocated.
        std::vector<std::vector<XY>>().swap(l.parts);
      }
    }
    // KML takes a layer's features only until the next layer is made.
    if (points == nullptr) points = make_layer(*ds, "fixes", srs.get(), wkbPoint, {false, false, true}, nullptr);
    if (points == nullptr) throw fail("could not make its layers");
    for (std::size_t i = 0; i < used.size(); ++i) {
      auto place = [&](const XY& p) { return to_lon_lat[i] ? (*to_lon_lat[i])(p, used[i]->file) : p; };
      for (const TrackPoint& p : used[i]->points) {
        OGRFeature feature(points->GetLayerDefn());
        feature.SetField("name", p.name.c_str());
        if (format == TrackFormat::GeoJson) feature.SetField("kind", "fix");
        feature.SetField("file", p.file.c_str());
        feature.SetField("device", static_cast<GIntBig>(p.device));
        set_text(feature, "time", p.time);
        set_real(feature, "seconds", p.seconds);
        const XY at = place(p.at);
        feature.SetGeometryDirectly(new OGRPoint(at.x, at.y));
        if (points->CreateFeature(&feature) != OGRERR_NONE) throw fail("could not add a point");
        ++written.points;
      }
    }
    // Closing writes what the driver still holds (a GeoPackage commits here).
    ds.reset();
    // Closing through reset() returns no status, so a failed commit shows up only in the recorded
    // errors. The empty text is never used, because last() is known to hold a message.
    if (!errors.last().empty()) throw fail("");
  } catch (...) {
    // Also catches what place and add_field throw. The dataset is closed during unwinding, before
    // this runs, so anything the close wrote under the temporary name goes too.
    VSIUnlink(temporary.c_str());
    throw;
  }
  std::error_code ec;
  // Replaces an existing target in one step; until then the old file is untouched.
  fs::rename(fs_path(temporary), fs_path(path), ec);
  if (ec) {
    VSIUnlink(temporary.c_str());
    throw ValueError("Could not write " + path + ": " + ec.message());
  }
  return written;
}

}  // namespace corvalen::gis
