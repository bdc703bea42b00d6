// The survey track: thinning that keeps every vertex that moves half a
// pixel, lines broken at gaps, FIX events placed and numbered, the limits,
// the reader feeding it, and the picture drawn through the plain function.
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

#include "hsx_analyzer.h"
#include "support/test_support.h"

namespace corvalen::hsx_analyzer {
namespace {

using hsx::DeviceTrack;
using hsx::Track;
using hsx::TrackBuilder;
using hsx::TrackExtent;
using hsx::TrackPoint;

double distance(const TrackPoint& a, const TrackPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Checks that the kept vertices are the raw points in order, less those that
// lie within the tolerance of the previous kept one: every point that moves
// at least the tolerance is kept.
void expect_thinned(const std::vector<TrackPoint>& raw, const DeviceTrack& d, double tol) {
  ASSERT_FALSE(d.points.empty());
  std::size_t k = 0;
  TrackPoint last = d.points.front();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const TrackPoint& p = raw[i];
    if (k < d.points.size() && p.x == d.points[k].x && p.y == d.points[k].y) {
      last = p;
      ++k;
      continue;
    }
    ASSERT_LT(distance(last, p), tol) << "point " << i << " moves half a pixel but was dropped";
  }
  EXPECT_EQ(k, d.points.size()) << "kept vertices are not the raw points in order";
  EXPECT_EQ(d.points.back().x, raw.back().x);  // the track ends where it ended
  EXPECT_EQ(d.points.back().y, raw.back().y);
}

TEST(HsxTrack, ThinningKeepsEveryVertexThatMovesHalfAPixel) {
  // A random walk of small steps, some below and some above half a pixel
  // of the final extent (1000 m across: half a pixel is 1000 / 4096 m).
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> step(-0.4, 0.4);
  TrackBuilder b;
  std::vector<TrackPoint> raw;
  TrackPoint p{500000.0, 4400000.0};
  for (int i = 0; i < 50000; ++i) {
    p.x += step(rng) + 0.02;
    p.y += step(rng);
    raw.push_back(p);
    b.position(1, i * 0.1, p.x, p.y);
  }
  const Track t = b.finish();
  ASSERT_EQ(t.devices.size(), 1u);
  const TrackExtent& e = *t.extent;
  const double span = std::max(e.max_x - e.min_x, e.max_y - e.min_y);
  EXPECT_DOUBLE_EQ(t.tolerance, span / (2 * TrackBuilder::kFullViewPixels));
  EXPECT_EQ(t.devices[0].positions, 50000u);
  EXPECT_LT(t.devices[0].points.size(), raw.size());  // some were dropped
  EXPECT_GT(t.devices[0].points.size(), raw.size() / 10);
  expect_thinned(raw, t.devices[0], t.tolerance);
}

TEST(HsxTrack, IdenticalPositionsAddNothing) {
  TrackBuilder b;
  for (int i = 0; i < 100; ++i) b.position(1, i, 10.0, 20.0);
  const Track t = b.finish();
  ASSERT_EQ(t.devices[0].points.size(), 1u);
  EXPECT_EQ(t.devices[0].positions, 100u);
}

TEST(HsxTrack, VertexLimitsCoarsenTheThinning) {
  // A zig-zag whose every point moves far: beyond 200,000 vertices the
  // distance doubles until the device fits.
  TrackBuilder b;
  std::vector<TrackPoint> raw;
  for (int i = 0; i <= 250000; ++i) {
    const TrackPoint p{static_cast<double>(i % 1000), static_cast<double>((i * 7919) % 1000)};
    raw.push_back(p);
    b.position(1, i * 0.01, p.x, p.y);
  }
  const Track t = b.finish();
  const DeviceTrack& d = t.devices[0];
  EXPECT_LE(d.points.size(), TrackBuilder::kMaxVertices);
  EXPECT_GT(d.points.size(), TrackBuilder::kMaxVertices / 4);
  EXPECT_GT(t.tolerance, 999.0 / (2 * TrackBuilder::kFullViewPixels));
  expect_thinned(raw, d, t.tolerance);

  // All devices together stay within the total.
  TrackBuilder many;
  for (int dev = 0; dev < 6; ++dev) {
    for (int i = 0; i < 190000; ++i) many.position(dev, i * 0.01, (i * 31) % 997 + dev * 0.1, (i * 17) % 991);
  }
  const Track all = many.finish();
  std::size_t total = 0;
  for (const auto& dt : all.devices) total += dt.points.size();
  EXPECT_LE(total, TrackBuilder::kMaxTotalVertices);
  EXPECT_EQ(all.devices.size(), 6u);
}

TEST(HsxTrack, GapsBreakLines) {
  struct Case {
    const char* name;
    std::vector<double> times;  // positions at x = index * 100
    std::vector<std::pair<std::size_t, std::size_t>> lines;
  };
  const std::vector<Case> cases = {
      {"no gap", {0, 1, 2, 12}, {{0, 4}}},  // exactly 10 s is no gap
      {"one gap", {0, 1, 2, 12.5, 13.5}, {{0, 3}, {3, 5}}},
      {"a lone position between gaps", {0, 1, 20, 40, 41}, {{0, 2}, {2, 3}, {3, 5}}},
      {"time running back", {100, 101, 50, 51}, {{0, 2}, {2, 4}}},
  };
  for (const auto& c : cases) {
    TrackBuilder b;
    for (std::size_t i = 0; i < c.times.size(); ++i) b.position(1, c.times[i], i * 100.0, 0.0);
    const Track t = b.finish();
    EXPECT_EQ(t.devices[0].lines(), c.lines) << c.name;
  }
}

TEST(HsxTrack, LineEndsWhereThePositionsEnded) {
  // Dense positions (all within half a pixel) before a gap: the last of
  // them closes the line although it moved less than the distance.
  TrackBuilder b;
  b.position(1, 0, 0.0, 0.0);
  b.position(1, 1, 4096.0, 0.0);  // fixes the extent: half a pixel is 0.5
  for (int i = 1; i <= 4; ++i) b.position(1, 1 + i, 4096.0 + i * 0.1, 0.0);
  b.position(1, 30, 0.0, 100.0);
  const Track t = b.finish();
  const auto& pts = t.devices[0].points;
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_DOUBLE_EQ(pts[2].x, 4096.4);
  EXPECT_EQ(t.devices[0].breaks, (std::vector<std::size_t>{3}));
}

TEST(HsxTrack, FixEventsArePlacedAndNumbered) {
  TrackBuilder b;
  b.fix(99, 95.0, "1", std::nullopt);            // before any position, 5 s before the first
  b.fix(99, 50.0, "2", std::nullopt);            // 50 s before it: no position near
  b.position(1, 100, 0.0, 0.0);
  b.position(7, 101, 500.0, 500.0);              // another device logs in between
  b.fix(99, 102.5, "3", std::nullopt);           // between 100 and 105 on device 1
  b.fix(7, 101.0, "4", TrackPoint{42.0, 43.0});  // coordinates given
  b.position(1, 105, 100.0, 0.0);
  b.fix(7, 102.0, "5", std::nullopt);            // on device 7's own track
  b.position(7, 103, 600.0, 500.0);
  b.fix(1, 200.0, "6", std::nullopt);            // after a gap of 95 s
  b.position(1, 300, 0.0, 100.0);
  b.fix(1, 304.0, "7", std::nullopt);            // after the last position, within 10 s
  b.fix(1, 400.0, "8", std::nullopt);            // long after it
  const Track t = b.finish();
  std::map<std::string, TrackPoint> at;
  for (const auto& f : t.fixes) at[f.label] = f.at;
  ASSERT_EQ(at.size(), 5u);
  EXPECT_EQ(t.fixes_unplaced, 3u);  // events 2, 6 and 8
  EXPECT_EQ(t.fixes.front().label, "1");  // file order
  EXPECT_DOUBLE_EQ(at["1"].x, 0.0);
  EXPECT_DOUBLE_EQ(at["3"].x, 50.0);
  EXPECT_DOUBLE_EQ(at["3"].y, 0.0);
  EXPECT_DOUBLE_EQ(at["4"].x, 42.0);
  EXPECT_DOUBLE_EQ(at["5"].x, 550.0);
  EXPECT_DOUBLE_EQ(at["7"].y, 100.0);
  EXPECT_FALSE(at.count("6"));
}

TEST(HsxTrack, Limits) {
  TrackBuilder b;
  for (int dev = 0; dev < 17; ++dev) b.position(dev, 0, dev, 0);
  for (std::size_t i = 0; i < TrackBuilder::kMaxFixes + 2; ++i) b.fix(0, std::nullopt, "x", TrackPoint{1, 1});
  const Track t = b.finish();
  EXPECT_EQ(t.devices.size(), TrackBuilder::kMaxDevices);
  EXPECT_EQ(t.devices_left_out, 1u);
  EXPECT_EQ(t.fixes.size(), TrackBuilder::kMaxFixes);
  EXPECT_EQ(t.fixes_left_out, 2u);
}

TEST(HsxTrack, ReaderFeedsTheTrackFromPosAndFixRecords) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("track.hsx").toStdString();
  std::ofstream(path, std::ios::binary) << "DEV 1 1 \"GNSS\"\nDV2 1 4 0 1\nPOS 1 100 9 9\nEOH\n"
                                           "POS 1 100 512000.0 4412000.0\n"
                                           "POS 1 abc 512001.0 4412001.0\n"    // no time: not drawn
                                           "POS 1 101 512010.0\n"             // no northing
                                           "POS 1 102 512020.0 4412000.0\n"
                                           "FIX 99 101 17\n"
                                           "FIX 99 101.5\n"                   // no number: its count
                                           "FIX 1 102 A-3 512015.0 4412005.0\n"
                                           "POS 2 1800 512100.0 4412100.0\n";
  const hsx::Summary s = hsx::parse_hsx(path);
  const Track& t = s.track;
  ASSERT_EQ(t.devices.size(), 2u);
  EXPECT_EQ(t.devices[0].device, 1);
  EXPECT_EQ(t.devices[0].positions, 2u);
  ASSERT_EQ(t.devices[0].points.size(), 2u);
  EXPECT_DOUBLE_EQ(t.devices[0].points[1].x, 512020.0);
  ASSERT_EQ(t.fixes.size(), 3u);
  EXPECT_EQ(t.fixes[0].label, "17");
  EXPECT_DOUBLE_EQ(t.fixes[0].at.x, 512010.0);
  EXPECT_EQ(t.fixes[1].label, "2");
  EXPECT_EQ(t.fixes[2].label, "A-3");
  EXPECT_DOUBLE_EQ(t.fixes[2].at.y, 4412005.0);
}

// A file with two devices and events, analysed as the window does it.
class TrackPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.filePath("line.hsx").toStdString();
    std::ofstream out(path_, std::ios::binary);
    out << "INI [Geodesy]\nINI UnitsName=US Survey Feet\n"
           "DEV 0 1 \"Sonar\"\nDEV 1 1 \"GNSS\"\nDV2 2 4 0 0\nDEV 3 1 \"USBL\"\nEOH\n";
    for (int i = 0; i <= 100; ++i) {
      out << "POS 1 " << 1000 + i << " " << 1000 + i * 10 << " 2000\n";
      if (i <= 50) out << "POS 5 " << 1000 + i << " " << 1000 + i * 10 << " 2400\n";
      if (i == 50) out << "FIX 99 1050.5 7\n";
    }
  }
  QTemporaryDir dir_;
  std::string path_;
};

TEST_F(TrackPictureTest, DevicesInTheirLeverArmColoursWithALegend) {
  const auto picture = analyze_hsx(path_).track;
  ASSERT_NE(picture, nullptr);
  // GNSS is the second enabled device of the header; device 5 has no
  // header record and takes the next colour after the enabled devices.
  ASSERT_EQ(picture->styles().size(), 2u);
  EXPECT_EQ(picture->styles()[0].color, QColor("#4CAF50"));
  EXPECT_EQ(picture->styles()[1].color, QColor("#FF9800"));
  EXPECT_EQ(picture->legend_texts(),
            (std::vector<std::string>{"GNSS", "Device 5", "Start", "End", "FIX event (1)"}));
  EXPECT_EQ(picture->title(), "Survey Track \u2014 line.hsx");
  EXPECT_EQ(picture->x_title(), "Easting [US Survey Feet]");
  const QRectF e = *picture->extent();
  EXPECT_EQ(e, QRectF(QPointF(1000, 2000), QPointF(2000, 2400)));
}

// True when a pixel near at shows color, allowing for antialiased edges.
bool shows(const QImage& image, QPointF at, const QColor& color) {
  int best = 1 << 30;
  for (int dx = -2; dx <= 2; ++dx) {
    for (int dy = -2; dy <= 2; ++dy) {
      const QColor c = image.pixelColor(at.toPoint() + QPoint(dx, dy));
      best = std::min(best, std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                                std::abs(c.blue() - color.blue()));
    }
  }
  return best < 40;
}

TEST_F(TrackPictureTest, PaintsOntoAnyPainter) {
  const auto picture = analyze_hsx(path_).track;
  QImage image(800, 500, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  const PlanTransform t = paint_hsx_track(p, QRectF(0, 0, 800, 500), *picture);
  p.end();
  // Each device's line in its colour, the FIX mark on the GNSS line at its
  // time, the legend beside the data area; nothing where no data lies.
  EXPECT_TRUE(shows(image, t.map(1250, 2400), QColor("#FF9800")));
  EXPECT_TRUE(shows(image, t.map(1100, 2000), QColor("#4CAF50")));
  EXPECT_TRUE(shows(image, t.map(1505, 2000), QColor("#263238")));
  EXPECT_FALSE(shows(image, t.map(1100, 2000), QColor("#263238")));
  EXPECT_FALSE(shows(image, t.map(1750, 2400), QColor("#FF9800")));  // device 5 ended at 1500
  EXPECT_TRUE(shows(image, t.map(1100, 2200), Qt::white));
  EXPECT_GT(t.area.right(), 0.0);
  EXPECT_LT(t.area.right(), 800.0 - 60.0);  // room for the legend
}

TEST(HsxTrackPicture, NoPositionsNoPicture) {
  hsx::Summary s;
  EXPECT_EQ(track_picture(s), nullptr);
  // Events with coordinates but no POS records: still nothing to plot.
  TrackBuilder marks;
  marks.fix(99, 100.0, "1", TrackPoint{512000.0, 4412000.0});
  s.track = marks.finish();
  EXPECT_EQ(s.track.fixes.size(), 1u);
  EXPECT_EQ(track_picture(s), nullptr);

  // Units are named only when the geodesy block names them.
  TrackBuilder b;
  b.position(1, 0, 1, 2);
  s.track = b.finish();
  s.geodesy = {{"Units", "1.0"}};
  const auto picture = track_picture(s);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->x_title(), "Easting");
  EXPECT_EQ(picture->y_title(), "Northing");
}

}  // namespace
}  // namespace corvalen::hsx_analyzer
