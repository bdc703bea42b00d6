// The survey-track picture of an HSX file: each device's positions as a
// polyline in its lever-arm colour, start and end marked, FIX events as
// numbered marks, a legend on the right. A PlanContent, so the plan view
// shows it in the window and paint_hsx_track draws it onto any QPainter
// (PNG, SVG, PDF).
#pragma once

#include <QColor>
#include <QRectF>
#include <string>
#include <vector>

#include "hsx_analyzer/hsx_track.h"
#include "widgets/plan_view.h"

namespace corvalen::hsx_analyzer {

struct TrackStyle {
  std::string name;  // the legend entry
  QColor color;
};

// A gap in logging between two files of a day: a dashed line from where
// one ends to where the next begins, labelled with its length.
struct TrackGap {
  hsx::TrackPoint from;
  hsx::TrackPoint to;
  std::string label;  // "600 s"
};

class TrackPicture : public PlanContent {
 public:
  // styles: one per entry of track.devices. units: the grid's unit name for
  // the axis titles; empty leaves them without a unit.
  TrackPicture(hsx::Track track, std::vector<TrackStyle> styles, std::string title, std::string units);

  const hsx::Track& track() const { return track_; }
  const std::vector<TrackStyle>& styles() const { return styles_; }
  const std::vector<TrackGap>& gaps() const { return gaps_; }
  void set_gaps(std::vector<TrackGap> gaps) { gaps_ = std::move(gaps); }

  std::string title() const override { return title_; }
  std::string x_title() const override;
  std::string y_title() const override;
  std::optional<QRectF> extent() const override;
  void paint_data(QPainter& p, const PlanTransform& t) const override;
  double side_width(QPainter& p) const override;
  void paint_side(QPainter& p, const QRectF& area) const override;

  // The legend's lines: one per device, the marks, and notes on what is
  // not drawn.
  std::vector<std::string> legend_texts() const;

 private:
  hsx::Track track_;
  std::vector<TrackStyle> styles_;
  std::vector<TrackGap> gaps_;
  std::string title_;
  std::string units_;
};

// Draws the whole track figure (title, axes, ticks, data, legend) into bounds.
PlanTransform paint_hsx_track(QPainter& p, const QRectF& bounds, const TrackPicture& picture,
                              const PlanViewState& view = {});

}  // namespace corvalen::hsx_analyzer
