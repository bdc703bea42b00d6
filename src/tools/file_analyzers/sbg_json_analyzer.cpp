// The SBG INS JSON Analyzer: reads an SBG Systems INS configuration file,
// writes its configuration report and draws the lever arms in 3-D.
#include "sbg_json_analyzer.h"

#include <QLabel>
#include <algorithm>

#include "core/number_text.h"
#include "sbg_json_analyzer/changes.h"
#include "core/paths.h"
#include "tool_module.h"
#include "widgets/lever_arm_view.h"
#include "widgets/pictures.h"
#include "widgets/ui.h"

namespace corvalen::sbg {

namespace {

// The colour and label of a point key.
std::pair<std::string, std::string> style_of(const std::string& key) {
  // A view is enough here, since it points either into key, which outlives the call, or at a
  // literal.
  std::string_view entry = key;
  std::string number;
  // monitoring1, monitoring2, …: one colour, numbered labels.
  if (key.starts_with("monitoring") && key.size() > 10) {
    // "monitoring2" is looked up as "monitoring" and has " 2" added to its label. The bare key
    // "monitoring" has exactly 10 characters and skips this branch, so it gets no number.
    entry = "monitoring";
    number = " " + key.substr(10);
  }
  // The two lookups fall back separately: a key without a colour turns grey, and one without a
  // label shows the whole key, number included.
  const auto color = lookup(COLORS, entry);
  const auto label = lookup(LABELS, entry);
  return {std::string(color ? *color : "#888888"), label ? std::string(*label) + number : key};
}

}  // namespace

LeverArmScene plot_scene(const PointMap& points, const std::string& title, const References& references) {
  LeverArmScene scene;
  scene.title = title;
  // The IMU is the origin of every lever arm: lines run from it.
  for (const auto& [key, xyz] : points) {
    if (key == "imu") std::copy(xyz.begin(), xyz.begin() + 3, scene.line_origin);
  }
  // Every point adds exactly one marker, in order, so markers[k] belongs to points[k]. The loop
  // over the references below relies on that; skipping a point here would attach references to the
  // wrong marker.
  for (const auto& [key, xyz] : points) {
    LeverArmMarker m;
    m.x = xyz[0];
    m.y = xyz[1];
    m.z = xyz[2];
    const auto [color, label] = style_of(key);
    m.color = QColor(ui::qs(color));
    const bool imu = key == "imu";
    m.shape = imu ? LeverArmMarker::Shape::Star : LeverArmMarker::Shape::Circle;
    m.area = imu ? 120.0 : 80.0;
    m.line_from_origin = !imu;
    m.line_opacity = 0.45;
    m.legend = label;
    m.annotation = "  " + label + "\n  (" + fixed(m.x, 3) + ", " + fixed(m.y, 3) + ", " + fixed(m.z, 3) + ")";
    scene.markers.push_back(std::move(m));
  }
  // references is empty when there is nothing to compare, so the loop is bounded by both sizes. An
  // entry without a value means that the point has not moved or has no counterpart.
  for (std::size_t k = 0; k < points.size() && k < references.size(); ++k) {
    if (references[k]) add_reference_marker(scene, scene.markers[k], *references[k], "Where the first file has it");
  }
  scene.invert_x = true;
  scene.invert_z = true;
  return scene;
}

LeverArmView* build_plot(QWidget* parent, const PointMap& points, const std::string& title, const Theme& theme,
                         const References& references) {
  return build_lever_arm_plot(parent, plot_scene(points, title, references), theme);
}

namespace {

// What the window and documents draw of one file.
struct Drawn {
  // One entry is the IMU at the origin, so the code below counts size() - 1 lever arms and takes a
  // size of 0 or 1 as nothing to draw.
  PointMap points;
  std::shared_ptr<const Settings> settings;  // what files are compared on
  References references;  // one of several files: per point, where the first file has it when not here
};

std::string plot_title(const std::string& path) { return "Lever Arms \u2014 " + base_name(path); }

// Follows the keys down through nested objects. A missing key, or a step into something that is
// not an object, gives an empty text, so callers need not check each level.
std::string text_at(const JsonValue& data, std::initializer_list<std::string_view> keys) {
  const JsonValue* v = &data;
  for (const auto key : keys) {
    if (!v->is_object() || (v = v->find(key)) == nullptr) return {};
  }
  return value_text(*v);
}

}  // namespace

void SBGJsonAnalyzerTool::build_ui() {
  add_separator("Select JSON File");
  add_file_picker("filepath", "SBG JSON File", {{"JSON files", "*.json"}, {"All files", "*.*"}});

  add_analyzer_controls();
  add_output_area(60);
}

FileAnalyzerTool::Analysis SBGJsonAnalyzerTool::prepare(const std::vector<std::string>& paths) {
  check_paths(paths, "Please select a JSON file first.");
  const bool several = paths.size() > 1;
  // The returned function copies the flag and captures nothing of the tool, so it stays valid
  // after prepare returns and cannot reach the widgets.
  return [several](const std::string& path, JobControl& job) {
    std::vector<std::string> notes;
    const JsonValue data = read_document(path, &notes);
    job.check();
    job.set_done(job.total());
    FileOutcome o;
    o.report = format_report(data, base_name(path), notes);
    auto drawn = std::make_shared<Drawn>();
    // A lever arm the view cannot take is refused after the report is shown.
    try {
      drawn->points = collect_points(data);
    } catch (const ValueError& e) {
      // The points stay empty in this case. The summary then counts 0 lever arms, and its warning
      // is held back because the error already tells the reason.
      o.error = e.what();
    }
    // The presence of the serialNumber key decides, not its content; deviceId stands in only when
    // the key is absent.
    const JsonValue* serial = data.is_object() && data.find("device") != nullptr && data.find("device")->is_object()
                                  ? data.find("device")->find("serialNumber")
                                  : nullptr;
    std::string motion = text_at(data, {"settings", "insFilter", "motionProfile"});
    // The sensor's profile is used only when the filter's is missing or empty.
    if (motion.empty()) motion = text_at(data, {"settings", "sensor", "motionProfile"});
    // The lever arm count tests for an empty list first, because size() - 1 on an unsigned 0 would
    // wrap to a huge number.
    o.summary = {
        {"product_code", text_at(data, {"device", "productCode"})},
        {"serial_number", serial != nullptr ? text_at(data, {"device", "serialNumber"})
                                            : text_at(data, {"device", "deviceId"})},
        {"imu_product_code", text_at(data, {"device", "imu", "productCode"})},
        {"motion_profile", motion},
        {"lever_arms", static_cast<std::int64_t>(drawn->points.empty() ? 0 : drawn->points.size() - 1)},
        {"warnings", std::string(drawn->points.size() <= 1 && !o.error ? "No non-zero lever arms found in this file." : "")},
    };
    // Kept only where files are compared.
    if (several) drawn->settings = std::make_shared<const Settings>(settings_of(data, base_name(path)));
    o.data = drawn;
    return o;
  };
}

FileAnalyzerTool::Comparison SBGJsonAnalyzerTool::prepare_comparison() { return compare_sbg_outcomes; }

// Changes the outcomes in place, so it has to run before show and pictures if their views are to
// include the reference markers.
std::vector<std::string> compare_sbg_outcomes(std::vector<FileOutcome>& outcomes) {
  const auto files = facts_of_files(outcomes, &Drawn::settings);
  // The lever-arm views of later files show where the first file has what moved.
  const PointMap* first = nullptr;
  for (auto& o : outcomes) {
    const auto drawn = std::static_pointer_cast<const Drawn>(o.data);
    if (!drawn) continue;
    if (first == nullptr) {
      // The first outcome with data is the baseline and gets no references itself. Its data is
      // never replaced below, which keeps this pointer valid through the loop.
      first = &drawn->points;
      continue;
    }
    References references(drawn->points.size());
    bool moved = false;
    for (std::size_t k = 0; k < drawn->points.size(); ++k) {
      const auto& [key, xyz] = drawn->points[k];
      const auto was = std::find_if(first->begin(), first->end(), [&key = key](const auto& p) { return p.first == key; });
      // Coordinates are compared exactly, without a tolerance. If the first file has a point at
      // (1, 0, 0) and this one at (1.2, 0, 0), the reference becomes (1, 0, 0); a point the first
      // file lacks gets none.
      if (was == first->end() || was->second.size() < 3 || xyz.size() < 3 || was->second == xyz) continue;
      references[k] = std::array<double, 3>{was->second[0], was->second[1], was->second[2]};
      moved = true;
    }
    if (!moved) continue;
    // The stored data is const and may be shared, so the references go into a copy that replaces
    // it. Files where nothing moved keep their object.
    auto copy = std::make_shared<Drawn>(*drawn);
    copy->references = std::move(references);
    o.data = std::move(copy);
  }
  return changes_between(files.files);
}

void SBGJsonAnalyzerTool::show(const FileOutcome& outcome, bool alone) {
  set_result(outcome.report);
  // The report is already set, so a file whose lever arms were refused still shows its text; the
  // plot area is left alone.
  if (outcome.error) return;
  const PointMap& points = std::static_pointer_cast<const Drawn>(outcome.data)->points;
  // A single file goes on even without lever arms, and _show_points then puts a note in place of
  // the view.
  if (!alone && points.size() <= 1) return;  // the summary's warnings say so
  _show_points(points, outcome.path, std::static_pointer_cast<const Drawn>(outcome.data)->references);
}

std::vector<Picture> SBGJsonAnalyzerTool::pictures(const FileOutcome& outcome, bool shown) const {
  const auto drawn = std::static_pointer_cast<const Drawn>(outcome.data);
  if (!drawn || drawn->points.size() <= 1) return {};
  // The scene is built anew from the stored points, so files not on screen get a picture too. The
  // live view is passed only for the file being shown, as the container holds no other file's
  // view.
  return {lever_arm_picture(plot_scene(drawn->points, plot_title(outcome.path), drawn->references),
                            shown ? plot_container()->findChild<LeverArmView*>() : nullptr)};
}

void SBGJsonAnalyzerTool::_plot_lever_arms(const JsonValue* data, std::optional<std::string> filepath) {
  if (data == nullptr) return;
  if (!filepath) filepath = get("filepath");
  // Collected (and checked) before the plot area is touched.
  _show_points(collect_points(*data), *filepath);
}

void SBGJsonAnalyzerTool::_show_points(const PointMap& points, const std::string& filepath,
                                       const References& references) {
  // Emptied first on both paths, so that a new view or note replaces the previous one instead of
  // joining it.
  ui::clear(plot_container());
  if (points.size() <= 1) {
    // Said where the view would be, not in a dialog on every run; the
    // report says "All zero" too.
    const std::string muted = theme.color("muted", "#888888");
    auto* note = ui::label(kNoLeverArms, {"Segoe UI", 9, FontSpec::Italic}, muted);
    ui::set_label_colors(note, muted, theme.color("content_bg", "#f5f7fa"));
    note->setAlignment(Qt::AlignCenter);
    ui::pack(plot_container(), note, {0, 20, 20}, ui::Anchor::Center);
    return;
  }
  build_plot(plot_container(), points, plot_title(filepath), theme, references);
}


}  // namespace corvalen::sbg

using corvalen::sbg::SBGJsonAnalyzerTool;
CORVALEN_TOOL_MODULE(SBGJsonAnalyzerTool)
