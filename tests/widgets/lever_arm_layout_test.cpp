// Where the lever-arm view puts its annotation boxes: known scenes keep the
// places they have always taken, and scenes with thousands of annotated
// markers still lay out with every box on one of its eight places.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "widgets/lever_arm_view.h"

namespace corvalen {
namespace {

const char* const kColors[] = {"#2196F3", "#F44336", "#4CAF50", "#FF9800", "#9C27B0", "#00BCD4", "#795548", "#607D8B"};

// A fixed pseudo-random sequence (the same on every machine).
struct Sequence {
  std::uint64_t state;
  double next(double lo, double hi) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

LeverArmMarker origin_star() {
  LeverArmMarker m;
  m.color = QColor("#333333");
  m.shape = LeverArmMarker::Shape::Star;
  m.area = 120;
  m.annotation = "  Origin\n  (0, 0, 0)";
  m.legend = "Sonar / INS Origin";
  m.line_from_origin = false;
  return m;
}

// A device point annotated as the HSX analyzer does: name, offset label and
// coordinates on three lines.
LeverArmMarker device(double x, double y, double z, int colour, const std::string& name, const std::string& offset) {
  LeverArmMarker m;
  m.x = x;
  m.y = y;
  m.z = z;
  m.color = QColor(kColors[colour % 8]);
  m.annotation = "  " + name + "\n" + offset + "\n  " + fmt::format("({:.3f}, {:.3f}, {:.3f})", x, y, z);
  m.legend = name;
  return m;
}

LeverArmScene hsx_like(std::string title) {
  LeverArmScene scene;
  scene.title = std::move(title);
  scene.markers = {origin_star()};
  scene.invert_y = scene.invert_z = true;
  return scene;
}

// Devices a few decimetres apart with long names, as on a small launch.
LeverArmScene launch() {
  LeverArmScene scene = hsx_like("Device Lever Arms \u2014 launch.hsx");
  const struct {
    double x, y, z;
    const char* name;
  } devices[] = {
      {0.30, 0.20, 0.40, "Sonar Extended Interface"}, {0.45, 0.25, 0.55, "GNSS  Receiver"},
      {0.20, -0.35, 0.10, "Motion Reference Unit"},   {-0.40, 0.30, -0.20, "Gyro Compass"},
      {0.60, -0.10, 0.30, "Sound Velocity Probe"},
  };
  int c = 0;
  for (const auto& d : devices) scene.markers.push_back(device(d.x, d.y, d.z, c++, d.name, "Sonar Head 1"));
  return scene;
}

// n devices spread over +-spread metres, from a fixed seed.
LeverArmScene spread(int n, double spread, std::uint64_t seed) {
  LeverArmScene scene = hsx_like(fmt::format("Device Lever Arms \u2014 survey_{:03d}.hsx", n));
  Sequence s{seed};
  for (int i = 0; i < n; ++i) {
    const double x = s.next(-spread, spread), y = s.next(-spread, spread), z = s.next(-spread, spread);
    scene.markers.push_back(device(x, y, z, i, fmt::format("Device {}", i + 1), i % 3 == 0 ? "Position Antenna"
                                                                                           : "Sonar Head 1"));
  }
  return scene;
}

// n devices on one spot: every place of every box collides.
LeverArmScene pile(int n) {
  LeverArmScene scene = hsx_like("Device Lever Arms \u2014 pile.hsx");
  for (int i = 0; i < n; ++i) scene.markers.push_back(device(0.5, 0.25, 0.1, i, "Sonar " + std::to_string(i), "Head"));
  return scene;
}

// An INS layout as the SBG analyzer draws it (no inversion of y, z down).
LeverArmScene ins() {
  LeverArmScene scene;
  scene.title = "Lever Arms \u2014 ekinox.json";
  scene.axis_unit = "m";
  scene.markers = {origin_star()};
  scene.invert_z = true;
  const struct {
    double x, y, z;
    const char* label;
  } arms[] = {{0.12, 0.0, -0.35, "Centre of Gravity"},
              {-1.2, 0.85, -2.1, "GNSS 1 Primary"},
              {-1.2, -0.85, -2.1, "GNSS 1 Secondary"},
              {0.4, 0.1, 1.6, "DVL"}};
  int c = 0;
  for (const auto& a : arms) {
    LeverArmMarker m = device(a.x, a.y, a.z, c++, a.label, "");
    m.annotation = std::string("  ") + a.label + "\n  " + fmt::format("({:.3f}, {:.3f}, {:.3f})", a.x, a.y, a.z);
    scene.markers.push_back(m);
  }
  return scene;
}

struct View {
  double elevation, azimuth, zoom;
};

// The place each box took, one digit per box (0 right of the marker, then
// above, below, left, above right, below right, above left, below left).
std::string chosen_places(const LeverArmView& view) {
  const auto boxes = view.label_boxes();
  std::string out;
  for (std::size_t i = 0; i < boxes.notes.size(); ++i) {
    const auto& places = boxes.places.at(i);
    const auto at = std::find(places.begin(), places.end(), boxes.notes[i]);
    out += at == places.end() ? '?' : static_cast<char>('0' + (at - places.begin()));
  }
  return out;
}

struct KnownScene {
  std::string name;
  LeverArmScene scene;
  std::vector<View> views;
  std::vector<std::string> places;  // per view
};

TEST(LeverArmLayout, KnownScenesKeepTheirPlaces) {
  const std::vector<View> angles = {{20, -60, 1}, {20, 30, 1}, {35, 120, 1}, {10, -150, 1}, {60, -60, 1}, {5, 0, 1}};
  const std::vector<View> zooms = {{20, -60, 1}, {20, -60, 2}, {20, -60, 0.5}, {45, 75, 1.5}};
  const std::vector<KnownScene> scenes = {
      {"launch", launch(), angles, {"103041", "010000", "003534", "033610", "113011", "000451"}},
      {"ten devices", spread(10, 3.0, 7), angles,
       {"00014163205", "00176514715", "00303067335", "11115357413", "10170160751", "34044165570"}},
      {"ten devices zoomed", spread(10, 3.0, 7), zooms, {"00014163205", "01003241562", "51124363475", "01110110312"}},
      {"twenty crowded devices", spread(20, 0.5, 11), angles,
       {"155652653260413046377", "263074674365541624474", "610344277062774526350", "616673525703304667255",
        "255453403432637041372", "614547555732456344276"}},
      {"two devices", spread(2, 1.0, 3), zooms, {"000", "030", "001", "032"}},
      {"twelve on one spot", pile(12), zooms, {"1034675124675", "3123046754675", "0170642354670", "1076453124765"}},
      {"INS", ins(), angles, {"01021", "01130", "01020", "00120", "21011", "00001"}},
  };
  for (const auto& known : scenes) {
    LeverArmView view(known.scene);
    ASSERT_EQ(known.places.size(), known.views.size()) << known.name;
    for (std::size_t v = 0; v < known.views.size(); ++v) {
      view.set_view(known.views[v].elevation, known.views[v].azimuth, known.views[v].zoom);
      EXPECT_EQ(chosen_places(view), known.places[v]) << known.name << ", view " << v;
    }
  }
}

TEST(LeverArmLayout, ThousandsOfBoxesShowOnlyThoseThatComeClear) {
  // The reader keeps up to 4096 devices: their boxes cannot all come clear
  // of each other, so each takes its first place and those landing on one
  // already shown are left out; every marker is still drawn.
  for (const double reach : {5.0, 0.2}) {
    const LeverArmScene scene = spread(4096, reach, 5);
    LeverArmView view(scene);
    for (const View& v : {View{20, -60, 1}, View{35, 120, 2}}) {
      view.set_view(v.elevation, v.azimuth, v.zoom);
      const auto boxes = view.label_boxes();
      ASSERT_EQ(boxes.notes.size(), scene.markers.size());
      ASSERT_EQ(boxes.shown.size(), scene.markers.size());
      std::vector<QRectF> shown;
      for (std::size_t i = 0; i < boxes.notes.size(); ++i) {
        if (!boxes.shown[i]) continue;
        ASSERT_EQ(boxes.places[i].size(), 8u);
        EXPECT_EQ(boxes.notes[i], boxes.places[i][0]) << "box " << i;
        shown.push_back(boxes.notes[i]);
      }
      EXPECT_GT(shown.size(), 3u) << reach;
      EXPECT_LT(shown.size(), 400u) << reach;
      for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
          ASSERT_FALSE(shown[i].intersects(shown[j])) << "shown boxes " << i << " and " << j << " meet";
        }
      }
      // The origin's box comes first and always shows.
      EXPECT_TRUE(boxes.shown[0]);
    }
    // The picture holds every marker: its centre in the marker's colour.
    view.reset_view();
    QImage image(LeverArmView::kWidth, LeverArmView::kHeight, QImage::Format_ARGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QPainter painter(&image);
    view.render(painter);
    painter.end();
    const QPointF last = view.project(scene.markers.back().x, scene.markers.back().y, scene.markers.back().z) -
                         view.figure_rect().topLeft();
    EXPECT_NE(image.pixelColor(last.toPoint()), QColor("#f5f7fa"));
  }
}

TEST(LeverArmLayout, ScenesUpToADozenDevicesShowEveryBox) {
  for (const int n : {2, 12, 20}) {
    LeverArmView view(spread(n, 3.0, 9));
    const auto boxes = view.label_boxes();
    ASSERT_EQ(boxes.shown.size(), static_cast<std::size_t>(n + 1));
    EXPECT_EQ(std::count(boxes.shown.begin(), boxes.shown.end(), true), n + 1) << n << " devices";
  }
}

}  // namespace
}  // namespace corvalen
