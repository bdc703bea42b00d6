// Paint time of the lever-arm view by number of annotated markers: the first
// paint of a new view (which fits the home view), a paint after turning the
// view, the layout alone, and the picture drawn for a document.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fmt/format.h>

#include "shell/startup.h"
#include "widgets/lever_arm_view.h"
#include "widgets/pictures.h"

namespace {

using corvalen::LeverArmMarker;
using corvalen::LeverArmScene;
using corvalen::LeverArmView;

// The length must stay in step with the `i % 8` and `i < 8` in scene_of. Marker 8 starts again at
// the first colour.
const char* const kColors[] = {"#2196F3", "#F44336", "#4CAF50", "#FF9800", "#9C27B0", "#00BCD4", "#795548", "#607D8B"};

// n devices within +-spread metres, annotated as the HSX analyzer does.
LeverArmScene scene_of(int n, double spread) {
  LeverArmScene scene;
  scene.title = fmt::format("Device Lever Arms \u2014 devices_{}.hsx", n);
  LeverArmMarker origin;
  origin.color = QColor("#333333");
  origin.shape = LeverArmMarker::Shape::Star;
  origin.area = 120;
  origin.annotation = "  Origin\n  (0, 0, 0)";
  origin.legend = "Sonar / INS Origin";
  origin.line_from_origin = false;
  scene.markers.push_back(origin);
  // The seed is fixed and restarts on each call, so equal n and spread give the same scene in
  // every benchmark and their times can be compared.
  std::uint64_t state = 12345;
  auto next = [&state, spread] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift keeps the top 53 bits, as many as a double holds exactly, and dividing by 2^53
    // gives a fraction from 0 to below 1. With spread 5, a fraction of 0.75 becomes -5 + 10 * 0.75
    // = 2.5.
    return -spread + 2.0 * spread * static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  // The origin is already in the list, so the scene ends up with n + 1 markers.
  for (int i = 0; i < n; ++i) {
    LeverArmMarker m;
    // Separate statements fix the order of the draws; reordering them changes the scene.
    m.x = next();
    m.y = next();
    m.z = next();
    m.color = QColor(kColors[i % 8]);
    m.annotation = fmt::format("  Sensor {}\nSonar Head 1\n  ({:.3f}, {:.3f}, {:.3f})", i, m.x, m.y, m.z);
    // One legend entry per colour; later markers reuse a colour and carry an empty legend, so the
    // legend does not grow with n.
    m.legend = i < 8 ? fmt::format("Sensor {}", i) : std::string();
    scene.markers.push_back(m);
  }
  scene.invert_y = scene.invert_z = true;
  return scene;
}

QImage canvas() {
  // 3780 dots per metre is about 96 dpi (3780 * 0.0254 = 96.01). Setting it keeps point-sized text
  // from depending on the machine's screen.
  QImage image(LeverArmView::kWidth, LeverArmView::kHeight, QImage::Format_ARGB32_Premultiplied);
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  return image;
}

// Arguments: markers, spread in centimetres.
void BM_FirstPaint(benchmark::State& state) {
  const LeverArmScene scene = scene_of(static_cast<int>(state.range(0)), state.range(1) / 100.0);
  QImage image = canvas();
  for (auto _ : state) {
    // Built inside the loop so that each pass pays for a view that has never been painted;
    // construction is part of the time.
    LeverArmView view(scene);
    QPainter painter(&image);
    view.render(painter);
  }
}

void BM_PaintAfterTurn(benchmark::State& state) {
  const LeverArmScene scene = scene_of(static_cast<int>(state.range(0)), state.range(1) / 100.0);
  QImage image = canvas();
  LeverArmView view(scene);
  {
    // This untimed render takes the first-paint work out of the loop. The braces end the painter
    // before the loop opens another, as an image accepts only one active painter.
    QPainter painter(&image);
    view.render(painter);
  }
  double azimuth = -60.0;
  for (auto _ : state) {
    // Each pass asks for a different angle from the last, so a layout kept from the previous pass
    // cannot serve.
    azimuth += 7.0;
    view.set_view(25.0, azimuth, 1.0);
    QPainter painter(&image);
    view.render(painter);
  }
}

// The layout alone (where boxes go), without drawing.
void BM_LayoutAfterTurn(benchmark::State& state) {
  const LeverArmScene scene = scene_of(static_cast<int>(state.range(0)), state.range(1) / 100.0);
  LeverArmView view(scene);
  // Asked for once before timing, so the work of a new view is not charged to the first turn.
  benchmark::DoNotOptimize(view.label_boxes());
  double azimuth = -60.0;
  for (auto _ : state) {
    azimuth += 7.0;
    view.set_view(25.0, azimuth, 1.0);
    benchmark::DoNotOptimize(view.label_boxes());
  }
}

void BM_Picture(benchmark::State& state) {
  // Scene and picture are built once, outside the loop; only painting is timed.
  const auto picture = corvalen::lever_arm_picture(scene_of(static_cast<int>(state.range(0)), state.range(1) / 100.0));
  QImage image = canvas();
  for (auto _ : state) {
    QPainter painter(&image);
    picture.paint(painter, QRectF(QPointF(0, 0), picture.size));
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"markers", "spread_cm"});
  // Values follow ArgNames: range(0) is the marker count, range(1) the spread in centimetres,
  // which the benchmarks divide by 100 (500 gives 5 m).
  for (const int n : {10, 20, 40, 100, 1000, 4096}) b->Args({n, 500});
  b->Args({4096, 20});  // nearly all on one spot
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_FirstPaint)->Apply(sizes);
BENCHMARK(BM_PaintAfterTurn)->Apply(sizes);
BENCHMARK(BM_LayoutAfterTurn)->Apply(sizes);
BENCHMARK(BM_Picture)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  // Must precede QApplication, which chooses its platform plugin from the environment when
  // constructed.
  corvalen::prepare_headless_environment();
  // Qt is shown only the program name, which leaves the benchmark flags for Initialize.
  // QApplication keeps a reference to this count, so it must live as long as app.
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  corvalen::install_font_substitutions();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
