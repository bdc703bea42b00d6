/*
 * Builds the geometry behind the lever-arm view: faint reference markers, the cube that encloses a
 * scene, and angle wrapping. The cube is computed from the markers present at the time, so
 * reference markers must be added before it is taken if they are to widen it.
 */
#include "widgets/lever_arm_projection.h"

#include <algorithm>

namespace corvalen {

void add_reference_marker(LeverArmScene& scene, const LeverArmMarker& moved, const std::array<double, 3>& reference,
                          const std::string& legend) {
  LeverArmMarker faint;
  faint.x = reference[0];
  faint.y = reference[1];
  faint.z = reference[2];
  faint.color = moved.color;
  faint.color.setAlphaF(0.35f * moved.color.alphaF());
  faint.area = moved.area;
  faint.line_from_origin = false;
  faint.line_to = std::array<double, 3>{moved.x, moved.y, moved.z};
  faint.line_opacity = 0.9;
  const bool named = std::any_of(scene.markers.begin(), scene.markers.end(),
                                 [&legend](const LeverArmMarker& m) { return m.legend == legend; });
  if (!named) faint.legend = legend;
  scene.markers.push_back(std::move(faint));
}

LeverArmCube lever_arm_cube(const LeverArmScene& scene) {
  double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
  for (const auto& m : scene.markers) {
    if (!m.placeable()) continue;
    const double v[3] = {m.x, m.y, m.z};
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], v[i]);
      hi[i] = std::max(hi[i], v[i]);
    }
  }
  // The floor of 0.5 keeps lo and hi apart, so the division in LeverArmProjection::to_box stays
  // defined even when no marker can be placed.
  const double half = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 0.5}) / 2.0;
  LeverArmCube cube{};
  for (int i = 0; i < 3; ++i) {
    const double c = (hi[i] + lo[i]) / 2.0;
    cube.lo[i] = c - half;
    cube.hi[i] = c + half;
  }
  return cube;
}

double wrap_azimuth(double a) {
  a = std::fmod(a + 180.0, 360.0);
  // fmod keeps the sign of its input: -190 gives -10, then 350, and returns 170. An input of 180
  // returns -180.
  if (a < 0) a += 360.0;
  return a - 180.0;
}

}  // namespace corvalen
