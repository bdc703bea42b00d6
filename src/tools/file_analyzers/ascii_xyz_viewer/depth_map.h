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
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ascii_xyz_viewer.h"
#include "widgets/plan_view.h"

namespace corvalen::xyz {

// The colour of a value at t from 0 (the minimum) to 1 (the maximum).
QColor depth_colour(double t);

class DepthMapContent : public PlanContent {
 public:
  // The picture of an analysis that has a map (summary.map).
  DepthMapContent(const PointFileSummary& summary, const ScanOptions& options, std::string file_name);

  std::string title() const override;
  std::string x_title() const override;
  std::string y_title() const override;
  std::optional<QRectF> extent() const override;
  void paint_data(QPainter& p, const PlanTransform& t) const override;
  double side_width(QPainter& p) const override;
  void paint_side(QPainter& p, const QRectF& area) const override;

  const DepthMap& map() const { return *map_; }
  // The cells as drawn when each cell is merged with its neighbours up to
  // 2^level on a side: the picture at the coarser cell size that keeps
  // cells about a device pixel.
  struct Layer {
    int merge = 0;  // 2^merge map cells per side
    std::int64_t i0 = 0, j0 = 0;
    QImage image;  // north row first; transparent where no points fell
  };
  const Layer& layer(int merge) const;

 private:
  std::string label(std::size_t column, const char* fallback) const;
  double cell_width() const;

  std::shared_ptr<const DepthMap> map_;
  std::string file_name_;
  std::size_t depth_col_;
  std::vector<std::string> names_;
  std::vector<QPointF> rings_;
  bool log_counts_ = false;
  mutable std::mutex layers_mutex_;
  mutable std::vector<std::unique_ptr<Layer>> layers_;
};

// The picture of an analysis, or nullptr when it has no map.
std::shared_ptr<const DepthMapContent> depth_map_content(const PointFileSummary& summary, const ScanOptions& options,
                                                         const std::string& file_name);

}  // namespace corvalen::xyz
