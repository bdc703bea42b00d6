/*
 * Writes a raster in three stages: an in-memory dataset is filled row by row, the format's driver
 * copies it into a temporary folder, and the finished files are renamed into place. Failures come
 * back as text through failed(), and success as nullopt. The GdalErrors object is made before the
 * datasets and so outlives them, which means errors raised while they close are still caught.
 */
#include "gis/grid_export.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "gis/crs.h"
#include "gis/gdal_session.h"

namespace corvalen::gis {
namespace {


std::string failed(const std::string& reason) { return "Could not write the grid: " + reason; }

struct Dataset {
  GDALDatasetH h = nullptr;
  ~Dataset() {
    if (h) GDALClose(h);
  }
  // Closes it, which finishes the file; false when GDAL reported a failure then.
  bool close(const GdalErrors& errors) {
    const std::string before = errors.last();
    if (h) GDALClose(h);
    // Cleared so that the destructor does not close the same handle again.
    h = nullptr;
    return errors.last() == before;
  }
};

}  // namespace

std::optional<std::string> write_grid(const std::string& path, const GridRaster& raster, GridFormat format) {
  if (raster.width <= 0 || raster.height <= 0) return failed("the map has no cells");
  ensure_gdal();
  GdalErrors errors;
  // No side files of GDAL's own (.aux.xml): the grid is all.
  CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");

  const QFileInfo target(QString::fromStdString(path));
  if (target.isDir()) return failed(path + " is a folder");
  // Beside the target, hence normally on the same file system, which a rename needs. On an early
  // return the destructor removes the folder with any half-written file.
  QTemporaryDir temp(target.absoluteDir().filePath(QStringLiteral(".grid-XXXXXX")));
  if (!temp.isValid()) return failed(temp.errorString().toStdString());
  const std::string temp_path = QDir(temp.path()).filePath(target.fileName()).toStdString();
  const double nodata = grid_nodata(raster);
  const std::string wkt = crs_wkt(raster.crs);

  // Built in memory, then copied by the format's driver (ESRI ASCII grids are written only that way).
  GDALDriverH mem = GDALGetDriverByName("MEM");
  // An ASCII grid holds one band, so counts are dropped for it even when the raster has them.
  const int bands = format == GridFormat::GeoTiff && !raster.counts.empty() ? 2 : 1;
  Dataset src;
  src.h = GDALCreate(mem, "", raster.width, raster.height, bands, GDT_Float32, nullptr);
  if (!src.h) return failed(errors.last().empty() ? "GDAL could not make the grid" : errors.last());
  // The row step is negative because rows run from north to south: with north 100 and cell 2, row
  // 3 starts at 94.
  double transform[6] = {raster.west, raster.cell, 0.0, raster.north, 0.0, -raster.cell};
  GDALSetGeoTransform(src.h, transform);
  if (!wkt.empty()) GDALSetProjection(src.h, wkt.c_str());
  if (raster.crs.empty()) {
    GDALSetMetadataItem(src.h, "CRS", "none: the point file's coordinates have no coordinate reference system given",
                        nullptr);
  }
  std::vector<float> row(static_cast<std::size_t>(raster.width));
  for (int b = 1; b <= bands; ++b) {
    GDALRasterBandH band = GDALGetRasterBand(src.h, b);
    const std::vector<double>& data = b == 1 ? raster.values : raster.counts;
    if (b == 1) {
      GDALSetRasterNoDataValue(band, nodata);
      GDALSetDescription(band, raster.description.c_str());
    } else {
      GDALSetDescription(band, "points per cell");
    }
    for (int y = 0; y < raster.height; ++y) {
      for (int x = 0; x < raster.width; ++x) {
        // Both vectors must hold width x height values when used. With width 4, row 2 and column 1
        // read index 9; the cast comes first so that the product is not computed in int.
        const double v = data[static_cast<std::size_t>(y) * raster.width + x];
        // An empty cell becomes the nodata value in band 1, but a plain 0 in the count band, which
        // has no nodata value set.
        row[static_cast<std::size_t>(x)] = static_cast<float>(std::isnan(v) ? (b == 1 ? nodata : 0.0) : v);
      }
      if (GDALRasterIO(band, GF_Write, 0, y, raster.width, 1, row.data(), raster.width, 1, GDT_Float32, 0, 0) != CE_None) {
        return failed(errors.last());
      }
    }
  }

  GDALDriverH driver = GDALGetDriverByName(format == GridFormat::GeoTiff ? "GTiff" : "AAIGrid");
  if (!driver) return failed("GDAL has no driver for this format");
  char** options = nullptr;
  if (format == GridFormat::GeoTiff) {
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    options = CSLSetNameValue(options, "TILED", "YES");
  } else {
    // Gives the header a single cellsize line instead of separate dx and dy.
    options = CSLSetNameValue(options, "FORCE_CELLSIZE", "YES");
    options = CSLSetNameValue(options, "DECIMAL_PRECISION", "6");
  }
  Dataset out;
  out.h = GDALCreateCopy(driver, temp_path.c_str(), src.h, FALSE, options, nullptr, nullptr);
  CSLDestroy(options);
  // Closing flushes what GDAL still holds in memory, so it has to come before the files are listed
  // and renamed.
  if (!out.h || !out.close(errors)) return failed(errors.last().empty() ? "GDAL could not write the file" : errors.last());

  // Every file the driver wrote (an ASCII grid's .prj beside it) into place,
  // the grid itself last.
  const QStringList written = QDir(temp.path()).entryList(QDir::Files | QDir::Hidden);
  std::error_code ec;
  for (const QString& file : written) {
    // Held back for the rename after the loop: if a side file cannot be moved, the old grid is
    // still in place.
    if (file == target.fileName()) continue;
    std::filesystem::rename(QDir(temp.path()).filePath(file).toStdString(),
                            target.absoluteDir().filePath(file).toStdString(), ec);
    if (ec) return failed(ec.message());
  }
  std::filesystem::rename(temp_path, target.absoluteFilePath().toStdString(), ec);
  if (ec) return failed(ec.message());
  // An ASCII grid without a CRS: no old .prj may claim one for it.
  if (format == GridFormat::AsciiGrid && raster.crs.empty()) {
    // completeBaseName drops only the last ending, so "depth.v2.asc" looks for "depth.v2.prj".
    const QString prj = target.absoluteDir().filePath(target.completeBaseName() + QStringLiteral(".prj"));
    if (QFileInfo::exists(prj)) QFile::remove(prj);
  }
  return std::nullopt;
}

}  // namespace corvalen::gis
