// What the lever-arm view shows and how it projects it: the scene (markers
// in forward/starboard/down), the equal-scaling cube that holds it, and the
// orthographic camera of matplotlib's 3-D axes. Plain geometry, no widget.
#pragma once

#include <QColor>
#include <QPointF>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"

namespace corvalen {

struct LeverArmMarker {
  enum class Shape { Circle, Star };

  double x = 0.0;  // forward
  double y = 0.0;  // starboard
  double z = 0.0;  // down
  QColor color;
  Shape shape = Shape::Circle;
  double area = 80.0;          // marker area in square points (star 120, circle 80)
  std::string annotation;      // boxed text at the point; lines separated by '\n'
  std::string legend;          // legend entry; empty for none
  bool line_from_origin = true;  // a dashed line from the scene's line origin
  double line_opacity = 0.4;
  // A dashed line from this marker to another point: from where most files
  // have a lever arm to where this file has it.
  std::optional<std::array<double, 3>> line_to;

  // A marker with a coordinate that is not a finite number cannot be placed.
  bool placeable() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

struct LeverArmScene {
  std::string title;
  std::vector<LeverArmMarker> markers;  // drawn in this order
  double line_origin[3] = {0.0, 0.0, 0.0};
  bool invert_x = false;
  bool invert_y = false;
  bool invert_z = false;
  std::string axis_unit;  // shown after each axis title as " [unit]"; none when empty
};

// One of several files has the lever arm of `moved` elsewhere than the
// reference (the position most files share, or the first file's): adds a
// faint marker at the reference with a dashed line to the moved marker.
// `legend` names the faint markers once.
CORVALEN_API void add_reference_marker(LeverArmScene& scene, const LeverArmMarker& moved,
                                       const std::array<double, 3>& reference, const std::string& legend);

// Axis span of the equal-scaling cube: centre of each axis's values (the
// origin included) plus and minus half of the largest range (at least 0.5).
struct LeverArmCube {
  double lo[3];
  double hi[3];
};
CORVALEN_API LeverArmCube lever_arm_cube(const LeverArmScene& scene);

// Azimuth wrapped to -180..180 degrees.
CORVALEN_API double wrap_azimuth(double degrees);

namespace lever_arm {
using Vec = std::array<double, 3>;
inline constexpr double kPi = 3.14159265358979323846;
inline double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
}  // namespace lever_arm

// Orthographic camera of matplotlib's 3-D axes: eye direction from elevation
// and azimuth (degrees), screen right and up in scene (box) coordinates.
struct LeverArmCamera {
  static constexpr double kHomeElevation = 20.0;
  static constexpr double kHomeAzimuth = -60.0;

  lever_arm::Vec eye, right, up;
  explicit LeverArmCamera(double elevation = kHomeElevation, double azimuth = kHomeAzimuth) {
    const double e = elevation * lever_arm::kPi / 180.0;
    const double a = azimuth * lever_arm::kPi / 180.0;
    eye = {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
    right = {-std::sin(a), std::cos(a), 0.0};
    up = {-std::sin(e) * std::cos(a), -std::sin(e) * std::sin(a), std::cos(e)};
  }
  // Screen offset (pixels, y down) of a box-space vector at unit scale.
  QPointF screen(const lever_arm::Vec& v) const { return {lever_arm::dot(v, right), -lever_arm::dot(v, up)}; }
  // Larger is nearer the viewer.
  double depth(const lever_arm::Vec& v) const { return lever_arm::dot(v, eye); }
};

// Scene coordinates to the cube's box (-1..1 on each axis, the scene's
// inversions applied), and box to figure pixels for a camera, a scale
// (pixels per half edge of the cube) and the cube centre's place.
struct LeverArmProjection {
  LeverArmCube cube{};
  bool inverted[3] = {false, false, false};
  LeverArmCamera cam;
  double scale = 100.0;
  QPointF centre;

  explicit LeverArmProjection(const LeverArmScene& scene)
      : cube(lever_arm_cube(scene)), inverted{scene.invert_x, scene.invert_y, scene.invert_z} {}

  lever_arm::Vec to_box(const lever_arm::Vec& v) const {
    lever_arm::Vec b{};
    for (int i = 0; i < 3; ++i) {
      double t = (v[i] - cube.lo[i]) / (cube.hi[i] - cube.lo[i]);
      if (inverted[i]) t = 1.0 - t;
      b[i] = 2.0 * t - 1.0;
    }
    return b;
  }
  double box_coord(int axis, double value) const {
    lever_arm::Vec v{};
    v[axis] = value;
    return to_box(v)[axis];
  }
  QPointF to_screen(const lever_arm::Vec& b) const { return centre + scale * cam.screen(b); }
  // The figure position of a scene point (forward, starboard, down).
  QPointF project(double x, double y, double z) const { return to_screen(to_box({x, y, z})); }
};

}  // namespace corvalen
