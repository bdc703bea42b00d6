// The depth map's cells and colours and the grid it exports: the cell size
// chosen from the points' spacing (whatever their order) or asked for, the
// colour scale from the 2nd and 98th percentiles with its clipped ends, a
// few points drawn as dots, several files binned into one map, and the
// GeoTIFF and ESRI ASCII grids read back with GDAL's own tools.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>

#include "ascii_xyz_viewer.h"
#include "ascii_xyz_viewer/depth_map.h"
#include "ascii_xyz_viewer/map_grid.h"
#include "core/file_outcome.h"
#include "support/test_support.h"
#include "widgets/plan_view.h"

namespace corvalen {
namespace {

using testing::run_runner;
using testing::ToolFixture;

const std::string kTool = "ASCII XYZ Viewer";

struct Point {
  double x, y, z;
};

// Writes points as "x y z" lines, two decimals, in the order given.
std::string write_points(const QTemporaryDir& dir, const std::string& name, const std::vector<Point>& points) {
  const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
  std::ofstream out(path);
  char line[96];
  for (const auto& p : points) {
    std::snprintf(line, sizeof line, "%.2f %.2f %.2f\n", p.x, p.y, p.z);
    out << line;
  }
  return path;
}

// A regular grid of points `spacing` apart, n x n, from (x0, y0).
std::vector<Point> regular(double x0, double y0, double spacing, int n, const std::function<double(int, int)>& depth) {
  std::vector<Point> points;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) points.push_back({x0 + i * spacing, y0 + j * spacing, depth(i, j)});
  }
  return points;
}

std::shared_ptr<const xyz::DepthMapContent> picture_of(const std::string& path, double cell = 0.0,
                                                       bool full_range = false) {
  xyz::ScanOptions o;
  o.auto_detect = true;
  o.picture = true;
  o.cell = cell;
  xyz::PointFileSummary s;
  EXPECT_FALSE(xyz::scan_point_file(path, o, s).has_value());
  return xyz::depth_map_content(s, o, "points.xyz", full_range);
}

// Colours equal but for rounding (a mean stored as float).
void expect_near_colour(const QColor& a, const QColor& b) {
  EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 3)
      << a.name().toStdString() << " against " << b.name().toStdString();
}

// ---------------------------------------------------------------- cell size

TEST(AsciiXYZGrid, TheCellIsAboutTheMedianPointSpacingWhateverThePointOrder) {
  QTemporaryDir dir;
  std::mt19937 rng(5);
  auto flat = [](int, int) { return -40.0; };
  struct Case {
    std::string name;
    std::vector<Point> points;
    double cell;  // expected cell shown (auto); 0: the finest
    std::string text;  // and the legend's line
  };
  std::vector<Case> cases;
  // Points 2 m apart over 400 m: cells of 2 m, not the lattice's 0.5 m.
  cases.push_back({"grid_2m.xyz", regular(500000.0, 6200000.0, 2.0, 200, flat), 2.0, "mean per 2 \u00d7 2 cell (auto)"});
  // The same points shuffled: the same cells.
  auto shuffled = cases.back().points;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  cases.push_back({"grid_2m_shuffled.xyz", shuffled, 2.0, "mean per 2 \u00d7 2 cell (auto)"});
  // Points 8 m apart: cells of 8 m.
  cases.push_back({"grid_8m.xyz", regular(1000.0, 2000.0, 8.0, 100, flat), 8.0, "mean per 8 \u00d7 8 cell (auto)"});
  // Multibeam lines 25 m apart (beams 1.6 m across a 32 m swath, pings 0.5 m
  // apart): cells of 2 m fill the swaths rather than drawing each beam's stripe.
  std::vector<Point> lines;
  for (int line = 0; line < 8; ++line) {
    for (int ping = 0; ping < 400; ++ping) {
      for (int beam = 0; beam < 21; ++beam) lines.push_back({25.0 * line + (beam - 10) * 1.6, 0.5 * ping, -40.0});
    }
  }
  cases.push_back({"lines.xyz", lines, 2.0, "mean per 2 \u00d7 2 cell (auto)"});
  // 20 points: too few to read a spacing from; the finest cells stay.
  std::vector<Point> sparse;
  std::uniform_real_distribution<double> across(0.0, 2000.0);
  for (int k = 0; k < 20; ++k) sparse.push_back({across(rng), across(rng), -50.0 - k});
  cases.push_back({"sparse.xyz", sparse, 0.0, ""});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto content = picture_of(write_points(dir, c.name, c.points));
    ASSERT_TRUE(content);
    if (c.cell > 0.0) {
      EXPECT_EQ(content->shown_cell(), c.cell);
      EXPECT_EQ(content->cell_text(content->shown_merge()), c.text);
    } else {
      EXPECT_EQ(content->shown_merge(), 0);
      EXPECT_EQ(xyz::point_spacing(content->map()), 0.0);
    }
  }
}

TEST(AsciiXYZGrid, ACellSizeAskedForIsKeptUnlessTheMapWouldPassItsLimit) {
  QTemporaryDir dir;
  const std::string path = write_points(dir, "grid.xyz", regular(500000.0, 6200000.0, 2.0, 200, [](int i, int j) {
                                          return -10.0 - i - j;
                                        }));
  const auto five = picture_of(path, 5.0);
  ASSERT_TRUE(five);
  EXPECT_EQ(five->shown_cell(), 5.0);
  EXPECT_EQ(five->cell_text(five->shown_merge()), "mean per 5 \u00d7 5 cell");
  // 400 m in cells of 0.01 would be 40,000 a side: the smallest cell of
  // 0.01 times a power of two that fits 1,024 a side, said in the legend.
  const auto fine = picture_of(path, 0.01);
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->shown_cell(), 0.64);
  EXPECT_EQ(fine->cell_text(fine->shown_merge()), "mean per 0.64 \u00d7 0.64 cell (0.01 asked: at most 1,024 a side)");
}

TEST(AsciiXYZGrid, TheFormRefusesACellSizeOrCrsItCannotUse) {
  const std::string survey = testing::data_path("file_analyzers/xyz/survey.xyz");
  const std::vector<testing::RefusalCase> cases{
      {{{"filepath", survey}, {"cell", "abc"}}, "'abc' is not a valid cell size for Cell size: enter auto or a number above 0."},
      {{{"filepath", survey}, {"cell", "0"}}, "'0' is not a valid cell size for Cell size: enter auto or a number above 0."},
      {{{"filepath", survey}, {"cell", "-2"}}, "'-2' is not a valid cell size for Cell size: enter auto or a number above 0."},
      {{{"filepath", survey}, {"cell", "nan"}}, "'nan' is not a valid cell size for Cell size: enter auto or a number above 0."},
      {{{"filepath", survey}, {"crs", "EPSG:99999"}},
       "Unknown CRS EPSG:99999 for Grid CRS: PROJ's database has no CRS of that code."},
      {{{"filepath", survey}, {"crs", "UTM 31"}},
       "'UTM 31' is not an EPSG code for Grid CRS (for example EPSG:32631, or leave it empty for no CRS)."},
  };
  testing::expect_refusals<AsciiXYZTool>(cases, "ASCII XYZ Viewer \u2013 Error", {{"filepath", survey}});
  // Codes as people type them, and a search entry, are taken.
  for (const char* crs : {"EPSG:32631", "epsg:32631", " 32631 ", "EPSG:32631 \u2014 WGS 84 / UTM zone 31N", ""}) {
    SCOPED_TRACE(crs);
    EXPECT_TRUE(testing::run_form<AsciiXYZTool>({{"filepath", survey}, {"crs", crs}}).errors.empty());
  }
}

// ---------------------------------------------------------------- colours

TEST(AsciiXYZGrid, ColoursSpanThe2ndTo98thPercentileAndTheClippedEndsAreCounted) {
  QTemporaryDir dir;
  // 1,000 soundings evenly from -33 to -75 m and six spikes of -134 to -174 m.
  std::vector<Point> points;
  for (int k = 0; k < 1000; ++k) points.push_back({1000.0 + k % 40, 2000.0 + k / 40, -33.0 - 42.0 * k / 999.0});
  for (int k = 0; k < 6; ++k) points.push_back({1000.5 + 5 * k, 2010.5, -134.0 - 8.0 * k});
  const std::string path = write_points(dir, "spikes.xyz", points);
  const auto robust = picture_of(path);
  const auto full = picture_of(path, 0.0, true);
  ASSERT_TRUE(robust && full);
  const xyz::ValueRange r = robust->range();
  // The 2nd percentile of 1,006 values is the 21st smallest: the 15th
  // sounding from the bottom, about -74.4; the 98th is about -33.8. Each
  // limit lies within a fine bin (under 0.1 m here) outside it.
  EXPECT_NEAR(r.lo, -74.4, 0.1);
  EXPECT_LE(r.lo, -74.37);
  EXPECT_NEAR(r.hi, -33.8, 0.1);
  EXPECT_GE(r.hi, -33.84);
  EXPECT_TRUE(r.low_clipped);
  EXPECT_TRUE(r.high_clipped);
  EXPECT_GE(r.below, 6u + 10u);
  EXPECT_LE(r.below, 6u + 16u);
  EXPECT_GE(r.above, 15u);
  EXPECT_LE(r.above, 22u);
  // "Full range": minimum to maximum, nothing clipped.
  EXPECT_EQ(full->range().lo, -174.0);
  EXPECT_EQ(full->range().hi, -33.0);
  EXPECT_FALSE(full->range().low_clipped || full->range().high_clipped);
  EXPECT_EQ(robust->with_full_range(true)->range().lo, -174.0);
  // The histogram beside the bar counts the values within the limits only.
  const auto bins = xyz::histogram_bins(robust->map(), r.lo, r.hi);
  std::uint64_t within = 0;
  for (const auto c : bins) within += c;
  EXPECT_EQ(within + r.below + r.above, 1006u);

  // Painted: a sounding in the middle takes the middle colour of the robust
  // scale (under the full range it would be near the top), and a spike the
  // end colour.
  const QSize size(900, 600);
  auto paint = [&](const PlanContent& content) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    const PlanTransform t = paint_plan(p, QRectF(QPointF(0, 0), size), content);
    return std::pair{image, t};
  };
  const auto [image, t] = paint(*robust);
  // Column 20 of row 12 is sounding 500: -54.02 m.
  const QPointF mid = t.map(1020.5, 2012.5);
  const double at = (-33.0 - 42.0 * 500 / 999.0 - r.lo) / (r.hi - r.lo);
  expect_near_colour(image.pixelColor(mid.toPoint()), xyz::depth_colour(at));
  const QPointF spike = t.map(1000.9, 2010.9);
  EXPECT_EQ(image.pixelColor(spike.toPoint()), xyz::depth_colour(0.0));
  const QPointF high = t.map(1000.5, 2000.5);  // sounding 0, -33 m: beyond the top
  EXPECT_EQ(image.pixelColor(high.toPoint()), xyz::depth_colour(1.0));
}

TEST(AsciiXYZGrid, FewPointsAreDotsWithADarkEdge) {
  QTemporaryDir dir;
  std::vector<Point> points;
  for (int k = 0; k < 20; ++k) points.push_back({500000.0 + 97.0 * k, 6200000.0 + 61.0 * (k % 7), -40.0 - k});
  const auto content = picture_of(write_points(dir, "sparse.xyz", points));
  ASSERT_TRUE(content);
  QImage image(QSize(800, 600), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  const PlanTransform t = paint_plan(p, QRectF(0, 0, 800, 600), *content);
  p.end();
  // A point's cell is far under a pixel here; its dot is 5 px across: its
  // colour at the centre and a pixel beside it, a dark edge 2 px out.
  for (const int k : {0, 9, 19}) {
    SCOPED_TRACE(k);
    const QPointF at = t.map(points[k].x, points[k].y);
    const QColor colour = xyz::depth_colour((points[k].z - content->range().lo) / (content->range().hi - content->range().lo));
    const QColor centre = image.pixelColor(at.toPoint());
    EXPECT_NEAR(centre.red(), colour.red(), 40);
    EXPECT_NEAR(centre.green(), colour.green(), 40);
    EXPECT_NE(image.pixelColor(at.toPoint() + QPoint(1, 0)), QColor(Qt::white));
    int darkest = 255;
    for (int dx = -4; dx <= 4; ++dx) {
      for (int dy = -4; dy <= 4; ++dy) {
        const double r = std::hypot(dx, dy);
        if (r >= 2.0 && r <= 3.5) darkest = std::min(darkest, image.pixelColor(at.toPoint() + QPoint(dx, dy)).lightness());
      }
    }
    EXPECT_LT(darkest, 90);
    EXPECT_GT(image.pixelColor(at.toPoint() + QPoint(6, 0)).lightness(), 240);  // a dot, no more
  }
}

// ---------------------------------------------------------------- several files

TEST(AsciiXYZGrid, SeveralFilesAreBinnedIntoOneMap) {
  QTemporaryDir dir;
  auto depth = [](int i, int j) { return -20.0 - 0.1 * i - 0.1 * j; };
  const std::string west = write_points(dir, "west.xyz", regular(500000.0, 6200000.0, 2.0, 50, depth));
  const std::string east = write_points(dir, "east.xyz", regular(500300.0, 6200000.0, 2.0, 50, depth));
  const std::string text = testing::data_path("file_analyzers/xyz/text_column.xyz");
  ToolFixture<AsciiXYZTool> f;
  f.set({{"filepath", join_paths({west, text, east})}}).press();
  EXPECT_TRUE(f.dialogs().empty());
  ASSERT_NE(f.tool->shown_map(), nullptr);
  const xyz::DepthMap& m = f.tool->shown_map()->map();
  EXPECT_EQ(f.tool->shown_map()->title(), "Depth map \u2014 2 files");
  EXPECT_EQ(m.points, 5000u);
  EXPECT_EQ(m.values, 5000u);
  EXPECT_EQ(m.x_min, 500000.0);
  EXPECT_EQ(m.x_max, 500398.5);  // the last point's cell of 0.5
  EXPECT_EQ(f.tool->shown_map()->shown_cell(), 2.0);
  // Each file's cells keep their means: the east file's first point.
  const xyz::CellGrid g = xyz::merged_cells(m, f.tool->shown_map()->shown_merge());
  const std::size_t first_east = static_cast<std::size_t>(150);  // 300 m east at 2 m
  EXPECT_EQ(g.count[first_east], 1u);
  EXPECT_NEAR(g.mean[first_east], -20.0, 1e-5);
  EXPECT_TRUE(std::isnan(g.mean[100]));  // between the files: no data
  // The table's rows still show each file on its own; the map stays whole.
  f.tool->show_pictures_of(2);
  EXPECT_EQ(f.tool->shown_map()->title(), "Depth map \u2014 2 files");
  // "Full range" recolours the map shown, and the next run keeps it.
  auto* full = f.tool->picture_area()->findChild<QCheckBox*>();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->text(), "Full range");
  EXPECT_FALSE(f.tool->shown_map()->full_range());
  full->setChecked(true);
  EXPECT_TRUE(f.tool->shown_map()->full_range());
  EXPECT_EQ(f.tool->shown_map()->title(), "Depth map \u2014 2 files");
  // (Choosing a row built the combined map anew: `m` is gone.)
  EXPECT_EQ(f.tool->shown_map()->range().lo, f.tool->shown_map()->map().value_min);
  f.set({{"filepath", west}}).press();
  EXPECT_TRUE(f.tool->shown_map()->full_range());
  EXPECT_EQ(f.tool->shown_map()->title(), "Depth map \u2014 west.xyz");
}

// ---------------------------------------------------------------- export

QJsonObject gdalinfo(const std::string& path) {
  QProcess p;
  p.start("gdalinfo", {"-json", QString::fromStdString(path)});
  EXPECT_TRUE(p.waitForFinished(60000)) << "gdalinfo (gdal-bin) is needed";
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The value of band `band` at pixel (x, y), as GDAL reads it.
std::string cell_value(const std::string& path, int x, int y, int band = 1) {
  QProcess p;
  p.start("gdallocationinfo", {"-valonly", "-b", QString::number(band), QString::fromStdString(path),
                               QString::number(x), QString::number(y)});
  EXPECT_TRUE(p.waitForFinished(60000));
  return p.readAllStandardOutput().trimmed().toStdString();
}

TEST(AsciiXYZGrid, TheGridReadsBackInGdalWithItsCrsExtentCellsAndNodata) {
  QTemporaryDir dir;
  // 100 x 100 points 2 m apart, depth -10 - i/10 - j, with a hole of 3 x 3.
  std::vector<Point> points;
  for (const auto& p : regular(500000.0, 6200000.0, 2.0, 100, [](int i, int j) { return -10.0 - 0.1 * i - j; })) {
    if (p.x >= 500100.0 && p.x < 500106.0 && p.y >= 6200050.0 && p.y < 6200056.0) continue;
    points.push_back(p);
  }
  const std::string xyz = write_points(dir, "block.xyz", points);
  const std::string tif = dir.filePath("block.tif").toStdString();
  const std::string asc = dir.filePath("block.asc").toStdString();

  auto run = run_runner({"--grid", tif, kTool, xyz, "crs=EPSG:32631", "count_band=true"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out.rfind("\u2550", 0), 0u);  // the report is printed as ever
  const QJsonObject info = gdalinfo(tif);
  EXPECT_EQ(info["driverShortName"].toString(), "GTiff");
  EXPECT_EQ(info["size"].toArray(), (QJsonArray{100, 100}));
  EXPECT_EQ(info["geoTransform"].toArray(), (QJsonArray{500000.0, 2.0, 0.0, 6200200.0, 0.0, -2.0}));
  const QString wkt = info["coordinateSystem"].toObject()["wkt"].toString();
  EXPECT_TRUE(wkt.contains("UTM zone 31N")) << wkt.toStdString();
  EXPECT_TRUE(wkt.contains("ID[\"EPSG\",32631]")) << wkt.toStdString();
  const QJsonArray bands = info["bands"].toArray();
  ASSERT_EQ(bands.size(), 2);
  EXPECT_EQ(bands[0].toObject()["type"].toString(), "Float32");
  EXPECT_EQ(bands[0].toObject()["noDataValue"].toDouble(), -9999.0);
  EXPECT_EQ(bands[1].toObject()["description"].toString(), "points per cell");
  // The north-west cell is point (0, 99); the south-east one point (99, 0).
  EXPECT_EQ(cell_value(tif, 0, 0), "-109");
  EXPECT_NEAR(std::stod(cell_value(tif, 99, 99)), -19.9, 1e-5);
  EXPECT_EQ(cell_value(tif, 60, 74), "-41");  // point (60, 25): -10 - 6 - 25
  EXPECT_EQ(cell_value(tif, 51, 73), "-9999");  // in the hole: (51, 26)
  EXPECT_EQ(cell_value(tif, 51, 73, 2), "0");
  EXPECT_EQ(cell_value(tif, 0, 0, 2), "1");

  // ESRI ASCII grid, no CRS: no .prj, and the same cells.
  run = run_runner({"--grid", asc, kTool, xyz, "cell=4"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const QJsonObject a = gdalinfo(asc);
  EXPECT_EQ(a["driverShortName"].toString(), "AAIGrid");
  EXPECT_EQ(a["size"].toArray(), (QJsonArray{50, 50}));
  EXPECT_EQ(a["geoTransform"].toArray(), (QJsonArray{500000.0, 4.0, 0.0, 6200200.0, 0.0, -4.0}));
  EXPECT_FALSE(a.contains("coordinateSystem") && !a["coordinateSystem"].toObject()["wkt"].toString().isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("block.prj")));
  // Cell (0, 0) of 4 m holds points (0, 98), (1, 98), (0, 99), (1, 99).
  EXPECT_NEAR(std::stod(cell_value(asc, 0, 0)), -10.0 - 0.05 - 98.5, 1e-4);
  // --help says how.
  const auto help = run_runner({"--help"});
  EXPECT_NE(help.out.find("--grid FILE.tif"), std::string::npos);
  EXPECT_NE(help.out.find("crs=EPSG:CODE"), std::string::npos);
  // The GeoTIFF without a CRS says so in its metadata.
  const std::string bare = dir.filePath("bare.tif").toStdString();
  ASSERT_EQ(run_runner({"--grid", bare, kTool, xyz}).exit_code, 0);
  const QJsonObject b = gdalinfo(bare);
  EXPECT_TRUE(b["metadata"].toObject()[""].toObject()["CRS"].toString().startsWith("none"));
}

TEST(AsciiXYZGrid, ExportGridInTheWindowWritesTheMapShown) {
  QTemporaryDir dir;
  const std::string xyz = write_points(dir, "block.xyz", regular(0.0, 0.0, 1.0, 30, [](int, int) { return -5.0; }));
  ToolFixture<AsciiXYZTool> f;
  QPushButton* button = nullptr;
  for (auto* b : f.tool->panel()->findChildren<QPushButton*>()) {
    if (b->text() == "Export grid\u2026") button = b;
  }
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());  // nothing to export yet
  f.set({{"filepath", xyz}, {"crs", "32631"}}).press();
  ASSERT_TRUE(button->isEnabled());
  // A name without a known ending becomes a GeoTIFF.
  const std::string chosen = dir.filePath("grid").toStdString();
  f.recorder.desktop().queued_saves = {chosen};
  button->click();
  ASSERT_FALSE(f.recorder.desktop().save_names.empty());
  EXPECT_TRUE(QString::fromStdString(f.recorder.desktop().save_names.back()).endsWith("block-grid.tif"));
  EXPECT_TRUE(f.dialogs().empty());
  const QJsonObject info = gdalinfo(chosen + ".tif");
  EXPECT_EQ(info["size"].toArray(), (QJsonArray{30, 30}));
  EXPECT_TRUE(info["coordinateSystem"].toObject()["wkt"].toString().contains("32631"));
  // A folder that does not exist: the dialog says why.
  f.recorder.desktop().queued_saves = {dir.filePath("gone/grid.tif").toStdString()};
  button->click();
  ASSERT_EQ(f.dialogs().size(), 1u);
  EXPECT_EQ(f.dialogs().front().message.rfind("Could not write the grid: ", 0), 0u) << f.dialogs().front().message;
}

TEST(AsciiXYZGrid, AGridThatCannotBeWrittenIsRefusedAndTheOldFileKept) {
  QTemporaryDir dir;
  const std::string xyz = write_points(dir, "block.xyz", regular(0.0, 0.0, 1.0, 30, [](int, int) { return -5.0; }));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string missing = dir.filePath("no such folder/grid.tif").toStdString();
  const std::vector<Case> cases{
      {{"--grid", missing, kTool, xyz}, "Could not write the grid: "},
      {{"--grid", dir.filePath("grid.png").toStdString(), kTool, xyz},
       "Could not write the grid: " + dir.filePath("grid.png").toStdString() +
           " is neither .tif (GeoTIFF) nor .asc (ESRI ASCII grid).\n"},
      {{"--grid", dir.filePath("grid.tif").toStdString(), kTool, xyz, "crs=EPSG:1"},
       "Unknown CRS EPSG:1 for Grid CRS: PROJ's database has no CRS of that code.\n"},
      {{"--grid", dir.path().toStdString(), kTool, xyz}, "Could not write the grid: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const auto run = run_runner(c.args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
  }
  // An old grid stays when the new one is refused, and no temporary folder is left.
  const std::string old = dir.filePath("old.tif").toStdString();
  {
    std::ofstream(old) << "old grid";
  }
  EXPECT_EQ(run_runner({"--grid", old, kTool, xyz, "crs=EPSG:1"}).exit_code, 1);
  EXPECT_EQ(testing::read_file(old), "old grid");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

}  // namespace
}  // namespace corvalen
