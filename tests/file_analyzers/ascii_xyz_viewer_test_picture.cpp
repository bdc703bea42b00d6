// The ASCII XYZ Viewer's picture: the depth map and histogram above the
// report, its notice when a column is not numeric, painting onto any
// QPainter, saving, zooming and panning, and the headless screenshot.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <numeric>
#include <set>

#include "ascii_xyz_viewer.h"
#include "ascii_xyz_viewer/depth_map.h"
#include "support/test_support.h"
#include "widgets/plan_view.h"

namespace corvalen {
namespace {

using testing::data_path;
using testing::ToolFixture;

// The bare name, resolved against the directory the XYZ test data shares; tests also use that bare
// name alone, as in "hole.xyz", where a title or report is expected to show it.
std::string xyz_file(const std::string& name) { return data_path("file_analyzers/xyz/" + name); }

// A run of the tool: the fixture, with the run's dialogs checked.
std::unique_ptr<ToolFixture<AsciiXYZTool>> run_tool(const testing::FormValues& values) {
  // One press on a fresh tool. The dialog check is an EXPECT, so the fixture is still returned
  // after a failure. The caller must hold on to the returned pointer for as long as it uses the
  // tool or widgets found inside it.
  auto f = std::make_unique<ToolFixture<AsciiXYZTool>>();
  f->set(values).press();
  EXPECT_TRUE(f->dialogs().empty());
  return f;
}

// The search goes through all descendants of the picture area and gives null when there is no plan
// view, which the tests read as "no map is shown". Check for null before using the result.
PlanView* plan_view_of(const AsciiXYZTool& tool) { return tool.picture_area()->findChild<PlanView*>(); }

// Takes every label below the picture area, not only notices: with a map on show, its zoom text is
// collected too. Comparing the whole list with one expected text therefore also proves that no
// other label is there.
std::vector<std::string> notices_of(const AsciiXYZTool& tool) {
  std::vector<std::string> texts;
  for (const QLabel* l : tool.picture_area()->findChildren<QLabel*>()) texts.push_back(l->text().toStdString());
  return texts;
}

// These settings have to agree with what the form yields when only the file and flag_depth are
// entered, because the first test formats a report from them and expects the tool's own report to
// be identical.
xyz::ScanOptions picture_options() {
  xyz::ScanOptions o;
  o.auto_detect = true;
  o.flag_depth = true;
  o.threshold = 100.0;
  o.picture = true;
  return o;
}

// ---------------------------------------------------------------- in the window

TEST(AsciiXYZPicture, MapAndToolbarAboveTheReportWhichStaysAsItWas) {
  auto f = run_tool({{"filepath", xyz_file("hole.xyz")}, {"flag_depth", "true"}});
  PlanView* view = plan_view_of(*f->tool);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->content().title(), "Depth map \u2014 hole.xyz");
  EXPECT_EQ(view->content().x_title(), "Col 0 (east)");
  EXPECT_EQ(view->content().y_title(), "Col 1 (north)");
  // Each point sits on the lower corner of its cell, so the far edge lies one cell beyond the last
  // point: 1019.5 + 1/32 = 1019.53125, while the near edge is exactly 1000.5.
  const auto extent = view->content().extent();
  ASSERT_TRUE(extent);
  // The occupied cells (1/32 wide) from the first point's to the last point's.
  EXPECT_EQ(*extent, QRectF(QPointF(1000.5, 2000.5), QPointF(1019.5 + 1.0 / 32, 2019.5 + 1.0 / 32)));
  // A set ignores order and duplicates, so this pins down which button texts exist, not how many
  // buttons carry them.
  std::set<std::string> buttons;
  for (const QToolButton* b : f->tool->picture_area()->findChildren<QToolButton*>()) buttons.insert(b->text().toStdString());
  EXPECT_EQ(buttons, (std::set<std::string>{"Home", "Save image\u2026"}));
  EXPECT_TRUE(notices_of(*f->tool).size() <= 1u);  // the zoom text only

  // The report is the analysis's, picture or not.
  xyz::ScanOptions o = picture_options();
  // The second scan runs without the picture, so equal reports show that collecting the map
  // changes nothing in the figures.
  o.picture = false;
  xyz::PointFileSummary plain;
  ASSERT_FALSE(xyz::scan_point_file(xyz_file("hole.xyz"), o, plain).has_value());
  EXPECT_EQ(f->report(), xyz::format_report("hole.xyz", "Auto-detect", o, plain));
}

TEST(AsciiXYZPicture, ANoticeSaysWhichColumnIsNotNumeric) {
  // An empty notice marks a case where a map is expected instead of a text.
  struct Case {
    testing::FormValues values;
    std::string notice;
  };
  // The column named may be a position column as well as the depth column: with depth column 3 the
  // CSV case still reports column 0. Without a depth_col entry the notices speak of column 2.
  const std::vector<Case> cases{
      {{{"filepath", xyz_file("text_column.xyz")}}, "No depth map: column 2 is not numeric."},
      {{{"filepath", xyz_file("text_column.csv")}, {"depth_col", "3"}, {"delimiter", "Comma (CSV)"}},
       "No depth map: column 0 is not numeric."},
      {{{"filepath", xyz_file("ragged.xyz")}, {"depth_col", "5"}}, "No depth map: the file has no column 5."},
      {{{"filepath", xyz_file("plain.csv")}, {"delimiter", "Whitespace"}}, "No depth map: the file has no column 2."},
      {{{"filepath", xyz_file("no_full_row.xyz")}}, "No depth map: no row has finite numbers in columns 0, 1 and 2."},
      {{{"filepath", xyz_file("specials.xyz")}, {"depth_col", "1"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::entered(c.values));
    auto f = run_tool(c.values);
    if (c.notice.empty()) {
      EXPECT_NE(plan_view_of(*f->tool), nullptr);
    } else {
      EXPECT_EQ(plan_view_of(*f->tool), nullptr);
      EXPECT_EQ(notices_of(*f->tool), std::vector<std::string>{c.notice});
    }
  }
}

TEST(AsciiXYZPicture, ANewRunReplacesThePictureAndAFailedOneKeepsIt) {
  // One fixture is kept through all the presses, since the test is about what a later run does to
  // an earlier picture. It doesn't go through run_tool, which would reject the dialog expected
  // from the second press.
  ToolFixture<AsciiXYZTool> f;
  f.set({{"filepath", xyz_file("hole.xyz")}}).press();
  ASSERT_NE(plan_view_of(*f.tool), nullptr);
  f.set({{"preview_n", "-1"}}).press();  // refused: report and picture stay
  EXPECT_EQ(f.dialogs().size(), 1u);
  EXPECT_NE(plan_view_of(*f.tool), nullptr);
  // Each set names only the fields that change, so preview_n has to go back to a valid 3 here or
  // this run would be refused as well.
  f.set({{"preview_n", "3"}, {"filepath", xyz_file("text_column.xyz")}}).press();
  EXPECT_EQ(plan_view_of(*f.tool), nullptr);
  EXPECT_EQ(notices_of(*f.tool), std::vector<std::string>{"No depth map: column 2 is not numeric."});
  // With no data rows, the area ends up holding no widgets at all: neither the old notice nor a
  // new one.
  f.set({{"filepath", xyz_file("empty.xyz")}}).press();
  EXPECT_EQ(f.report(), "File is empty or no data rows found after skipping headers.");
  EXPECT_TRUE(f.tool->picture_area()->findChildren<QWidget*>().empty());
}

// ---------------------------------------------------------------- painting

struct Painted {
  // The transform is kept beside the image so that a test can find the pixel belonging to a data
  // coordinate.
  QImage image;
  PlanTransform t;
};

Painted paint(const PlanContent& content, QSize size = {800, 600}, const PlanViewState& view = {}) {
  Painted out{QImage(size, QImage::Format_ARGB32_Premultiplied), {}};
  // Starting from black means that any white pixel found later was really painted by paint_plan,
  // not left over from the image.
  out.image.fill(Qt::black);
  QPainter p(&out.image);
  out.t = paint_plan(p, QRectF(QPointF(0, 0), size), content, view);
  return out;
}

QColor pixel_at(const Painted& p, double x, double y) {
  const QPointF at = p.t.map(x, y);
  // Truncation picks the pixel that contains the position: 10.7 lies in pixel 10, where rounding
  // would give 11. The position must fall inside the image.
  return p.image.pixelColor(static_cast<int>(at.x()), static_cast<int>(at.y()));
}

// The hole file's picture in cells of 1/32 (a point to a cell), coloured
// over the full range unless asked otherwise.
std::shared_ptr<const xyz::DepthMapContent> hole_picture(bool flag = true, bool full_range = true) {
  xyz::ScanOptions o = picture_options();
  o.flag_depth = flag;
  // Sets the cell size explicitly so that the half-cell offsets in the tests below hold.
  o.cell = 1.0 / 32;
  xyz::PointFileSummary s;
  EXPECT_FALSE(xyz::scan_point_file(xyz_file("hole.xyz"), o, s).has_value());
  return xyz::depth_map_content(s, o, "hole.xyz", full_range);
}

TEST(AsciiXYZPicture, CellsTakeTheirMeanColourAndHolesStayEmpty) {
  const auto content = hole_picture(false);
  ASSERT_TRUE(content);
  const xyz::DepthMap& m = content->map();
  EXPECT_EQ(m.points, 384u);
  EXPECT_EQ(m.value_min, -250.0);
  EXPECT_EQ(m.value_max, -10.0);
  // Cells of 1/32 as asked: each point has a cell of its own.
  EXPECT_EQ(xyz::map_cell(m), 1.0 / 32);
  EXPECT_EQ(content->shown_cell(), 1.0 / 32);
  const Painted p = paint(*content);
  // Scales a depth to 0..1 over the full range: -15 gives 235 / 240, about 0.979, the spike's -250
  // gives 0 and -10 gives 1. This matches the picture only because it was made with full_range on.
  auto colour_of = [&](double depth) { return xyz::depth_colour((depth - m.value_min) / (m.value_max - m.value_min)); };
  const double half_cell = 1.0 / 64.0;
  // Points at x.5 carry the column's depth, -10 - i.
  for (const int i : {0, 5, 19}) {
    // The half cell moves the sample from the point, on the cell's corner, to the middle of the
    // cell.
    EXPECT_EQ(pixel_at(p, 1000.5 + i + half_cell, 2003.5 + half_cell), colour_of(-10.0 - i)) << "column " << i;
  }
  EXPECT_EQ(pixel_at(p, 1003.5 + half_cell, 2015.5 + half_cell), colour_of(-250.0));  // the spike
  // Cells without points, the hole among them, are the plain background.
  EXPECT_EQ(pixel_at(p, 1010.3, 2010.3), QColor(Qt::white));
  EXPECT_EQ(pixel_at(p, 1004.2, 2004.2), QColor(Qt::white));
  // Zoomed in, a cell is a block of one colour.
  const Painted zoomed = paint(*content, {800, 600}, {64.0, QPointF(1005.5, 2005.5)});
  // The samples lie 1/8, 7/8 and 9/8 of a cell along x from the corner: two inside the block near
  // its opposite edges, and one just past it, which must be background.
  EXPECT_EQ(pixel_at(zoomed, 1005.5 + half_cell / 4, 2005.5 + half_cell / 4), colour_of(-15.0));
  EXPECT_EQ(pixel_at(zoomed, 1005.5 + 7 * half_cell / 4, 2005.5 + 7 * half_cell / 4), colour_of(-15.0));
  EXPECT_EQ(pixel_at(zoomed, 1005.5 + 9 * half_cell / 4, 2005.5 + half_cell), QColor(Qt::white));
}

TEST(AsciiXYZPicture, ColoursRunFromDarkAtTheMinimumToLightAtTheMaximum) {
  // Starting below zero lets even pure black, with a lightness of 0, pass the first strict
  // comparison.
  double previous = -1.0;
  for (int k = 0; k <= 16; ++k) {
    const QColor c = xyz::depth_colour(k / 16.0);
    const double light = 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
    EXPECT_GT(light, previous) << k;
    previous = light;
  }
  // Fractions outside 0..1 take the nearest end's colour, and NaN, which fails every ordered
  // comparison, takes the minimum's.
  EXPECT_EQ(xyz::depth_colour(-1.0), xyz::depth_colour(0.0));
  EXPECT_EQ(xyz::depth_colour(std::nan("")), xyz::depth_colour(0.0));
  EXPECT_EQ(xyz::depth_colour(2.0), xyz::depth_colour(1.0));
}

TEST(AsciiXYZPicture, ListedOutliersAreRinged) {
  // The two pictures differ only in flag_depth, so a pixel that differs between them comes from
  // the ring. The spike is -250 where its column otherwise has -13.
  const auto ringed = hole_picture(true);
  const auto plain = hole_picture(false);
  const Painted a = paint(*ringed);
  const Painted b = paint(*plain);
  // A ring of 6 px around the spike: red on it, the cell colour inside untouched.
  const QPointF at = a.t.map(1003.5 + 1.0 / 64, 2015.5 + 1.0 / 64);
  const QColor ring = a.image.pixelColor(static_cast<int>(at.x() + 6.0), static_cast<int>(at.y()));
  // Bounds instead of an exact colour leave room for blending at the ring's edge. The margin over
  // green rules out white and greys, where the channels are equal.
  EXPECT_GT(ring.red(), 150);
  EXPECT_GT(ring.red(), ring.green() + 60);
  EXPECT_NE(ring, b.image.pixelColor(static_cast<int>(at.x() + 6.0), static_cast<int>(at.y())));
  EXPECT_EQ(a.image.pixelColor(at.toPoint()), b.image.pixelColor(at.toPoint()));
}

// The picture as SVG text.
std::string svg_of(std::shared_ptr<const PlanContent> content) {
  PlanView view(std::move(content));
  view.resize(800, PlanView::kHeight);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("xyz_svg_" + std::to_string(::getpid()) + ".svg")).string();
  // An EXPECT, because gtest's ASSERT macros return without a value and so can't be used in a
  // function that returns a string.
  EXPECT_TRUE(view.save_image(QString::fromStdString(path)));
  std::string text = testing::read_file(path);
  std::filesystem::remove(path);
  return text;
}

TEST(AsciiXYZPicture, CountsTurnLogarithmicWhenTheyRangeOverAHundredfold) {
  // The hole file: some 60 values a bin against the lone spike: linear.
  const auto linear = hole_picture(false);
  ASSERT_TRUE(linear);
  // The typed zero makes the sum 64 bits wide; a plain 0 would add in int. The total shows that
  // each point is counted in one bin, the spike included.
  EXPECT_EQ(std::accumulate(linear->map().bins.begin(), linear->map().bins.end(), std::uint64_t{0}), 384u);
  const std::string linear_svg = svg_of(linear);
  // The angle brackets match a text element that is exactly "count", so the logarithmic title
  // can't satisfy this check.
  EXPECT_NE(linear_svg.find(">count<"), std::string::npos);
  EXPECT_EQ(linear_svg.find("count (log)"), std::string::npos);
  // 101 rows of one depth against one of another: logarithmic.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("xyz_log_" + std::to_string(::getpid()) + ".xyz")).string();
  {
    std::ofstream out(path);
    for (int i = 0; i < 101; ++i) out << i << " " << i % 7 << " -10\n";
    out << "5 5 -20\n";
  }
  xyz::ScanOptions o = picture_options();
  xyz::PointFileSummary s;
  ASSERT_FALSE(xyz::scan_point_file(path, o, s).has_value());
  // The file is gone before the picture is built, so the summary has to hold everything the map
  // and histogram need.
  std::filesystem::remove(path);
  ASSERT_TRUE(s.map);
  // The minimum, -20, falls in bin 0 and the maximum, -10, in bin 63 rather than one past it. The
  // ratio of 101 to 1 is just over a hundredfold.
  EXPECT_EQ(s.map->bins[0], 1u);
  EXPECT_EQ(s.map->bins[63], 101u);
  EXPECT_NE(svg_of(xyz::depth_map_content(s, o, "log.xyz")).find("count (log)"), std::string::npos);
}

TEST(AsciiXYZPicture, SavesAsPngAndSvgAndZoomsOnlyWithCtrl) {
  auto f = run_tool({{"filepath", xyz_file("hole.xyz")}});
  PlanView* view = plan_view_of(*f->tool);
  ASSERT_NE(view, nullptr);
  view->resize(700, PlanView::kHeight);
  const auto dir = std::filesystem::temp_directory_path();
  const std::string png = (dir / ("xyz_map_" + std::to_string(::getpid()) + ".png")).string();
  const std::string svg = (dir / ("xyz_map_" + std::to_string(::getpid()) + ".svg")).string();
  ASSERT_TRUE(view->save_image(QString::fromStdString(png)));
  ASSERT_TRUE(view->save_image(QString::fromStdString(svg)));
  // Loading the file again proves that it decodes as an image, not merely that something was
  // written.
  EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
  QFile file(QString::fromStdString(svg));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("<svg"));
  EXPECT_TRUE(text.contains("Depth map"));
  std::filesystem::remove(png);
  std::filesystem::remove(svg);

  const QPointF centre(350, 240);
  // A delta of 120 is one notch of an ordinary wheel. sendEvent delivers at once, so the zoom can
  // be read on the next line without running the event loop.
  QWheelEvent plain_wheel(centre, view->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &plain_wheel);
  EXPECT_EQ(view->view().zoom, 1.0);
  QWheelEvent ctrl_wheel(centre, view->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                         Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &ctrl_wheel);
  EXPECT_GT(view->view().zoom, 1.0);
  view->reset_view();
  EXPECT_EQ(view->view().zoom, 1.0);
}

// ---------------------------------------------------------------- the headless screenshot

TEST(AsciiXYZPicture, TheRunnerScreenshotShowsTheMap) {
  // A survey dense enough to cover its cells: 1100 x 400 points 0.1 apart.
  const auto dir = std::filesystem::temp_directory_path();
  const std::string points = (dir / ("xyz_dense_" + std::to_string(::getpid()) + ".xyz")).string();
  {
    std::ofstream out(points);
    // Without fixed notation the stream keeps six significant digits: 500000.1 would be written as
    // 500000 and 6700000.1 as 6.7e+06, collapsing the grid onto a few positions.
    out << std::fixed << std::setprecision(2);
    for (int j = 0; j < 400; ++j) {
      for (int i = 0; i < 1100; ++i) out << 500000 + i * 0.1 << ' ' << 6700000 + j * 0.1 << ' ' << -20 - i * 0.05 << '\n';
    }
  }
  const std::string shot = (dir / ("xyz_shot_" + std::to_string(::getpid()) + ".png")).string();
  QProcess runner;
  // The variable is added to a copy of the current environment, so the child keeps the rest of its
  // settings and needs no display.
  runner.setProcessEnvironment([] {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }());
  runner.start(QString::fromStdString(std::string(CORVALEN_BUILD_DIR) + "/corvalen-run"),
               {"--screenshot", QString::fromStdString(shot), "--size", "1100x1100", "ASCII XYZ Viewer",
                QString::fromStdString("filepath=" + points)});
  // Also false when the program can't be started, not only after the 60 seconds have passed.
  ASSERT_TRUE(runner.waitForFinished(60000));
  EXPECT_EQ(runner.exitCode(), 0) << runner.readAllStandardError().toStdString();
  // The image is read into memory here, before its file is removed.
  const QImage image(QString::fromStdString(shot));
  std::filesystem::remove(shot);
  std::filesystem::remove(points);
  ASSERT_FALSE(image.isNull());
  // Pixels of the colour map cover much of the window left of the colour
  // bar and histogram (which start beyond x = 840 at this size).
  std::vector<QColor> palette;
  // 256 steps of the colour scale. A drawn colour may fall between two steps, hence the tolerance
  // of 3 summed over the channels below.
  for (int k = 0; k <= 255; ++k) palette.push_back(xyz::depth_colour(k / 255.0));
  int found = 0;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < 840; x += 2) {
      const QColor c = image.pixelColor(x, y);
      for (const QColor& p : palette) {
        if (std::abs(c.red() - p.red()) + std::abs(c.green() - p.green()) + std::abs(c.blue() - p.blue()) <= 3) {
          ++found;
          // Stops at the first match, so a pixel close to several neighbouring steps counts once.
          break;
        }
      }
    }
  }
  // At 1100 pixels high the loops take 420 x 550 = 231000 samples, so the limit asks for about 6.5
  // percent of them in map colours.
  EXPECT_GT(found, 15000) << "map pixels (every other row and column)";
}

}  // namespace
}  // namespace corvalen
