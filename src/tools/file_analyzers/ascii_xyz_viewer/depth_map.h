// The picture of a point file: a plan view of the points (column 0 east,
// column 1 north, equal scale) with each cell coloured by the mean of the
// depth column, coverage holes left empty and the listed outliers ringed;
// beside it the colour bar and, on the same value axis, the histogram of the
// depth column. It paints onto any QPainter through paint_plan (plan_view.h)
// and shows in the window through build_plan_plot.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ascii_xyz_viewer.h"
#include "ascii_xyz_viewer/map_grid.h"
#include "widgets/plan_view.h"

namespace corvalen::xyz {

// The colour of a value at t from 0 (the minimum) to 1 (the maximum).
QColor depth_colour(double t);

class DepthMapContent : public PlanContent {
 public:
  // The picture of an analysis that has a map (summary.map).
  DepthMapContent(const PointFileSummary& summary, const ScanOptions& options, std::string file_name,
                  bool full_range = false);
  // The picture of a map (one file's or several files' together): `name`
  // follows "Depth map — " in the title; rings mark listed outliers.
  DepthMapContent(std::shared_ptr<const DepthMap> map, std::vector<QPointF> rings, std::vector<std::string> names,
                  std::size_t depth_col, std::string name, bool full_range = false);

  std::string title() const override;
  std::string x_title() const override;
  std::string y_title() const override;
  std::optional<QRectF> extent() const override;
  void paint_data(QPainter& p, const PlanTransform& t) const override;
  double side_width(QPainter& p) const override;
  void paint_side(QPainter& p, const QRectF& area) const override;

  const DepthMap& map() const { return *map_; }
  const std::vector<QPointF>& rings() const { return rings_; }
  const std::vector<std::string>& names() const { return names_; }
  std::size_t depth_col() const { return depth_col_; }
  // The column's label in the legend ("Col 2 (depth)").
  std::string depth_label() const { return label(depth_col_, "depth"); }
  std::shared_ptr<const DepthMap> shared_map() const { return map_; }
  bool full_range() const { return full_range_; }
  // The same picture with the other colour scale.
  std::shared_ptr<const DepthMapContent> with_full_range(bool full) const;
  // The cell size shown (before merging for the screen) and its merge.
  int shown_merge() const { return shown_merge_; }
  double shown_cell() const;
  const ValueRange& range() const { return range_; }
  // The legend's line on the cell ("mean per 2 × 2 cell (auto)").
  std::string cell_text(int merge) const;

  // The cells as drawn when each cell is merged with its neighbours up to
  // 2^level on a side: the picture at the coarser cell size that keeps
  // cells about a device pixel.
  struct Layer {
    int merge = 0;  // 2^merge map cells per side
    std::int64_t i0 = 0, j0 = 0;
    QImage image;  // north row first; transparent where no points fell
    // Few cells: each one's centre and colour, drawn as dots when small.
    std::vector<std::pair<QPointF, QRgb>> dots;
  };
  const Layer& layer(int merge) const;

  // Layers with at most this many cells hold dots; cells drawn smaller than
  // kDotSize pixels are then drawn as dots of that size.
  static constexpr std::size_t kDotCells = 5000;
  static constexpr double kDotSize = 5.0;

 private:
  std::string label(std::size_t column, const char* fallback) const;
  void paint_rings(QPainter& p, const PlanTransform& t) const;
  double cell_width() const;

  std::shared_ptr<const DepthMap> map_;
  std::string file_name_;
  std::size_t depth_col_;
  std::vector<std::string> names_;
  std::vector<QPointF> rings_;
  bool full_range_ = false;
  int shown_merge_ = 0;
  ValueRange range_;
  std::array<std::uint64_t, 64> bins_{};
  bool log_counts_ = false;
  // What the last paint_data drew, for the legend painted after it.
  mutable std::atomic<int> drawn_merge_{-1};
  mutable std::atomic<bool> drawn_dots_{false};
  mutable std::mutex layers_mutex_;
  mutable std::vector<std::unique_ptr<Layer>> layers_;
};

// The picture of an analysis, or nullptr when it has no map.
std::shared_ptr<const DepthMapContent> depth_map_content(const PointFileSummary& summary, const ScanOptions& options,
                                                         const std::string& file_name, bool full_range = false);

}  // namespace corvalen::xyz
