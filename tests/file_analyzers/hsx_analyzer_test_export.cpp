// "Export track…" and --track: the tracks of HSX files written as
// GeoPackage, KML and GeoJSON and read back with ogrinfo and OGR (CRS,
// extent, feature counts, attributes), a UTM track's longitudes and
// latitudes against GeographicLib, the times, and the refusals.
#include <GeographicLib/UTMUPS.hpp>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/value_error.h"
#include <gdal.h>
#include "hsx_analyzer.h"
#include "hsx_analyzer/hsx_track_export.h"
#include "support/test_support.h"

namespace corvalen::hsx_analyzer {
namespace {

using corvalen::testing::data_path;
using corvalen::testing::message_of;
using corvalen::testing::read_file;

// Runs the track export on HSX files and checks what lands on disk. Most checks go through
// export_to, which returns the export's note; the written file is then read back in two
// independent ways, as ogrinfo's text summary and feature by feature through Dataset. The position
// tables below hold the expected values: compared directly where the grid is kept, and through
// GeographicLib where the format holds longitudes and latitudes. Refusals are compared by their
// full message, and the last tests reach the same export through the panel's button and the
// command line.
const std::string kUtm = data_path("file_analyzers/hsx/track_utm.hsx");
const std::string kLcc = data_path("file_analyzers/hsx/track_lcc.hsx");

// Grid coordinates in metres, x the easting and y the northing, in the order OGR's getX and getY
// give them.
struct XY {
  double x, y;
};
// The fixture's positions, by device and line, and its placed events.
const std::vector<std::vector<XY>> kDevice0 = {
    {{350000, 2987000}, {350002, 2987003}, {350004, 2987006}, {350006, 2987009}, {350008, 2987012}},
    {{350070, 2987105}, {350072, 2987108}, {350074, 2987111}}};
// One run without a gap, so this device gives a single part, where kDevice0 gives two.
const std::vector<XY> kDevice1 = {{350010, 2987000}, {350012, 2987003}, {350014, 2987006}};
const XY kFix1 = {350003, 2987004.5};  // no coordinates: between the positions around its time
// Not on the straight line between its neighbours: at x 350072.5 that line has y 2987108.75. The
// expected 2987108.5 therefore tells the event's own coordinates from interpolated ones.
const XY kFix2 = {350072.5, 2987108.5};

// Returns the note the export writes about its result. A refusal leaves as an exception, which the
// tests catch around this call.
std::string export_to(const std::vector<std::string>& files, const std::string& target) {
  JobControl job;
  return hsx::export_tracks(files, target, job);
}

// ogrinfo's summary of every layer.
std::string ogrinfo(const std::string& path) {
  QProcess p;
  // The path goes in as one argument without a shell, so blanks in the temporary folder's name
  // need no quoting.
  p.start("ogrinfo", {"-ro", "-al", "-so", QString::fromStdString(path)});
  // These checks do not stop the helper: if ogrinfo is not installed or hangs, they fail here and
  // the text returned may be empty, which fails the searches in it too.
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

// One layer's part of ogrinfo's summary.
std::string layer_info(const std::string& info, const std::string& layer) {
  // The line break after the name keeps "tracks" from matching a layer whose name only begins that
  // way.
  const auto start = info.find("Layer name: " + layer + "\n");
  // An empty text for a layer that is not there makes the caller's search fail, and the caller
  // then prints what it has.
  if (start == std::string::npos) return {};
  // Searching from start + 1 skips this layer's own heading; the last layer runs to the end of the
  // text.
  const auto end = info.find("Layer name: ", start + 1);
  return info.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A file opened read-only through OGR. ds stays null when the open fails, so a test asserts it
// before calling features, which uses it unchecked. The features refer to definitions held by the
// layer: declare them after the Dataset, as the tests do, so that they are destroyed first.
struct Dataset {
  explicit Dataset(const std::string& path) {
    GDALAllRegister();  // the test reads the files back with its own GDAL
    ds.reset(static_cast<GDALDataset*>(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)));
  }
  // GDAL datasets are released with GDALClose; unique_ptr does not call this for a null pointer.
  struct Closer {
    void operator()(GDALDataset* d) const { GDALClose(d); }
  };
  std::unique_ptr<GDALDataset, Closer> ds;
  // GetNextFeature hands each feature over to the caller, so the vector owns them. A layer that
  // does not exist gives an empty vector, which the size assertions in the tests catch.
  std::vector<std::unique_ptr<OGRFeature>> features(const char* layer) {
    std::vector<std::unique_ptr<OGRFeature>> out;
    OGRLayer* l = ds->GetLayerByName(layer);
    if (l == nullptr) return out;
    // Reading moves a cursor held by the layer; without the reset a second call would start where
    // the last one stopped.
    l->ResetReading();
    while (OGRFeature* f = l->GetNextFeature()) out.emplace_back(f);
    return out;
  }
};

// The grid coordinates must come through unprojected, so extents and points are compared with the
// fixture's own numbers.
TEST(HsxTrackExport, GeoPackageKeepsTheFilesGrid) {
  QTemporaryDir dir;
  const std::string out = dir.filePath("day.gpkg").toStdString();
  const std::string note = export_to({kUtm}, out);
  // Only the part before the notes is compared in full; the single note that matters is searched
  // for below.
  EXPECT_EQ(note.substr(0, note.find("\nNotes:")),
            "Track written to " + out + " (GeoPackage)\n"
            "  Files:       1\n"
            "  Lines:       2  (one per file and device)\n"
            "  FIX points:  2\n"
            "  Coordinates: +proj=tmerc +lat_0=0 +lon_0=-81 +k=0.9996 +x_0=500000 +y_0=0 +a=6378137 "
            "+rf=298.257223563 +towgs84=0,0,0,0,0,0,0 +units=m +no_defs +type=crs");
  // The fixture has a third FIX event. It is reported here and is missing from both the count of 2
  // above and the layer.
  EXPECT_NE(note.find("track_utm.hsx: 1 FIX event has no coordinates and no position near its time: not written"),
            std::string::npos) << note;

  const std::string info = ogrinfo(out);
  const std::string tracks = layer_info(info, "tracks");
  EXPECT_NE(tracks.find("Geometry: Multi Line String"), std::string::npos) << info;
  EXPECT_NE(tracks.find("Feature Count: 2\n"), std::string::npos) << tracks;
  // The extent runs from the first to the last position of kDevice0; kDevice1 lies inside it.
  EXPECT_NE(tracks.find("Extent: (350000.000000, 2987000.000000) - (350074.000000, 2987111.000000)"), std::string::npos)
      << tracks;
  // Each value is searched with its parameter name and the comma after it, so that -81 cannot
  // match a longer number such as -81.5.
  for (const char* parameter : {"\"Longitude of natural origin\",-81,", "\"Scale factor at natural origin\",0.9996,",
                                "\"False easting\",500000,", "\"False northing\",0,",
                                "298.257223563"}) {
    EXPECT_NE(tracks.find(parameter), std::string::npos) << parameter << "\n" << tracks;
  }
  const std::string fixes = layer_info(info, "fixes");
  EXPECT_NE(fixes.find("Feature Count: 2\n"), std::string::npos) << fixes;
  // The corners are kFix1 and kFix2 themselves, so a FIX event placed elsewhere would widen the
  // box.
  EXPECT_NE(fixes.find("Extent: (350003.000000, 2987004.500000) - (350072.500000, 2987108.500000)"), std::string::npos)
      << fixes;

  // One line per device, split at the 31 s gap; times from the TND date.
  Dataset d(out);
  ASSERT_TRUE(d.ds);
  const auto lines = d.features("tracks");
  // An assertion, not an expectation: the indexing below would run past the end of a shorter
  // vector.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_STREQ(lines[0]->GetFieldAsString("name"), "GPS Antenna");
  EXPECT_STREQ(lines[0]->GetFieldAsString("file"), "track_utm.hsx");
  // 5 positions before the gap and 3 after it: the attribute counts the whole line, not one part.
  EXPECT_EQ(lines[0]->GetFieldAsInteger64("positions"), 8);
  EXPECT_STREQ(lines[0]->GetFieldAsString("start_time"), "2024-03-02T14:22:05.000Z");
  EXPECT_STREQ(lines[0]->GetFieldAsString("end_time"), "2024-03-02T14:22:42.000Z");
  // Seconds since midnight: 14 * 3600 + 22 * 60 + 5 = 51725, the same moment as start_time.
  EXPECT_EQ(lines[0]->GetFieldAsDouble("start_s"), 51725.0);
  const auto* multi = lines[0]->GetGeometryRef()->toMultiLineString();
  ASSERT_EQ(multi->getNumGeometries(), 2);
  EXPECT_EQ(multi->getGeometryRef(0)->getNumPoints(), 5);
  EXPECT_EQ(multi->getGeometryRef(1)->getNumPoints(), 3);
  EXPECT_STREQ(lines[1]->GetFieldAsString("name"), "Second GPS");
  EXPECT_EQ(lines[1]->GetFieldAsInteger64("device"), 1);

  const auto points = d.features("fixes");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_STREQ(points[0]->GetFieldAsString("name"), "1");
  // Half way between the second and third positions, at 14:22:06 and 14:22:07, hence the midpoint
  // in kFix1.
  EXPECT_STREQ(points[0]->GetFieldAsString("time"), "2024-03-02T14:22:06.500Z");
  const auto* p = points[0]->GetGeometryRef()->toPoint();
  EXPECT_DOUBLE_EQ(p->getX(), kFix1.x);
  EXPECT_DOUBLE_EQ(p->getY(), kFix1.y);
  EXPECT_STREQ(points[1]->GetFieldAsString("name"), "2");
  EXPECT_DOUBLE_EQ(points[1]->GetGeometryRef()->toPoint()->getX(), kFix2.x);

  // Written under a temporary name and renamed: nothing else is left beside it.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString())) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"day.gpkg"});
}

// A position of the fixture against GeographicLib's UTM zone 17 N.
void expect_lon_lat(double lon, double lat, const XY& grid) {
  // Reverse gives the latitude first and the longitude second, the opposite of this helper's
  // parameters. Zone 17 has its central meridian at -81, the lon_0 of the fixture's projection.
  double expected_lat = 0, expected_lon = 0;
  GeographicLib::UTMUPS::Reverse(17, true, grid.x, grid.y, expected_lat, expected_lon);
  // 1e-8 degrees is about a millimetre on the ground.
  EXPECT_NEAR(lon, expected_lon, 1e-8) << grid.x << " " << grid.y;
  EXPECT_NEAR(lat, expected_lat, 1e-8) << grid.x << " " << grid.y;
}

TEST(HsxTrackExport, KmlOfAUtmTrackMatchesGeographicLib) {
  QTemporaryDir dir;
  const std::string out = dir.filePath("day.kml").toStdString();
  export_to({kUtm}, out);
  const std::string info = ogrinfo(out);
  EXPECT_NE(layer_info(info, "tracks").find("Feature Count: 2\n"), std::string::npos) << info;
  EXPECT_NE(layer_info(info, "fixes").find("Feature Count: 2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("GEOGCRS[\"WGS 84\""), std::string::npos) << info;

  Dataset d(out);
  ASSERT_TRUE(d.ds);
  const auto lines = d.features("tracks");
  ASSERT_EQ(lines.size(), 2u);
  // Indexed by device, part and point. The braces around kDevice1 make it a list of one part.
  const std::vector<std::vector<XY>> expected[] = {kDevice0, {kDevice1}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto* g = lines[i]->GetGeometryRef()->toMultiLineString();
    // Part and point counts are asserted before the tables are indexed with them.
    ASSERT_EQ(g->getNumGeometries(), static_cast<int>(expected[i].size()));
    for (int k = 0; k < g->getNumGeometries(); ++k) {
      const auto* l = g->getGeometryRef(k);
      ASSERT_EQ(l->getNumPoints(), static_cast<int>(expected[i][k].size()));
      // X is the longitude and Y the latitude in the file as read back.
      for (int j = 0; j < l->getNumPoints(); ++j) expect_lon_lat(l->getX(j), l->getY(j), expected[i][k][j]);
    }
  }
  const auto points = d.features("fixes");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_STREQ(points[0]->GetFieldAsString("name"), "1");  // the label Google Earth shows
  expect_lon_lat(points[0]->GetGeometryRef()->toPoint()->getX(), points[0]->GetGeometryRef()->toPoint()->getY(), kFix1);
  expect_lon_lat(points[1]->GetGeometryRef()->toPoint()->getX(), points[1]->GetGeometryRef()->toPoint()->getY(), kFix2);
}

TEST(HsxTrackExport, GeoJsonHoldsLinesAndPointsInWgs84) {
  QTemporaryDir dir;
  const std::string out = dir.filePath("day.geojson").toStdString();
  export_to({kUtm}, out);
  const std::string info = ogrinfo(out);
  // This format gets one layer for everything: 2 lines and 2 FIX points.
  EXPECT_NE(info.find("Feature Count: 4\n"), std::string::npos) << info;
  EXPECT_NE(info.find("GEOGCRS[\"WGS 84\""), std::string::npos) << info;
  Dataset d(out);
  ASSERT_TRUE(d.ds);
  // With one shared layer the attribute "kind" tells the geometries apart; the lines come first,
  // so index 3 is the second FIX point.
  const auto all = d.features("track");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_STREQ(all[0]->GetFieldAsString("kind"), "track");
  EXPECT_STREQ(all[3]->GetFieldAsString("kind"), "fix");
  const auto* p = all[3]->GetGeometryRef()->toPoint();
  expect_lon_lat(p->getX(), p->getY(), kFix2);
}

// The same unreadable projection has two outcomes: a format that can hold plain grid coordinates
// is written with a note, one bound to WGS 84 is refused.
TEST(HsxTrackExport, UnknownProjectionIsGridWithoutCrsOrRefused) {
  QTemporaryDir dir;
  const std::string gpkg = dir.filePath("grid.gpkg").toStdString();
  const std::string note = export_to({kLcc}, gpkg);
  EXPECT_NE(note.find("  Coordinates: grid coordinates, no CRS\n"), std::string::npos) << note;
  EXPECT_NE(note.find("track_lcc.hsx: no CRS: the projection LCC is not one this export reads (only TME, Transverse "
                      "Mercator)"),
            std::string::npos)
      << note;
  const std::string tracks = layer_info(ogrinfo(gpkg), "tracks");
  // GeoPackage's undefined Cartesian system (srs_id -1), not a geographic one.
  EXPECT_NE(tracks.find("Layer SRS WKT:\nENGCRS[\"Undefined Cartesian SRS\""), std::string::npos) << tracks;
  // The coordinates pass through unchanged even though nothing is known about their system.
  EXPECT_NE(tracks.find("Extent: (350000.000000, 2987000.000000) - (350074.000000, 2987111.000000)"), std::string::npos);

  // WGS 84 formats refuse it; an old file of that name stays as it was.
  const std::string kml = dir.filePath("old.kml").toStdString();
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // export looks at the file.
  std::ofstream(kml) << "old";
  EXPECT_EQ(message_of<ValueError>([&] { export_to({kLcc}, kml); }),
            "track_lcc.hsx: the projection LCC is not one this export reads (only TME, Transverse Mercator). KML "
            "holds WGS 84 longitudes and latitudes only: export as GeoPackage (.gpkg), which keeps the grid "
            "coordinates.");
  // The refusal must come before the target is touched.
  EXPECT_EQ(read_file(kml), "old");
  // Files in grids one layer cannot share.
  EXPECT_EQ(message_of<ValueError>([&] { export_to({kUtm, kLcc}, dir.filePath("both.gpkg").toStdString()); }),
            "The files lie in grids that one GeoPackage layer cannot hold together (track_utm.hsx: +proj=tmerc "
            "+lat_0=0 +lon_0=-81 +k=0.9996 +x_0=500000 +y_0=0 +a=6378137 +rf=298.257223563 +towgs84=0,0,0,0,0,0,0 "
            "+units=m +no_defs +type=crs; track_lcc.hsx: no CRS (the projection LCC is not one this export reads (only TME, "
            "Transverse Mercator))). Export them one at a time.");
}

TEST(HsxTrackExport, TargetsThatCannotBeWritten) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  // A folder carrying a valid ending, so that the name passes and only the kind of entry can cause
  // the refusal.
  std::filesystem::create_directory(folder + "/taken.gpkg");
  const struct {
    std::string target;
    std::string message;
  } cases[] = {
      {folder + "/missing/day.gpkg", "Could not write " + folder + "/missing/day.gpkg: the folder does not exist"},
      {folder + "/taken.gpkg", "Could not write " + folder + "/taken.gpkg: it is a folder"},
      {folder + "/day.shp",
       "Name the track file with the ending of its format: .gpkg (GeoPackage), .kml (KML) or .geojson (GeoJSON)."},
  };
  // The input is valid in all three cases; the target alone decides the message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(message_of<ValueError>([&] { export_to({kUtm}, c.target); }), c.message);
  }
}

// Writer shapes the reader reads in a way of its own: a header no EOH ends
// (the file is read twice, its positions handed on once) and times that
// wrap past midnight (one line on, dated the next day).
TEST(HsxTrackExport, TimeLineOfTheReaderAcrossShapes) {
  QTemporaryDir dir;
  // In the first case 36000 s is 10:00:00, and three positions, not six, must come out of the two
  // readings. In the second the clock falls from 86399 to 0: counted on as 86400 the step is 1 s,
  // so the line is not split and ends one second into 1 January.
  const struct {
    const char* name;
    const char* text;
    std::int64_t positions;
    int parts;
    const char* start;
    const char* end;
  } cases[] = {
      {"no_eoh.hsx",
       "FTP NEW 2\nTND 10:00:00 01/15/2024\nDEV 0 1 \"GNSS\"\nPOS 0 36000.0 500000.0 4000000.0\n"
       "POS 0 36001.0 500001.0 4000001.0\nPOS 0 36002.0 500002.0 4000002.0\n",
       3, 1, "2024-01-15T10:00:00.000Z", "2024-01-15T10:00:02.000Z"},
      {"wrap.hsx",
       "FTP NEW 2\nTND 23:59:58 12/31/2023\nEOH\nPOS 0 86398.0 10.0 10.0\nPOS 0 86399.0 11.0 11.0\n"
       "POS 0 0.0 12.0 12.0\nPOS 0 1.0 13.0 13.0\n",
       4, 1, "2023-12-31T23:59:58.000Z", "2024-01-01T00:00:01.000Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.filePath(c.name).toStdString();
    // Binary mode keeps the line ends as written here on every platform.
    std::ofstream(path, std::ios::binary) << c.text;
    const std::string out = path + ".gpkg";
    const std::string note = export_to({path}, out);
    // Neither text has a PRO record, so both are written as plain grid coordinates.
    EXPECT_NE(note.find(std::string(c.name) + ": no CRS: the file has no projection (PRO record)"), std::string::npos)
        << note;
    Dataset d(out);
    ASSERT_TRUE(d.ds);
    const auto lines = d.features("tracks");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->GetFieldAsInteger64("positions"), c.positions);
    const auto* multi = lines[0]->GetGeometryRef()->toMultiLineString();
    ASSERT_EQ(multi->getNumGeometries(), c.parts);
    // With a single part, that part must hold every position.
    EXPECT_EQ(multi->getGeometryRef(0)->getNumPoints(), c.positions);
    EXPECT_STREQ(lines[0]->GetFieldAsString("start_time"), c.start);
    EXPECT_STREQ(lines[0]->GetFieldAsString("end_time"), c.end);
  }
}

// A format's position limit keeps the export's memory bounded: one position
// over it is refused with a way out, and the same file fits a GeoPackage.
TEST(HsxTrackExport, PositionsBeyondTheFormatsLimitAreRefused) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("long.hsx").toStdString();
  {
    // The inner block closes the stream, so the whole file is on disk before the export reads it.
    std::ofstream f(path, std::ios::binary);
    f << "FTP NEW 2\nTND 00:00:00 03/02/2024\nEOH\n";
    // Taken from the export's own limit, so the file stays exactly one position over it: 50,001
    // for the 50,000 named in the message.
    const std::size_t n = hsx::max_export_positions(gis::TrackFormat::GeoJson) + 1;
    // A stream prints six significant digits by default, which just holds 20000.1 up to 25000.
    // Times from 100000 on would lose their tenths. The steps of 0.1 s also keep everything in one
    // line.
    for (std::size_t i = 0; i < n; ++i) f << "POS 0 " << 20000 + i * 0.1 << " " << i * 0.5 << " 100.0\n";
  }
  EXPECT_EQ(message_of<ValueError>([&] { export_to({path}, dir.filePath("long.geojson").toStdString()); }),
            "The files hold more than 50,000 positions, the most a GeoJSON export takes: export fewer files at a "
            "time, or as GeoPackage (up to 500,000).");
  // A refusal part of the way through the positions must leave no target behind.
  EXPECT_FALSE(std::filesystem::exists(dir.filePath("long.geojson").toStdString()));
  const std::string note = export_to({path}, dir.filePath("long.gpkg").toStdString());
  EXPECT_NE(note.find("  Lines:       1  (one per file and device)"), std::string::npos) << note;
}

// Seconds count from midnight of the date and may lie outside that day. Milliseconds are rounded
// before the time is split up: 59.9996 s becomes 60,000 ms, which is 00:01:00.000 and not a second
// numbered 60. A date that does not exist, or one in another notation, gives no time at all.
TEST(HsxTrackExport, IsoTimesFromTheSurveyDate) {
  const struct {
    const char* date;
    double seconds;
    std::optional<std::string> iso;
  } cases[] = {
      {"03/02/2024", 51725.0, "2024-03-02T14:22:05.000Z"},
      {"12/31/2023", 86400.25, "2024-01-01T00:00:00.250Z"},  // past midnight into the next year
      {"03/01/2024", -60.0, "2024-02-29T23:59:00.000Z"},     // a clock behind UTC: the day before
      {"03/02/2024", 59.9996, "2024-03-02T00:01:00.000Z"},   // milliseconds round into the minute
      {"02/30/2024", 0.0, std::nullopt},
      {"2024-03-02", 0.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(hsx::iso_time(c.date, c.seconds), c.iso);
  }
}

TEST(HsxTrackExport, ButtonExportsTheShownRun) {
  QTemporaryDir dir;
  corvalen::testing::ToolFixture<HSXAnalyzerTool> f;
  QPushButton* button = nullptr;
  // The button is found by its label, so a changed label fails the assertion below rather than the
  // click.
  for (auto* b : f.panel->findChildren<QPushButton*>()) {
    if (b->text() == QString::fromUtf8("Export track\u2026")) button = b;
  }
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled());  // nothing shown yet
  f.set({{"filepath", kUtm}}).press();
  // The run has to finish first: the button becomes usable only once there is a result to export.
  f.tool->wait_idle();
  EXPECT_TRUE(button->isEnabled());
  const std::string out = dir.filePath("shown.kml").toStdString();
  // The answer to the save dialog has to be waiting before the click asks for it.
  f.recorder.desktop().queued_saves.push_back(out);
  button->click();
  f.tool->wait_idle();
  // The suggested name ends in .gpkg while the path chosen ends in .kml; the message checked below
  // shows that the chosen ending decides the format.
  EXPECT_EQ(f.recorder.desktop().save_names.back(), "track_utm_track.gpkg");
  ASSERT_EQ(f.dialogs().size(), 1u);
  EXPECT_FALSE(f.dialogs()[0].error);
  EXPECT_EQ(f.dialogs()[0].message.substr(0, f.dialogs()[0].message.find('\n')), "Track written to " + out + " (KML)");
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(HsxTrackExport, RunnerWritesTheTrack) {
  QTemporaryDir dir;
  const std::string out = dir.filePath("day.geojson").toStdString();
  // The tool is named by its full title here and by the short "hsx" below; the runner takes both.
  const auto ok = corvalen::testing::run_runner({"--track", out, "HSX File Analyzer", kUtm});
  EXPECT_EQ(ok.exit_code, 0) << ok.err;
  EXPECT_EQ(ok.out.substr(0, ok.out.find('\n')), "Track written to " + out + " (GeoJSON)");
  EXPECT_TRUE(std::filesystem::exists(out));

  const auto refused = corvalen::testing::run_runner({"--track", dir.filePath("x.kml").toStdString(), "hsx", kLcc});
  EXPECT_EQ(refused.exit_code, 1);
  // The advice about KML is cut off, leaving the reason for the refusal.
  EXPECT_EQ(refused.err.substr(0, refused.err.find(". KML")), "track_lcc.hsx: the projection LCC is not one this export reads (only TME, Transverse Mercator)");
  // As with the panel, a refused export creates no file.
  EXPECT_FALSE(std::filesystem::exists(dir.filePath("x.kml").toStdString()));

  const auto help = corvalen::testing::run_runner({"--help"});
  EXPECT_NE(help.out.find("--track FILE"), std::string::npos);
}

}  // namespace
}  // namespace corvalen::hsx_analyzer
