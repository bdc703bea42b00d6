// Where the lever-arm view puts the annotation boxes of its markers. Each
// box goes where it collides least, trying eight places around its marker:
// first the one right of it (text level with the marker), then above, below,
// left and the corners. Collisions with other boxes and with the axis titles
// count first; tick labels, the legend, other markers and the figure's edge
// after them. Boxes are placed in turn, then moved again while a move lets
// one collide less.
//
// The cost stays bounded however many markers there are: collisions are
// looked up in a grid of the placed boxes and the markers; a place that meets
// more than kCrowded of either counts as full (it cannot come clear); the
// moves after the first placing stop after kMoveBudget box visits. Boxes too
// many to come clear of each other anyway are not searched
// (place_crowded_labels): each takes its first place, and a box that would
// land on one already shown is left out (it could only be read where it
// shows through the others), its marker still drawn.
//
// Plain geometry on rectangles in figure pixels: no widget, no font.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "core/export.h"

namespace corvalen {

// One annotation box.
struct LabelNote {
  std::size_t marker = 0;  // index of its marker in the scene
  QPointF marker_at;       // where its marker sits
  double radius = 0.0;     // its marker's radius
  QRectF box;              // in: its size; out: where it sits
  QPointF anchor;          // out: its first line's baseline, left end
  std::vector<QRectF> places;  // out: the eight places it could take
  bool shown = true;           // out: false where boxes crowd
};

// What the places of a box depend on besides its size: the text's ascent
// and the padding round it.
struct LabelText {
  double ascent = 0.0;
  double pad = 0.0;
};

// What the boxes keep clear of besides each other.
struct LabelObstacles {
  std::vector<QRectF> titles;  // count as much as another box
  std::vector<QRectF> ticks;
  QRectF legend;  // null: none
  std::vector<QPointF> marker_centres;  // a box does not avoid its own marker
  std::vector<QRectF> markers;
  QRectF figure;  // the part of a box outside it counts
};

// The eight places of a box of `size` round its marker, in the order tried.
CORVALEN_API std::array<QRectF, 8> label_places(const LabelNote& note, QSizeF size, const LabelText& text);

// Places every box where it collides least.
CORVALEN_API void place_labels(std::vector<LabelNote>& notes, const LabelObstacles& around, const LabelText& text);

// Boxes too many to search: each in its first place, shown only where it
// lands clear of those already shown. A box comes in with the least size it
// can have; size_of(marker) gives its true size, asked only for boxes that
// may show.
CORVALEN_API void place_crowded_labels(std::vector<LabelNote>& notes,
                                       const std::function<QSizeF(std::size_t)>& size_of, const LabelText& text);

}  // namespace corvalen
