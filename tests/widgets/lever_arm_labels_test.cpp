// Where annotation boxes go round their markers, on plain rectangles: the
// first place when it is free, another where the first meets a title or a
// box, and, among boxes too many to search, those landing on one already
// shown left out without being measured.
#include <gtest/gtest.h>

#include <vector>

#include "widgets/lever_arm_labels.h"

namespace corvalen {
namespace {

const LabelText kText{10.0, 2.0};  // ascent, pad

LabelNote note_at(std::size_t marker, QPointF at, QSizeF size) {
  LabelNote n;
  n.marker = marker;
  n.marker_at = at;
  n.radius = 4.0;
  n.box = QRectF(QPointF(0, 0), size);
  return n;
}

LabelObstacles open_figure() {
  LabelObstacles around;
  around.figure = QRectF(0, 0, 576, 480);
  return around;
}

TEST(LeverArmLabels, AFreeBoxSitsRightOfItsMarkerWithItsTextLevel) {
  std::vector<LabelNote> notes{note_at(0, {100, 100}, {60, 30})};
  place_labels(notes, open_figure(), kText);
  EXPECT_EQ(notes[0].box, QRectF(98, 88, 60, 30));
  EXPECT_EQ(notes[0].anchor, QPointF(100, 100));  // the first baseline at the marker
  ASSERT_EQ(notes[0].places.size(), 8u);
  EXPECT_EQ(notes[0].places[1], QRectF(70, 64, 60, 30));  // above: centred, clear of the marker
  EXPECT_TRUE(notes[0].shown);
}

TEST(LeverArmLabels, BoxesLeaveTitlesAndEachOtherClear) {
  const struct {
    const char* name;
    std::vector<QPointF> markers;
    std::vector<QRectF> titles;
  } cases[] = {
      {"a title on the first place", {{100, 100}}, {QRectF(120, 90, 40, 12)}},
      {"two markers side by side", {{100, 100}, {130, 100}}, {}},
      {"three markers in a column", {{200, 200}, {200, 210}, {200, 220}}, {}},
  };
  for (const auto& c : cases) {
    LabelObstacles around = open_figure();
    around.titles = c.titles;
    std::vector<LabelNote> notes;
    for (std::size_t i = 0; i < c.markers.size(); ++i) notes.push_back(note_at(i, c.markers[i], {40, 14}));
    place_labels(notes, around, kText);
    for (std::size_t i = 0; i < notes.size(); ++i) {
      for (const QRectF& t : c.titles) EXPECT_FALSE(notes[i].box.intersects(t)) << c.name;
      for (std::size_t j = i + 1; j < notes.size(); ++j) {
        EXPECT_FALSE(notes[i].box.intersects(notes[j].box)) << c.name << ": boxes " << i << " and " << j;
      }
    }
  }
}

TEST(LeverArmLabels, CrowdedBoxesOnAShownOneAreLeftOutUnmeasured) {
  // Least sizes come in; the true size is asked only of boxes that may show.
  std::vector<LabelNote> notes{note_at(0, {100, 100}, {4, 14}), note_at(1, {102, 100}, {4, 14}),
                               note_at(2, {300, 300}, {4, 14})};
  std::vector<std::size_t> measured;
  place_crowded_labels(
      notes,
      [&](std::size_t marker) {
        measured.push_back(marker);
        return QSizeF(50, 14);
      },
      kText);
  EXPECT_TRUE(notes[0].shown);
  EXPECT_FALSE(notes[1].shown);
  EXPECT_TRUE(notes[2].shown);
  EXPECT_EQ(notes[0].box, QRectF(98, 88, 50, 14));
  EXPECT_EQ(measured, (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(notes[1].places.empty());
}

}  // namespace
}  // namespace corvalen
