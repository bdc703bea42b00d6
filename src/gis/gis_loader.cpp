// The calls that need GDAL or PROJ, made through libcorvalen-gis, which is
// loaded on the first of them (gis_library.h says why). It lies beside the
// framework library, in the build folder and installed alike.
#include <dlfcn.h>

#include <QFileInfo>
#include <QLibrary>
#include <mutex>

#include "core/paths.h"
#include "core/value_error.h"
#include "gis/gis_library.h"

namespace corvalen::gis {
namespace {

const GisLibrary& library() {
  static const GisLibrary* loaded = nullptr;
  static std::string problem;
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info{};
    // Any function of the framework library tells where that library is.
    if (dladdr(reinterpret_cast<void*>(&fs_path), &info) == 0 || info.dli_fname == nullptr) {
      problem = "the framework library's folder is not known";
      return;
    }
    const QString path = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + "/libcorvalen-gis.so";
    static QLibrary lib(path);
    using Entry = const GisLibrary* (*)();
    const auto entry = reinterpret_cast<Entry>(lib.resolve(CORVALEN_GIS_ENTRY));
    if (entry == nullptr) {
      problem = lib.errorString().toStdString();
      return;
    }
    loaded = entry();
  });
  if (loaded == nullptr) throw ValueError("GIS files cannot be written here: " + problem);
  return *loaded;
}

}  // namespace

std::string crs_code(const std::string& text, const std::string& field_label) {
  // An empty field is no CRS: nothing to look up, nothing to load.
  if (text.find_first_not_of(" \t\r\n\v\f") == std::string::npos) return {};
  return library().crs_code(text, field_label);
}

std::string crs_wkt(const std::string& code) {
  if (code.empty()) return {};
  return library().crs_wkt(code);
}

const std::vector<CrsEntry>& epsg_crs_list() { return library().epsg_crs_list(); }

std::optional<std::string> write_grid(const std::string& path, const GridRaster& raster, GridFormat format) {
  return library().write_grid(path, raster, format);
}

TrackWritten write_tracks(const std::string& path, TrackFormat format, std::vector<TrackSet> sets) {
  return library().write_tracks(path, format, std::move(sets));
}

}  // namespace corvalen::gis
