// The SBG JSON analyzer's path through a file: the bytes repaired as UTF-8,
// decoded, reported and turned into lever-arm points, as the tool does. A
// syntax error or a value error is an answer; any other exception is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/value_error.h"
#include "fuzz_support.h"
#include "sbg_json_analyzer.h"
#include "widgets/figure.h"
#include "widgets/lever_arm_view.h"

using namespace corvalen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = sanitize_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  sbg::JsonValue doc;
  try {
    doc = sbg::parse_json(text);
  } catch (const sbg::JsonSyntaxError& e) {
    fuzz::require_utf8(e.what(), "a syntax error message is not valid UTF-8");
    return 0;
  }
  // Value text of the whole document: the nested form the report uses.
  fuzz::require_utf8(sbg::value_text(doc), "the value text is not valid UTF-8");

  try {
    const std::string report = sbg::format_report(doc, "fuzz.json");
    fuzz::require_utf8(report, "the report is not valid UTF-8");
  } catch (const ValueError& e) {
    fuzz::require_utf8(e.what(), "a report error message is not valid UTF-8");
  }

  try {
    const sbg::PointMap points = sbg::collect_points(doc);
    fuzz::require(!points.empty() && points.front().first == "imu", "the IMU origin is not the first point");
    LeverArmScene scene;
    for (const auto& [key, xyz] : points) {
      fuzz::require(xyz.size() >= 3, "a point with fewer than three values", key);
      LeverArmMarker m;
      m.x = xyz[0];
      m.y = xyz[1];
      m.z = xyz[2];
      scene.markers.push_back(m);
    }
    const LeverArmCube cube = lever_arm_cube(scene);
    for (int axis = 0; axis < 3; ++axis) {
      const figure::Ticks ticks = figure::ticks(cube.lo[axis], cube.hi[axis], 7);
      fuzz::require(ticks.values.size() <= 7, "more ticks than asked for");
    }
  } catch (const ValueError& e) {
    fuzz::require_utf8(e.what(), "a lever-arm error message is not valid UTF-8");
  }
  return 0;
}
