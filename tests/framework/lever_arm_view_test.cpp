// The lever-arm view: the cube rule, ticks, where points land, inversion,
// rotation and zoom, saving, and a figure with nothing cut off at its edges.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "support/test_support.h"
#include "widgets/figure.h"
#include "widgets/lever_arm_view.h"

namespace corvalen {
namespace {

LeverArmMarker circle(double x, double y, double z, const char* color, std::string note = {},
                      std::string legend = {}) {
  LeverArmMarker m;
  m.x = x;
  m.y = y;
  m.z = z;
  m.color = QColor(color);
  m.annotation = std::move(note);
  m.legend = std::move(legend);
  return m;
}

LeverArmMarker origin_star() {
  LeverArmMarker m = circle(0, 0, 0, "#333333", "  Origin\n  (0, 0, 0)", "Sonar / INS Origin");
  m.shape = LeverArmMarker::Shape::Star;
  m.area = 120;
  m.line_from_origin = false;
  return m;
}

// The figure as it is saved: 576 x 480 at 96 dots per inch.
QImage render(LeverArmView& view) {
  QImage image(LeverArmView::kWidth, LeverArmView::kHeight, QImage::Format_ARGB32);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Qt::black);
  QPainter painter(&image);
  view.render(painter);
  return image;
}

// The view's figure sits at (0, 0) when the widget has the figure's size.
QPointF in_figure(const LeverArmView& view, double x, double y, double z) {
  return view.project(x, y, z) - view.figure_rect().topLeft();
}

// Distance (in channel units) from the colour of the pixel nearest p.
int colour_distance(const QImage& image, QPointF p, const QColor& c) {
  const QColor got = image.pixelColor(p.toPoint());
  return std::abs(got.red() - c.red()) + std::abs(got.green() - c.green()) + std::abs(got.blue() - c.blue());
}

TEST(LeverArmCube, HoldsTheOriginWithEqualEdgesOfAtLeastHalfAMetre) {
  struct Case {
    std::vector<std::array<double, 3>> points;
    std::array<double, 3> lo, hi;
  };
  const std::vector<Case> cases = {
      {{}, {-0.25, -0.25, -0.25}, {0.25, 0.25, 0.25}},
      {{{0, 0, 0}}, {-0.25, -0.25, -0.25}, {0.25, 0.25, 0.25}},
      // The edge is the largest range; each axis centred on its own values.
      {{{1.0, 0.0, 0.5}}, {0.0, -0.5, -0.25}, {1.0, 0.5, 0.75}},
      {{{-2.0, 1.0, 0.2}, {1.0, -0.5, 3.0}}, {-2.0, -1.25, 0.0}, {1.0, 1.75, 3.0}},
      // Points all on one side: the origin still inside.
      {{{5.0, 5.0, 5.0}, {6.0, 6.0, 6.0}}, {0.0, 0.0, 0.0}, {6.0, 6.0, 6.0}},
      // A point that cannot be placed (a file may spell nan or inf) is left out.
      {{{1.0, 0.0, 0.5}, {NAN, 2.0, 2.0}, {1.0, INFINITY, 0.0}}, {0.0, -0.5, -0.25}, {1.0, 0.5, 0.75}},
  };
  for (const auto& c : cases) {
    LeverArmScene scene;
    for (const auto& p : c.points) scene.markers.push_back(circle(p[0], p[1], p[2], "#2196F3"));
    const LeverArmCube cube = lever_arm_cube(scene);
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(cube.lo[i], c.lo[i]) << "axis " << i << ", case with " << c.points.size() << " points";
      EXPECT_DOUBLE_EQ(cube.hi[i], c.hi[i]) << "axis " << i;
    }
  }
}

TEST(LeverArmTicks, NiceStepsWithinTheSpan) {
  struct Case {
    double lo, hi;
    int max;
    std::vector<double> values;
    int decimals;
  };
  const std::vector<Case> cases = {
      {-0.25, 0.25, 6, {-0.2, -0.1, 0.0, 0.1, 0.2}, 1},
      {-0.25, 0.25, 3, {-0.2, 0.0, 0.2}, 1},
      {0.0, 1.0, 6, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}, 1},
      {-1.75, 1.25, 7, {-1.5, -1.0, -0.5, 0.0, 0.5, 1.0}, 1},
      {-12.0, 38.0, 6, {-10, 0, 10, 20, 30}, 0},
      {0.0, 1.0, 3, {0.0, 0.5, 1.0}, 1},
      {-0.4, 0.6, 5, {-0.25, 0.0, 0.25, 0.5}, 2},
  };
  for (const auto& c : cases) {
    const figure::Ticks t = figure::ticks(c.lo, c.hi, c.max);
    ASSERT_EQ(t.values.size(), c.values.size()) << c.lo << ".." << c.hi;
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(t.values[i], c.values[i], 1e-12);
    EXPECT_EQ(t.decimals, c.decimals) << c.lo << ".." << c.hi;
  }
  EXPECT_TRUE(figure::ticks(1.0, 1.0, 5).values.empty());
}

TEST(LeverArmView, OriginStarIsDrawnWhereTheProjectionPutsIt) {
  LeverArmScene scene;
  scene.title = "Device Lever Arms \u2014 test.hsx";
  scene.markers = {origin_star(), circle(1.2, -0.4, 0.8, "#F44336", "  Dev\nSonar Head 1\n  (1.200, -0.400, 0.800)")};
  scene.invert_y = scene.invert_z = true;
  LeverArmView view(scene);
  const QImage image = render(view);
  const QPointF origin = in_figure(view, 0, 0, 0);
  EXPECT_LT(colour_distance(image, origin, QColor("#333333")), 40);
  EXPECT_TRUE(view.figure_rect().contains(view.project(0, 0, 0)));
  // The red circle: its centre drawn in its own colour (possibly paler).
  const QColor at_point = image.pixelColor(in_figure(view, 1.2, -0.4, 0.8).toPoint());
  EXPECT_GT(at_point.red(), at_point.green() + 40);
  EXPECT_GT(at_point.red(), at_point.blue() + 40);
}

TEST(LeverArmView, AxesPointTheWayTheTitlesSay) {
  // Home view, z and y inverted: forward runs right, down runs down the
  // figure, and starboard (inverted) runs to the left.
  LeverArmScene scene;
  scene.markers = {circle(1, 1, 1, "#2196F3")};
  scene.invert_y = scene.invert_z = true;
  LeverArmView inverted(scene);
  const QPointF o = inverted.project(0, 0, 0);
  EXPECT_GT(inverted.project(1, 0, 0).x(), o.x());
  EXPECT_GT(inverted.project(0, 0, 1).y(), o.y());
  EXPECT_LT(inverted.project(0, 1, 0).x(), o.x());

  scene.invert_y = scene.invert_z = false;
  LeverArmView plain(scene);
  const QPointF p = plain.project(0, 0, 0);
  EXPECT_GT(plain.project(0, 1, 0).x(), p.x());
  EXPECT_LT(plain.project(0, 0, 1).y(), p.y());

  scene.invert_x = true;
  LeverArmView flipped_x(scene);
  EXPECT_LT(flipped_x.project(1, 0, 0).x(), flipped_x.project(0, 0, 0).x());
}

TEST(LeverArmView, NothingReachesTheFigureEdges) {
  // Points at the far corners with long annotations: the home view fits
  // ticks, axis titles and boxes inside the figure.
  LeverArmScene scene;
  scene.title = "Device Lever Arms \u2014 a_rather_long_survey_line_name_0001.hsx";
  scene.markers = {origin_star()};
  const double corners[][3] = {{4.5, 3.0, 2.0}, {-3.0, -2.5, -1.0}, {4.5, -2.5, -1.0}, {-3.0, 3.0, 2.0}};
  for (const auto& c : corners) {
    scene.markers.push_back(circle(c[0], c[1], c[2], "#9C27B0",
                                   "  Sonar Extended Interface\nSonar Head 1\n  (4.500, -2.500, -1.000)",
                                   "Sonar Extended Interface"));
  }
  scene.invert_y = scene.invert_z = true;
  LeverArmView view(scene);
  const QImage image = render(view);
  const QColor background("#f5f7fa");
  for (int x = 0; x < image.width(); ++x) {
    for (int y : {0, 1, 2, image.height() - 3, image.height() - 2, image.height() - 1}) {
      ASSERT_EQ(image.pixelColor(x, y), background) << "at " << x << "," << y;
    }
  }
  for (int y = 0; y < image.height(); ++y) {
    for (int x : {0, 1, 2, image.width() - 3, image.width() - 2, image.width() - 1}) {
      ASSERT_EQ(image.pixelColor(x, y), background) << "at " << x << "," << y;
    }
  }
}

TEST(LeverArmView, DragRotatesWheelZoomsHomeRestores) {
  LeverArmScene scene;
  scene.markers = {circle(1, 0.5, 0.2, "#2196F3")};
  testing::DialogRecorder recorder;
  QWidget parent;
  parent.resize(700, 600);
  LeverArmView* view = build_lever_arm_plot(&parent, scene, testing::theme());
  parent.show();
  // The figure sits centred in the wider view; what the widget paints
  // matches the projection.
  ASSERT_GT(view->width(), LeverArmView::kWidth);
  EXPECT_GT(view->figure_rect().left(), 0.0);
  const QImage shown = view->grab().toImage();
  const QColor blue = shown.pixelColor(view->project(1, 0.5, 0.2).toPoint());
  EXPECT_GT(blue.blue(), blue.red() + 60);
  EXPECT_EQ(view->elevation(), 20.0);
  EXPECT_EQ(view->azimuth(), -60.0);

  const QPointF before = view->project(1, 0.5, 0.2);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 200), view->mapToGlobal(QPointF(200, 200)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &press);
  QMouseEvent move(QEvent::MouseMove, QPointF(232, 224), view->mapToGlobal(QPointF(232, 224)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(232, 224), view->mapToGlobal(QPointF(232, 224)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &release);
  EXPECT_NEAR(view->azimuth(), -60.0 - 180.0 * 32 / 576, 1e-9);
  EXPECT_NEAR(view->elevation(), 20.0 + 180.0 * 24 / 480, 1e-9);
  EXPECT_NE(view->project(1, 0.5, 0.2), before);

  EXPECT_TRUE(ui::wheel_claimed(view));
  // The plain wheel belongs to the page: the view lets it pass.
  QWheelEvent plain(QPointF(200, 200), view->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &plain);
  EXPECT_FALSE(plain.isAccepted());
  EXPECT_EQ(view->zoom(), 1.0);
  // Ctrl + wheel zooms.
  QWheelEvent wheel(QPointF(200, 200), view->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  EXPECT_TRUE(wheel.isAccepted());
  EXPECT_NEAR(view->zoom(), 1.21, 1e-9);

  // Elevation stays within a half turn; azimuth wraps.
  view->set_view(130.0, 200.0, 100.0);
  EXPECT_EQ(view->elevation(), 90.0);
  EXPECT_NEAR(view->azimuth(), -160.0, 1e-9);
  EXPECT_EQ(view->zoom(), 8.0);

  QToolButton* home = nullptr;
  for (auto* b : parent.findChildren<QToolButton*>()) {
    if (b->text() == "Home") home = b;
  }
  ASSERT_NE(home, nullptr);
  home->click();
  EXPECT_EQ(view->elevation(), 20.0);
  EXPECT_EQ(view->azimuth(), -60.0);
  EXPECT_EQ(view->zoom(), 1.0);
  EXPECT_EQ(view->project(1, 0.5, 0.2), before);
}

TEST(LeverArmView, AnnotationsKeepClearOfEachOtherAndOfTheAxisTitles) {
  // Devices a few decimetres apart with long names, as on a small launch:
  // in their first place (right of the marker) their boxes would pile up.
  LeverArmScene scene;
  scene.title = "Device Lever Arms \u2014 launch.hsx";
  scene.markers = {origin_star()};
  const struct {
    double x, y, z;
    const char* name;
  } devices[] = {
      {0.30, 0.20, 0.40, "Sonar Extended Interface"}, {0.45, 0.25, 0.55, "GNSS  Receiver"},
      {0.20, -0.35, 0.10, "Motion Reference Unit"},   {-0.40, 0.30, -0.20, "Gyro Compass"},
      {0.60, -0.10, 0.30, "Sound Velocity Probe"},
  };
  for (const auto& d : devices) {
    scene.markers.push_back(circle(d.x, d.y, d.z, "#9C27B0",
                                   std::string("  ") + d.name + "\nSonar Head 1\n  " +
                                       fmt::format("({:.3f}, {:.3f}, {:.3f})", d.x, d.y, d.z),
                                   d.name));
  }
  scene.invert_y = scene.invert_z = true;
  LeverArmView view(scene);
  const std::pair<double, double> angles[] = {{20, -60}, {20, 30}, {35, 120}, {10, -150}, {60, -60}, {5, 0}};
  int crowded = 0;
  for (const auto& [elevation, azimuth] : angles) {
    view.set_view(elevation, azimuth, 1.0);
    const auto boxes = view.label_boxes();
    ASSERT_EQ(boxes.notes.size(), 6u);
    ASSERT_EQ(boxes.titles.size(), 3u);
    const std::string at = "elevation " + std::to_string(elevation) + ", azimuth " + std::to_string(azimuth);
    // What a box at `box` would hit: another note's box or an axis title.
    auto hits = [&](std::size_t self, const QRectF& box) {
      for (std::size_t o = 0; o < boxes.notes.size(); ++o) {
        if (o != self && box.intersects(boxes.notes[o])) return true;
      }
      for (const QRectF& title : boxes.titles) {
        if (box.intersects(title)) return true;
      }
      return false;
    };
    for (std::size_t i = 0; i < boxes.notes.size(); ++i) {
      ASSERT_EQ(boxes.places[i].size(), 8u);
      EXPECT_TRUE(std::count(boxes.places[i].begin(), boxes.places[i].end(), boxes.notes[i]) == 1);
      if (!hits(i, boxes.notes[i])) continue;
      ++crowded;
      for (const QRectF& place : boxes.places[i]) {
        EXPECT_TRUE(hits(i, place)) << "note " << i << " collides though a free place is left, at " << at;
      }
    }
  }
  // The scene is crowded, yet most boxes find a free place.
  EXPECT_LT(crowded, 6);
  // A lone annotation stays in its first place: right of its marker, its
  // first line level with it.
  LeverArmScene lone;
  lone.markers = {circle(1, 0, 0.5, "#FF9800", "  CoG\n  (1.000, 0.000, 0.500)")};
  LeverArmView single(lone);
  const QRectF box = single.label_boxes().notes.at(0);
  const QPointF marker = in_figure(single, 1, 0, 0.5);
  EXPECT_LT(box.left(), marker.x());
  EXPECT_GT(box.right(), marker.x() + 20);
  EXPECT_LT(box.top(), marker.y());
  EXPECT_GT(box.bottom(), marker.y());
}

TEST(LeverArmView, SaveImageWritesPngAndSvgThroughTheSaveDialog) {
  QTemporaryDir dir;
  LeverArmScene scene;
  scene.title = "Lever Arms";
  scene.markers = {origin_star(), circle(1, 0, 0.5, "#FF9800", "  CoG\n  (1.000, 0.000, 0.500)", "Centre of Gravity")};
  testing::DialogRecorder recorder;
  QWidget parent;
  LeverArmView* view = build_lever_arm_plot(&parent, scene, testing::theme());
  QToolButton* save = nullptr;
  for (auto* b : parent.findChildren<QToolButton*>()) {
    if (b->text() == QString::fromUtf8("Save image\u2026")) save = b;
  }
  ASSERT_NE(save, nullptr);

  const std::string png = dir.filePath("view.png").toStdString();
  const std::string svg = dir.filePath("view.svg").toStdString();
  const std::string bad = dir.filePath("missing/folder/view.png").toStdString();
  recorder.desktop().queued_saves = {png, svg, bad};
  save->click();
  save->click();
  save->click();
  save->click();  // cancelled: nothing happens

  const QImage saved(QString::fromStdString(png));
  EXPECT_EQ(saved.size(), QSize(576, 480));
  EXPECT_EQ(saved.pixelColor(1, 1), QColor("#f5f7fa"));
  QFile file(QString::fromStdString(svg));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("<svg"));
  EXPECT_TRUE(text.contains("Centre of Gravity"));
  const auto& dialog = recorder.only();
  EXPECT_TRUE(dialog.error);
  EXPECT_EQ(dialog.message, "Could not save the image: No such file or directory");
  EXPECT_FALSE(view->save_image(QString::fromStdString(bad)));
}

}  // namespace
}  // namespace corvalen
