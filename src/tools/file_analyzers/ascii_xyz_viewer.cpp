/*
 * Runs the form that scans text files of points, shows their depth map above a report and saves
 * that map as a grid. prepare() freezes the form into scan options and returns the job that is run
 * per file; show() then takes an outcome and puts its report and map on screen. shown_map_ is the
 * shared state: the range toggle, the grid export and the live picture work from it, and it is
 * empty when nothing is drawn. build_ui() has to come first, since it creates the panel that
 * show() clears and refills.
 */
#include "ascii_xyz_viewer.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <climits>
#include <cmath>

#include "ascii_xyz_viewer/depth_map.h"
#include "ascii_xyz_viewer/map_grid.h"
#include "core/desktop.h"
#include "core/number_text.h"
#include "core/paths.h"
#include "core/text.h"
#include "gis/crs.h"
#include "gis/grid_export.h"
#include "tool_module.h"
#include "widgets/pictures.h"
#include "widgets/plan_view.h"
#include "widgets/ui.h"

namespace corvalen {

void AsciiXYZTool::build_ui() {
  add_separator("Input file");
  add_file_picker("filepath", "Point file", {{"XYZ / text files", "*.xyz *.txt *.csv *.dat"}, {"All files", "*.*"}});
  add_dropdown("delimiter", "Delimiter", {"Auto-detect", "Whitespace", "Comma (CSV)", "Tab", "Semicolon"});
  add_input("skip_rows", "Header rows to skip", "0", "rows");
  add_separator("Analysis options");
  add_input("preview_n", "Preview rows", "20", "rows");
  add_input("depth_col", "Depth column index", "2", "(0-based)");
  add_checkbox("flag_depth", "Flag depth outliers (> threshold)", false);
  add_input("depth_thresh", "Depth threshold", "100", "m");
  add_separator("Depth map and grid");
  add_input("cell", "Cell size", "auto", "auto, or in file units");
  QLineEdit* crs = add_input("crs", "Grid CRS", "", "EPSG code; empty: none");
  add_checkbox("count_band", "Add a count band to GeoTIFF grids", false);
  add_run_button("Analyze File");
  _picture_area = make_panel();
  place(_picture_area, {20, 4, 0}, ui::Anchor::Stretch);
  add_output_area(22);

  // The CRS field searches PROJ's names ("UTM zone 31N" finds EPSG:32631),
  // loaded at the first keystroke: most runs never need them.
  auto* completer = new QCompleter(crs);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  // Matching anywhere in the entry lets "31N" find a name that has it at the end.
  completer->setFilterMode(Qt::MatchContains);
  completer->setMaxVisibleItems(12);
  crs->setCompleter(completer);
  // textEdited fires for typing but not for text set by code, so filling the field from the
  // program does not load the list. Once a list with rows is in place, the first test ends the
  // handler.
  QObject::connect(crs, &QLineEdit::textEdited, completer, [completer] {
    if (completer->model() != nullptr && completer->model()->rowCount() > 0) return;
    QStringList entries;
    try {
      for (const auto& e : gis::epsg_crs_list()) entries << QString::fromStdString(gis::crs_entry_text(e));
    } catch (const std::exception&) {
      // No model is set on this path, so the next keystroke tries again.
      return;  // no list to search: a typed code is still checked at the run
    }
    completer->setModel(new QStringListModel(entries, completer));
    // The list arrived after this keystroke was handled, so the popup is asked for explicitly.
    completer->complete();
  });
  crs->setToolTip(QStringLiteral("Type a code (32631) or part of a name (UTM zone 31N) to search PROJ's list"));
}

void AsciiXYZTool::form_built() {
  FileAnalyzerTool::form_built();
  export_grid_ = add_report_action("Export grid\u2026", "Save the depth map as a GeoTIFF or ESRI ASCII grid",
                                   [this] { export_grid(); });
  // No map has been shown yet, so this greys the new action out.
  _update_grid_action();
}

namespace {

// A count or index entry: not negative, and not the saturated value of a
// whole number beyond 64 bits.
std::uint64_t count_entry(long long value, const char* what) {
  if (value < 0) throw ValueError(std::string(what) + " cannot be negative.");
  if (value == LLONG_MAX) throw ValueError(std::string(what) + " is too large.");
  return static_cast<std::uint64_t>(value);
}

// The cell size entry: "auto" (or empty) is 0, else a number above 0.
double _cell_size(const std::string& text) {
  const std::string t(trim(text));
  // 0 stands for automatic in the scan options, which is why a typed 0 is refused below instead of
  // being passed on.
  if (t.empty() || t == "auto" || t == "Auto" || t == "AUTO") return 0.0;
  const auto v = parse_number(t);
  if (!v || !std::isfinite(*v) || *v <= 0.0 || *v > 1e15) {
    throw ValueError("'" + t + "' is not a valid cell size for Cell size: enter auto or a number above 0.");
  }
  return *v;
}

}  // namespace

// Checks the whole form before a file is opened, so a bad entry stops the run with one message
// rather than one per file.
FileAnalyzerTool::Analysis AsciiXYZTool::prepare(const std::vector<std::string>& paths) {
  check_paths(paths, "Please select a file first.");

  const std::string delimiter = get("delimiter");
  xyz::ScanOptions options;
  // "Whitespace" matches none of these branches and leaves the separator and auto-detect settings
  // at their defaults.
  if (delimiter == "Auto-detect") {
    options.auto_detect = true;
  } else if (delimiter == "Comma (CSV)") {
    options.sep = ',';
  } else if (delimiter == "Tab") {
    options.sep = '\t';
  } else if (delimiter == "Semicolon") {
    options.sep = ';';
  }
  const long long skip = get_int("skip_rows");
  const long long preview = get_int("preview_n");
  const long long depth_col = get_int("depth_col");
  options.skip = count_entry(skip, "Header rows to skip");
  options.preview = count_entry(preview, "Preview rows");
  options.depth_col = count_entry(depth_col, "Depth column index");
  options.flag_depth = get_bool("flag_depth");
  // The threshold is read only when flagging is on, so leftover text in an unused field cannot
  // block a run.
  if (options.flag_depth) {
    options.threshold = get_float("depth_thresh");
    if (!std::isfinite(options.threshold) || options.threshold < 0.0) {
      throw ValueError("Depth threshold must be a finite number of 0 or more.");
    }
  }
  options.cell = _cell_size(get("cell"));
  gis::crs_code(get("crs"), "Grid CRS");  // refused now rather than at the export
  options.picture = true;
  // Several files already keep both cores busy, one file per core.
  if (paths.size() > 1) options.threads = 1;

  // Captured by value: the job keeps its own copy of the settings and never reads the form, so
  // later edits do not affect a run under way.
  return [delimiter, options](const std::string& path, JobControl& job) {
    return xyz::point_file_outcome(path, delimiter, options, job);
  };
}

// Builds one map from all files of the run that contains this outcome. It returns null when there
// is no such run of two or more files, when fewer than two have a map, or when the maps cannot be
// combined; show() then falls back on the file's own map, if it has one.
std::shared_ptr<const xyz::DepthMapContent> AsciiXYZTool::_combined_map(const FileOutcome& outcome) const {
  for (const std::vector<FileOutcome>* run : {&shown_outcomes(), &outcomes()}) {
    // Membership is tested by address, so the outcome must be a reference into one of these two
    // lists. A copy of it would not be found.
    if (run->size() < 2 || &outcome < run->data() || &outcome >= run->data() + run->size()) continue;
    std::vector<std::shared_ptr<const xyz::DepthMap>> maps;
    std::vector<QPointF> rings;
    // Unset means no map seen yet; an empty list means the files disagree. Once emptied it stays
    // empty, whatever later files are called: X,Y,Z then X,Y,Depth then X,Y,Z ends with no names.
    std::optional<std::vector<std::string>> names;
    const xyz::DepthMapContent* first = nullptr;
    for (const auto& o : *run) {
      const auto d = std::static_pointer_cast<const xyz::PointFileDrawing>(o.data);
      if (!d || !d->map) continue;
      if (!first) first = d->map.get();
      maps.push_back(d->map->shared_map());
      rings.insert(rings.end(), d->map->rings().begin(), d->map->rings().end());
      // Column names only when every file names its columns alike.
      names = !names || *names == d->map->names() ? d->map->names() : std::vector<std::string>{};
    }
    // Leaves the method rather than trying the second list, since the run holding this outcome has
    // been found.
    if (maps.size() < 2) return nullptr;
    auto combined = xyz::combine_maps(maps);
    if (!combined) return nullptr;
    // The depth column comes from the first file that has a map. full_range_ is passed in here, so
    // show() need not apply it again.
    return std::make_shared<xyz::DepthMapContent>(combined, std::move(rings), names.value_or(std::vector<std::string>{}),
                                                  first->depth_col(), std::to_string(maps.size()) + " files",
                                                  full_range_);
  }
  return nullptr;
}

void AsciiXYZTool::_show_map(std::shared_ptr<const xyz::DepthMapContent> map, const std::string& image_name) {
  ui::clear(_picture_area);
  shown_map_ = std::move(map);
  build_plan_plot(_picture_area, shown_map_, theme, image_name);
  auto* full = new QCheckBox(QStringLiteral("Full range"));
  // set_full_range() finds the box by this name.
  full->setObjectName(QStringLiteral("fullRange"));
  full->setToolTip(QStringLiteral("Colour from the minimum to the maximum rather than the 2nd to 98th percentile"));
  // Set before the signal is connected, so restoring the state does not call set_full_range().
  full->setChecked(full_range_);
  QObject::connect(full, &QCheckBox::toggled, full, [this](bool on) { set_full_range(on); });
  ui::pack(_picture_area, full, {0, 2, 6}, ui::Anchor::West);
}

// Redraws the current map with the other colour range and keeps the user's view of it. With no map
// on screen the choice is just stored, and show() applies it to the next one.
void AsciiXYZTool::set_full_range(bool full) {
  if (full == full_range_) return;
  full_range_ = full;
  if (!shown_map_) return;
  // The toggle that asked is rebuilt with the map; it is still inside its own
  // signal, so it goes only once that has returned.
  if (auto* toggle = _picture_area->findChild<QCheckBox*>(QStringLiteral("fullRange"))) {
    toggle->hide();
    // Moved out of the panel because _show_map() clears that panel, which would take the sender
    // away in the middle of its own signal. deleteLater() then removes it from the event loop.
    toggle->setParent(frame);
    toggle->deleteLater();
  }
  PlanView* old_view = _picture_area->findChild<PlanView*>();
  // Copied before the rebuild, because the old view goes when the panel is cleared.
  const PlanViewState view = old_view ? old_view->view() : PlanViewState{};
  _show_map(shown_map_->with_full_range(full), image_name_);
  if (PlanView* v = _picture_area->findChild<PlanView*>()) v->set_view(view);
}

void AsciiXYZTool::show(const FileOutcome& outcome, bool alone) {
  set_result(outcome.report);
  ui::clear(_picture_area);
  // Dropped before the new outcome is looked at, so one without a map cannot leave the previous
  // map open to export.
  shown_map_.reset();
  const auto drawing = std::static_pointer_cast<const xyz::PointFileDrawing>(outcome.data);
  // Alone, a file shows its own map, or its notice when it has none. As one of several it shows
  // the combined map first and its own as a second choice.
  if (drawing && (drawing->map || alone)) {
    std::shared_ptr<const xyz::DepthMapContent> map = alone ? nullptr : _combined_map(outcome);
    image_name_ = map ? std::string("depth-map.png") : drawing->image_name;
    // The stored drawing is left as it is; the full range is applied to a separate content object.
    if (!map && drawing->map) map = full_range_ ? drawing->map->with_full_range(true) : drawing->map;
    if (map) {
      _show_map(std::move(map), image_name_);
    } else if (!drawing->notice.empty()) {
      auto* notice = ui::label(drawing->notice, {"Segoe UI", 9, FontSpec::Italic}, theme.color("muted", "#888888"));
      ui::set_label_colors(notice, theme.color("muted", "#888888"), theme.color("content_bg", "#f5f7fa"));
      ui::pack(_picture_area, notice, {0, 8, 4}, ui::Anchor::West);
    }
  } else if (drawing && !alone) {
    // One of several without a map of its own: the others' map still shows.
    if (auto map = _combined_map(outcome)) {
      image_name_ = "depth-map.png";
      _show_map(std::move(map), image_name_);
    }
  }
  // Reached on every path through show(), after shown_map_ has its final value.
  _update_grid_action();
}

void AsciiXYZTool::_update_grid_action() {
  if (export_grid_) export_grid_->setEnabled(shown_map_ != nullptr && !busy());
}

namespace {

// The grid of a picture as it shows the map: its cells (before merging for
// the screen), north row first.
gis::GridRaster raster_of(const xyz::DepthMapContent& content, const std::string& crs, bool counts) {
  const xyz::CellGrid g = xyz::merged_cells(content.map(), content.shown_merge());
  gis::GridRaster r;
  r.cell = g.cell;
  r.width = g.width;
  r.height = g.height;
  // The cell indices count from the coordinate origin, so west and north are outer edges, not cell
  // centres. With cell 2, i0 5, j0 10 and height 3, west is 10 and north is (10 + 3) * 2 = 26.
  r.west = static_cast<double>(g.i0) * g.cell;
  r.north = static_cast<double>(g.j0 + g.height) * g.cell;
  r.crs = crs;
  r.description = "mean of " + content.depth_label();
  const std::size_t n = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
  r.values.resize(n);
  // Left empty when no count band is wanted.
  if (counts) r.counts.resize(n);
  for (int row = 0; row < g.height; ++row) {
    // The source rows run from south to north and the raster from north to south, so the order is
    // reversed. With height 3 and width 4, output row 0 reads from index 8. The cast comes before
    // the multiplication so that it is not done in int.
    const std::size_t from = static_cast<std::size_t>(g.height - 1 - row) * g.width;
    const std::size_t to = static_cast<std::size_t>(row) * g.width;
    for (int i = 0; i < g.width; ++i) {
      r.values[to + i] = g.mean[from + i];
      if (counts) r.counts[to + i] = static_cast<double>(g.count[from + i]);
    }
  }
  return r;
}

}  // namespace

// Returns the text of the problem rather than throwing, which lets export_grid() show it and
// write_run_file() raise it. The CRS and count band are read from the form now, so changes made
// after the analysis count.
std::optional<std::string> AsciiXYZTool::write_grid_file(const std::string& path) {
  if (!shown_map_) return std::string("No depth map to export: run the analysis on a file with X, Y and depth columns first.");
  const auto format = gis::grid_format_of(path);
  if (!format) return "Could not write the grid: " + path + " is neither .tif (GeoTIFF) nor .asc (ESRI ASCII grid).";
  std::string crs;
  try {
    crs = gis::crs_code(get("crs"), "Grid CRS");
  } catch (const ValueError& e) {
    return std::string(e.what());
  }
  return gis::write_grid(path, raster_of(*shown_map_, crs, get_bool("count_band")), *format);
}

std::optional<std::string> AsciiXYZTool::write_run_file(const std::string& kind, const std::string& path,
                                                        JobControl& /*job*/) {
  // An empty optional marks a kind this tool does not write; the empty string at the end marks a
  // grid that was written.
  if (kind != "grid") return std::nullopt;
  if (auto problem = write_grid_file(path)) throw ValueError(*problem);
  return std::string();
}

void AsciiXYZTool::export_grid() {
  if (!shown_map_ || busy()) return;
  const std::string folder = last_output_folder();
  // One file lends its own name, losing only the last extension: "area.v2.xyz" suggests
  // "area.v2-grid.tif".
  std::string stem = shown_outcomes().size() == 1 ? QFileInfo(QString::fromStdString(shown_outcomes().front().path)).completeBaseName().toStdString()
                                                  : name_stem();
  const std::string name = stem + "-grid.tif";
  const std::string suggested =
      folder.empty() ? name : QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name)).toStdString();
  auto path = desktop().ask_save_file(frame->window(), {{"GeoTIFF", "*.tif *.tiff"}, {"ESRI ASCII grid", "*.asc"}},
                                      suggested);
  if (!path) return;
  // A name without a known grid extension gets one appended, not replaced: "site.dat" becomes
  // "site.dat.tif".
  if (!gis::grid_format_of(*path)) *path += ".tif";
  if (auto error = write_grid_file(*path)) {
    show_error(*error);
    return;
  }
  // Reached only after a successful write, so a failed or cancelled export leaves the remembered
  // folder alone.
  remember_output_folder(*path);
}

std::vector<std::string> AsciiXYZTool::summary_fixed_columns() const {
  std::vector<std::string> columns{"file"};
  const auto& figures = xyz::summary_figures();
  columns.insert(columns.end(), figures.begin(), figures.end());
  return columns;
}

// Built from the same column list as the summary, so the two cannot drift apart. Each name adds a
// trailing comma, which the closing "error" completes.
std::string AsciiXYZTool::summary_help() const {
  std::string text;
  for (const auto& c : summary_fixed_columns()) {
    text += c;
    if (c == "col_2_mean") text += " (empty for a column without numbers)";
    if (c == "flagged") text += " (rows flagged as depth outliers; empty unless flag_depth=true)";
    text += ", ";
  }
  return text + "error";
}

std::vector<Picture> AsciiXYZTool::pictures(const FileOutcome& outcome, bool shown) const {
  const auto drawing = std::static_pointer_cast<const xyz::PointFileDrawing>(outcome.data);
  if (!drawing || !drawing->map) return {};
  // The live view follows the user only while it shows this file's own map.
  PlanView* live = shown ? _picture_area->findChild<PlanView*>() : nullptr;
  // Compares the maps by address, not by content. When a combined map is on screen the live view
  // is dropped and the file's own map is drawn instead.
  if (live != nullptr && shown_map_ && (&shown_map_->map() != &drawing->map->map())) live = nullptr;
  return {plan_picture(live ? shown_map_ : drawing->map, live)};
}

}  // namespace corvalen

using corvalen::AsciiXYZTool;
CORVALEN_TOOL_MODULE(AsciiXYZTool)
