// The ASCII XYZ Viewer's reading: exact sums, the number rule without
// copies, the growing lattices of the depth map, the streaming pass against
// a whole-file reading, the parallel pass against the serial one, and files
// no point file looks like.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <stop_token>

#include "ascii_xyz_viewer.h"
#include "ascii_xyz_viewer/exact_sum.h"
#include "ascii_xyz_viewer/fields.h"
#include "ascii_xyz_viewer/lattice.h"
#include "core/job.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/text_source.h"
#include "support/test_support.h"
#include "support/xyz_start_model.h"


namespace corvalen {
namespace {

using xyz::Rows;
using xyz::Separator;

// The comparison is by bits, so 0.0 and -0.0 differ, while two NaNs count as equal whatever their
// sign or payload. Plain == would do the reverse on both: accept the two zeros as one and refuse
// every NaN.
bool same_double(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A file under the temporary directory, removed with the object.
struct TempFile {
  std::string path;
  // The process id in the name keeps test processes that run at the same time from writing over
  // each other's file. Two objects made with one name in the same process share a path, so each
  // test uses a name of its own.
  explicit TempFile(const std::string& name)
      : path((std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))).string()) {}
  ~TempFile() { std::filesystem::remove(path); }
  // Replaces the whole content at each call. The stream is a temporary and closes at the end of
  // the statement, so the bytes are on file before the next line scans it. Binary mode keeps CR,
  // LF and NUL bytes as given.
  void write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
};

// ---------------------------------------------------------------- exact sums

double exact_total(const std::vector<double>& values) {
  xyz::ExactSum s;
  for (double v : values) s.add(v);
  return s.value();
}

TEST(AsciiXYZExactSum, RoundsTheTrueTotalOnce) {
  const double big = 9007199254740992.0;  // 2^53
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> values;
    double expected;
  };
  // Doubles above 2^53 lie 2 apart, so 2^53 + 3 is a tie between +2 and +4 and goes to +4, whose
  // significand is even. Two values of 1e308 pass the largest double, about 1.8e308, yet adding
  // -1e308 brings the total back in range: overflow may be decided on the final total only, never
  // on the way.
  const std::vector<Case> cases{
      {{}, 0.0},
      {{1e16, 1.0, -1e16}, 1.0},
      // 2^53 + 1 is a tie: to even; anything beyond the tie rounds up.
      {{big, 1.0}, big},
      {{big, 1.0, tiny}, big + 2.0},
      {{big, 3.0}, big + 4.0},
      {{big, 1.0, -tiny}, big},
      // Ten times the double nearest 0.1 is just above 1: it rounds to 1.
      {{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 1.0},
      {{1e308, 1e308}, inf},
      {{1e308, 1e308, -1e308}, 1e308},
      {{-1e308, -1e308}, -inf},
      {{tiny, tiny, -tiny}, tiny},
      {{-0.0, -0.0}, 0.0},
      {{1.5, inf, 2.0}, inf},
      {{-inf, 1.0}, -inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    // A comparison by bits is needed for the case of two negative zeros, whose total must be +0.0;
    // EXPECT_EQ would take -0.0 as well.
    EXPECT_TRUE(same_double(exact_total(c.values), c.expected)) << exact_total(c.values) << " vs " << c.expected;
  }
  EXPECT_TRUE(std::isnan(exact_total({1.0, std::numeric_limits<double>::quiet_NaN()})));
  EXPECT_TRUE(std::isnan(exact_total({inf, -inf})));
}

TEST(AsciiXYZExactSum, NoOrderOrSplitChangesTheTotal) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::vector<double> values(1 + rng() % 5000);
    // With a spread of 0 all values share one scale and with 599 their exponents differ by up to
    // 599, so small values vanish beside large ones in any ordinary sum.
    const int spread = static_cast<int>(rng() % 600);
    for (auto& v : values) {
      // The shift leaves 53 random bits, and taking off 2^52 centres them on zero: whole numbers
      // from -2^52 to 2^52 - 1, each exact in a double. Both signs occur, so large parts cancel
      // and the low bits decide the total.
      v = std::ldexp(static_cast<double>(rng() >> 11) - 4503599627370496.0, static_cast<int>(rng() % (spread + 1)) - spread / 2);
    }
    const double whole = exact_total(values);
    std::shuffle(values.begin(), values.end(), rng);
    xyz::ExactSum a, b;
    // The cut runs from 0 to the full size, both included, so one of the two sums may be empty
    // when they are merged.
    const std::size_t cut = rng() % (values.size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i) (i < cut ? a : b).add(values[i]);
    a.merge(b);
    ASSERT_TRUE(same_double(a.value(), whole)) << "round " << round;
    // A long double sum of values of one scale is close (not equal in general).
    if (spread < 20) EXPECT_NEAR(a.value(), static_cast<double>(std::accumulate(values.begin(), values.end(), 0.0L)),
                                 std::fabs(whole) * 1e-12 + 1e-300);
  }
}

// ---------------------------------------------------------------- the number rule

// Texts around every branch of the rule, and random decimals.
std::vector<std::string> number_texts(std::mt19937_64& rng) {
  // Some entries stand on either side of a rounding limit. 2.4703282292062327e-324 is just under
  // half the smallest subnormal and rounds to 0, the same text ending in 8 rounds up to it;
  // 1.7976931348623158e308 still rounds to the largest double, the one ending in 9 overflows.
  // Others have long runs of zeros undone by the exponent, such as 1 followed by 400 zeros and
  // e-400, which is 1. Literals are split after a hex escape where a following digit would be read
  // as part of it.
  std::vector<std::string> texts{
      "0", "-0", "+0", "1", "+1.5", "-1.5", ".5", "5.", ".", "-", "+", "+-1", "--1", "1e", "1e+", "1e-5", "1E5",
      "1.e3", "-.5e-3", "1_000", "1__0", "_1", "1_", "1._5", "1_.5", "1e1_0", "1e_1", "0x10", "nan", "-NaN", "inf",
      "-Infinity", "infin", " 3", "3 ", "\t-3\v", "1,5", "1,5e3", ",5", "5,", "1,,5", "1.5,3", "1,5.3", "1.2.3",
      "1e400", "-1e400", "1e-400", "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "0.1", "9007199254740993",
      "123456789012345678901234567890", "00001.0000", "1e0000000000000000000001", "1e-99999999999999999999",
      "0e999999999999", "-0e-99999999999", "\xef\xbf\xbd", "\xc2\xa0" "7", "7\xe3\x80\x80", "", "e5", "1d5", "1f",
      std::string(1000, '0') + "1", "0." + std::string(400, '0') + "1e400", "1" + std::string(400, '0') + "e-400",
      "9" + std::string(900, '9'), "1." + std::string(2000, '0') + "1", "0." + std::string(320, '0') + "24703282292062328",
      "1_" + std::string(3, '2') + "_3." + "4_5e1_0",
  };
  // A tie between two doubles, decided by a digit far beyond the 768th.
  const std::string half_ulp_above_one = "1.00000000000000011102230246251565404236316680908203125";
  texts.push_back(half_ulp_above_one);
  // The constant is 1 + 2^-53, halfway between 1 and the next double, so alone it rounds to the
  // even neighbour, 1. A final 1 after a thousand zeros lifts it past the middle and the result
  // must be the next double; zeros alone leave the tie. A reader that drops far digits without
  // noting a nonzero one gives 1 for all three.
  texts.push_back(half_ulp_above_one + std::string(1000, '0') + "1");
  texts.push_back(half_ulp_above_one + std::string(1000, '0'));
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    const int sign = static_cast<int>(rng() % 4);
    if (sign == 1) t += '-';
    if (sign == 2) t += '+';
    const int digits = static_cast<int>(rng() % 25);
    // The position runs from -1 to the digit count, and both ends give no mark at all. With 3
    // digits, -1 and 3 leave a whole number, 0 puts the mark before the first digit and 2 before
    // the last.
    const int point = static_cast<int>(rng() % (digits + 2)) - 1;
    const char mark = rng() % 5 == 0 ? ',' : '.';
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += mark;
      t += static_cast<char>('0' + rng() % 10);
      // An underscore follows a digit wherever chance puts it, so it may sit between digits,
      // beside the mark or at the end, and both accepted and refused texts come up.
      if (rng() % 40 == 0) t += '_';
    }
    // Exponents run from -350 to 349, beyond the range of a double at both ends, so overflow and
    // underflow are met as well.
    if (rng() % 3 == 0) t += fmt::format("e{}", static_cast<int>(rng() % 700) - 350);
    texts.push_back(t);
  }
  return texts;
}

// Each text is read four times: by parse_number and by the two-argument rule, with and without the
// decimal comma. The judge is the one-argument rule, given the text itself or its copy with
// points. With the decimal comma, "1,5.3" must therefore fare as "1.5.3" does.
TEST(AsciiXYZParsing, EveryPathGivesTheRuleResult) {
  std::mt19937_64 rng(7);
  for (const auto& t : number_texts(rng)) {
    std::string pointed = t;
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    // Points only, and commas read as points; the fast path and the
    // bounded rule against the rule on the text with points.
    for (const auto& [decimal_comma, rule] :
         {std::pair{false, parse_number_by_rule(t)}, std::pair{true, parse_number_by_rule(pointed)}}) {
      SCOPED_TRACE("'" + t.substr(0, 80) + "'" + (decimal_comma ? " with decimal comma" : ""));
      // Agreement covers refusal too: a reading that accepts what the rule refuses fails at
      // has_value() before any value is compared.
      for (const auto& got : {parse_number(t, decimal_comma), parse_number_by_rule(t, decimal_comma)}) {
        ASSERT_EQ(got.has_value(), rule.has_value());
        // same_double takes all NaNs as equal, so the sign is compared separately; otherwise a
        // reading that lost the sign of "-NaN" would pass.
        if (got) EXPECT_TRUE(same_double(*got, *rule) && std::signbit(*got) == std::signbit(*rule)) << *got << " vs " << *rule;
      }
    }
  }
}

// ---------------------------------------------------------------- the lattices

struct Point {
  double x, y;
  // The depth is a whole number because the grid takes and sums depths as integers, which makes
  // its sums exact and independent of order.
  std::int64_t depth;
};

std::vector<Point> random_points(std::mt19937_64& rng, std::size_t n) {
  std::vector<Point> points;
  // One factor from 2^-20 to 2^39 scales the centre and the spread alike, so the rounds need cells
  // of very different sizes, and the centre may lie a million factors away from the origin.
  const double scale = std::ldexp(1.0, static_cast<int>(rng() % 60) - 20);
  const double east = (static_cast<double>(rng() % 2000000) - 1000000.0) * scale;
  const double north = (static_cast<double>(rng() % 2000000) - 1000000.0) * scale;
  const bool along_a_line = rng() % 3 == 0;  // points in the cell of the point before, mostly
  double x = east, y = north;
  for (std::size_t k = 0; k < n; ++k) {
    if (along_a_line) {
      x += static_cast<double>(rng() % 1000) / 1000.0 * scale;
      y += (static_cast<double>(rng() % 1000) / 1000.0 - 0.5) * 0.1 * scale;
      // Only x goes back; y drifts on. The track then crosses columns it has been in before, or
      // new ones to the west, after a long run of eastward steps.
      if (rng() % 500 == 0) x = east - 5000.0 * scale;  // a jump back, then on
    } else {
      const double spread = rng() % 8 == 0 ? 3000.0 : 40.0;  // a few far points force the level up
      x = east + (static_cast<double>(rng() % 100000) / 100000.0 - 0.5) * spread * scale;
      y = north + (static_cast<double>(rng() % 100000) / 100000.0 - 0.5) * spread * scale;
    }
    points.push_back({x, y, static_cast<std::int64_t>(rng() % 2000001) - 1000000});
  }
  // These points lie at the origin while the others may be far off, so they can force much larger
  // cells at the very end. The zero of negative sign belongs in column 0, and the tiny negative x
  // of the next point in the column below.
  if (rng() % 4 == 0) points.push_back({-0.0, 0.0, 5});
  if (rng() % 4 == 0) points.push_back({-1e-300, 1e-300, -7});
  return points;
}

// The grown grid sees one point at a time and has to coarsen as the bounds widen; the known grid
// starts at the level that the final bounds call for. Equal cells show that coarsening on the way
// loses nothing and that the final level depends on the bounds, not on the history.
TEST(AsciiXYZLattice, GrowingGridGivesTheCellsOfAGridBuiltForKnownBounds) {
  std::mt19937_64 rng(3);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto points = random_points(rng, 1 + rng() % 3000);
    xyz::DepthGrid grown;
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const auto& p : points) {
      grown.add(p.x, p.y, p.depth);
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const int level = xyz::DepthGrid::level_for(x0, x1, y0, y1);
    xyz::DepthGrid known(level);
    for (const auto& p : points) known.add(p.x, p.y, p.depth);
    EXPECT_EQ(grown.level(), level);
    EXPECT_EQ(known.level(), level);
    const auto cells = grown.cells();
    EXPECT_EQ(cells, known.cells());
    // The largest index minus the smallest must stay below kSide, which means at most kSide cells
    // each way, the end cells included.
    EXPECT_LT(grown.i_max() - grown.i_min(), xyz::DepthGrid::kSide);
    EXPECT_LT(grown.j_max() - grown.j_min(), xyz::DepthGrid::kSide);

    // The cells hold exactly the points: counts, and sums of the depths.
    std::uint64_t count = 0;
    __int128 sum = 0, expected_sum = 0;
    for (const auto& c : cells) {
      count += c.count;
      // A cell's sum is one signed number in two words: the signed high word times 2^64 plus the
      // unsigned low word. A sum of -4 is held as -1 and 2^64 - 4, and -2^64 + 2^64 - 4 gives -4
      // again.
      sum += (static_cast<__int128>(c.sum_high) << 64) + static_cast<__int128>(c.sum_low);
    }
    for (const auto& p : points) expected_sum += p.depth;
    EXPECT_EQ(count, points.size());
    EXPECT_TRUE(sum == expected_sum);

    // Binned in parts, in any order, and merged: the same cells.
    auto shuffled = points;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    std::vector<xyz::DepthGrid> parts(1 + rng() % 4);
    // The index formula deals the shuffled points out in consecutive blocks. With 2 points and 4
    // parts they go to parts 0 and 2, so parts 1 and 3 stay empty and the merge has to cope with
    // empty grids. The parts may also have reached different levels by then.
    for (std::size_t k = 0; k < shuffled.size(); ++k) parts[k * parts.size() / shuffled.size()].add(shuffled[k].x, shuffled[k].y, shuffled[k].depth);
    for (std::size_t k = 1; k < parts.size(); ++k) parts[0].merge(parts[k]);
    EXPECT_EQ(parts[0].level(), level);
    EXPECT_EQ(parts[0].cells(), cells);
  }
}

TEST(AsciiXYZLattice, ATinyNegativeValueAmongManyPointsStaysInTheCellBelowZero) {
  // Cells 1024 wide: -4.9e-324 scales to -0, which truncates into cell 0,
  // but it lies in cell -1, beside points spanning cells -2 to 1.
  xyz::DepthGrid g(10);
  for (int k = 0; k < 1000; ++k) {
    // -2000 / 1024 is about -1.95 and floors to -2; 2000 / 1024 floors to 1. The tiny value goes
    // in halfway through, so it has many ordinary points both before and after it.
    g.add(k % 2 == 0 ? -2000.0 : 2000.0, 5000.0, 1);
    if (k == 500) g.add(-std::numeric_limits<double>::denorm_min(), 5000.0, 7);
  }
  std::map<std::int64_t, std::uint64_t> depth_sum_by_column;
  // The low word is enough here because the depths are positive and their sums small. All points
  // share one row, so summing by column loses nothing.
  for (const auto& c : g.cells()) depth_sum_by_column[c.i] += c.sum_low;
  EXPECT_EQ(depth_sum_by_column, (std::map<std::int64_t, std::uint64_t>{{-2, 500}, {-1, 7}, {1, 500}}));
}

TEST(AsciiXYZLattice, CellsFollowFloorOfTheLattice) {
  // Level 0: unit cells; negative values fall in the cell below zero.
  xyz::DepthGrid g(0);
  g.add(0.5, -0.5, 10);
  g.add(-1e-300, 0.999, -4);
  g.add(0.0, -1.0, 6);
  const auto cells = g.cells();
  ASSERT_EQ(cells.size(), 2u);
  // The cells are expected row by row: (0, -1) comes before (-1, 0) although its column is the
  // higher one. The points (0.5, -0.5) and (0.0, -1.0) share that first cell, hence the count of 2
  // and the sum 10 + 6 = 16.
  EXPECT_EQ((std::pair{cells[0].i, cells[0].j}), (std::pair<std::int64_t, std::int64_t>{0, -1}));
  EXPECT_EQ(cells[0].count, 2u);
  EXPECT_EQ(cells[0].sum_low, 16u);
  EXPECT_EQ((std::pair{cells[1].i, cells[1].j}), (std::pair<std::int64_t, std::int64_t>{-1, 0}));
  EXPECT_EQ(cells[1].sum_high, -1);  // -4 in 96 bits
  EXPECT_EQ(cells[1].sum_low, static_cast<std::uint64_t>(-4));
  // 1024 unit cells (-1 to 1022) fit at level 0; one more doubles the cells.
  g.add(1022.5, 0.0, 1);
  EXPECT_EQ(g.level(), 0);
  g.add(1023.5, 0.0, 1);
  EXPECT_EQ(g.level(), 1);
  // Doubling the cells halves the indices, rounded down: -1 stays -1 and 1023 becomes 511. Halving
  // towards zero would move column -1 into column 0 and mix points from both sides of zero.
  EXPECT_EQ(g.i_min(), -1);
  EXPECT_EQ(g.i_max(), 511);
  EXPECT_EQ(g.points(), 5u);
}

TEST(AsciiXYZLattice, HistogramBinsMergeExactlyAndCoarsenBetweenTheExtremes) {
  std::mt19937_64 rng(5);
  for (int round = 0; round < 40; ++round) {
    std::vector<double> values(1 + rng() % 20000);
    const double centre = (static_cast<double>(rng() % 1000) - 500.0) * std::ldexp(1.0, static_cast<int>(rng() % 40) - 20);
    // The values lie within 1000 of each other around a centre that may be tiny or many millions
    // from zero, so the bin size must follow the spread while the indices follow the position.
    for (auto& v : values) v = centre + static_cast<double>(rng() % 1000000) / 1000.0 - 500.0;
    xyz::FineHistogram whole;
    for (double v : values) whole.add(v);
    std::shuffle(values.begin(), values.end(), rng);
    xyz::FineHistogram a, b;
    // The cut is below the size, so b always holds at least one value while a may be empty:
    // merging into an empty histogram is covered too.
    const std::size_t cut = rng() % values.size();
    for (std::size_t i = 0; i < values.size(); ++i) (i < cut ? a : b).add(values[i]);
    a.merge(b);
    EXPECT_EQ(a.bins(), whole.bins());
    // The level must follow from the two extremes alone. That is why any order and any split can
    // end in the same bins.
    EXPECT_EQ(a.level(), xyz::FineHistogram::level_for(whole.min(), whole.max()));
    EXPECT_EQ(a.min(), *std::min_element(values.begin(), values.end()));
    EXPECT_EQ(a.max(), *std::max_element(values.begin(), values.end()));

    // Each value counts in its bin of 64 between min and max, give or take
    // the fine bins that straddle a bin edge.
    std::array<std::int64_t, 64> direct{};
    const double span = whole.max() - whole.min();
    // The largest value gives exactly 64, one past the last bin, and is kept in bin 63.
    for (double v : values) direct[std::min(63, static_cast<int>((v - whole.min()) / span * 64.0))]++;
    const auto coarse = whole.coarse();
    std::int64_t total = 0, off = 0;
    for (int k = 0; k < 64; ++k) {
      total += static_cast<std::int64_t>(coarse[k]);
      // A value counted in the neighbouring bin is one too few in one place and one too many in
      // the other, so it can add 2 to this figure.
      off += std::abs(static_cast<std::int64_t>(coarse[k]) - direct[k]);
    }
    EXPECT_EQ(total, static_cast<std::int64_t>(values.size()));
    // The allowance is 2 percent of the values plus 8, for example 408 for 20,000 values. The
    // total above must be exact: values may shift between neighbouring bins but none may be lost.
    EXPECT_LE(off, static_cast<std::int64_t>(values.size()) / 50 + 8) << "round " << round;
  }
}

// One histogram finds each bin from the value alone, the other is handed the index of the value on
// a grid of steps of 2^-scale. Both must agree in bins, level and extremes for scales from -20 to
// 59.
TEST(AsciiXYZLattice, HistogramBinsTheSameFromFixedPointDepths) {
  std::mt19937_64 rng(17);
  for (int round = 0; round < 60; ++round) {
    const int scale = static_cast<int>(rng() % 80) - 20;
    const double unit = std::ldexp(1.0, -scale);
    std::vector<double> values(1 + rng() % 5000);
    const double spread = unit * std::ldexp(1.0, static_cast<int>(rng() % 40));
    // The values run from about -4/3 to 2/3 of the spread, so both signs occur and zero is not in
    // the middle.
    for (auto& v : values) v = (static_cast<double>(rng() % 2000001) - 1000000.0) / 1000000.0 * spread - spread / 3;
    if (round % 7 == 0) values.push_back(-std::ldexp(1.0, -1074));  // scales to -0 or a subnormal
    xyz::FineHistogram by_value;
    xyz::FineHistogram by_fixed;
    // The scale is set while the histogram is still empty, so every index added later is counted
    // in the same steps.
    by_fixed.set_fixed_scale(scale);
    for (const double v : values) {
      by_value.add(v);
      const double s = std::ldexp(v, scale);
      // floor_index gets the unscaled value as well, because scaling can turn a tiny negative
      // value into -0. The sign of v still tells that it lies below zero and belongs in cell -1.
      by_fixed.add(v, xyz::floor_index(s, v));
    }
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(by_fixed.bins(), by_value.bins());
    EXPECT_EQ(by_fixed.level(), by_value.level());
    EXPECT_EQ(by_fixed.min(), by_value.min());
    EXPECT_EQ(by_fixed.max(), by_value.max());
  }
}

// ---------------------------------------------------------------- streaming = whole file = parallel

// Trims white space other than `keep` from decoded text.
std::string_view trim_except(std::string_view text, char keep) {
  // The text is decoded forward once and the start of each code point noted, so that blanks of
  // several bytes can be taken off the end without stepping back through bytes.
  std::vector<std::pair<std::size_t, char32_t>> points;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    points.emplace_back(at, next_code_point(text, pos));
  }
  // With a tab as separator, tabs at either end enclose empty fields. Trimming them would shift or
  // drop columns, so the caller names the tab as the character to keep.
  auto blank = [keep](char32_t cp) { return is_space_code_point(cp) && cp != static_cast<char32_t>(keep); };
  std::size_t first = 0, last = points.size();
  while (first < last && blank(points[first].second)) ++first;
  while (last > first && blank(points[last - 1].second)) --last;
  if (first == last) return {};
  // The end is where the first dropped code point starts, or the end of the text when none was
  // dropped. For " 7 " the starts are 0, 1 and 2, the kept range is 1 to 2, and the result is "7".
  const std::size_t end = last < points.size() ? points[last].first : text.size();
  return text.substr(points[first].first, end - points[first].first);
}

struct ReferenceRow {
  // Counted from 1 in the whole file, skipped, blank and comment lines included, as the flagged
  // depths report it.
  std::uint64_t line;
  xyz::Row fields;
};

// A file's characters, decoded whole (the decoding has tests of its own).
std::string decoded_text(const std::string& path) {
  TextSource source(path);
  std::string text;
  char block[4096];
  while (const std::size_t n = source.read(block, sizeof block)) text.append(block, n);
  return text;
}

// The lines of a file's characters read whole, split at LF, CR LF and CR.
std::vector<std::string> reference_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(current);
      current.clear();
      // CR LF is one line end, so its LF is stepped over here. In CR CR LF the first CR ends a
      // line by itself and the pair ends an empty one.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      pending = false;
    } else {
      current += c;
      pending = true;
    }
  }
  // Text after the last line end is still a line, but a file that ends in a line end gets no empty
  // line added: "a\n" is one line, "a\nb" two.
  if (pending) lines.push_back(current);
  return lines;
}

bool reference_comment(std::string_view line) {
  // The line must not be empty, since front() is undefined on an empty view; callers test that
  // first, after trimming.
  return line.front() == '#' || line.front() == '%' || line.starts_with("//");
}

// A line's fields by the plain text helpers; nullopt for a blank or comment line.
std::optional<xyz::Row> reference_fields(const std::string& raw, Separator sep) {
  const std::string text = sanitize_utf8(raw);
  const std::string_view line = trim_except(text, sep == '\t' ? '\t' : '\0');
  // The test comes after trimming, so an indented comment counts as a comment and a line of
  // nothing but blanks yields no row.
  if (line.empty() || reference_comment(line)) return std::nullopt;
  const auto fields = sep ? split_on(line, *sep) : split_whitespace(line);
  // The line is a view into a local string, so the fields are handed back as a Row that owns its
  // text.
  return xyz::Row(fields.begin(), fields.end());
}

std::optional<double> reference_number(std::string text, Separator sep) {
  // Commas are decimal marks only when semicolons separate the fields. With any other separator
  // "1,5" goes to parse_number as it stands.
  if (sep == ';') std::replace(text.begin(), text.end(), ',', '.');
  return parse_number(text);
}

bool reference_blank(const std::string& field) { return trim_except(field, '\0').empty(); }

// Where the data rows start (support/xyz_start_model.h), the lines sampled
// by the plain text helpers, and what the decoding found, by the line reader.
struct ReferenceStart : xyz_model::Start {
  // reference_start leaves this and the next two fields at their defaults; the streaming test
  // fills them in from a LineReader run over the same file.
  std::uint64_t nul_bytes = 0;
  std::uint64_t first_nul_line = 0;
  bool windows1252 = false;
};

ReferenceStart reference_start(const std::vector<std::string>& lines, Separator sep, const xyz::ScanOptions& o) {
  std::vector<xyz_model::SampledLine> sampled;
  // Blank and comment lines do not count towards the sample, so the loop may pass far more lines
  // than kSampledLines before it is full.
  for (std::size_t n = o.skip; n < lines.size() && sampled.size() < xyz_model::kSampledLines; ++n) {
    const auto fields = reference_fields(lines[n], sep);
    if (!fields) continue;
    xyz_model::SampledLine s{n + 1};
    for (const auto& f : *fields) {
      if (reference_number(f, sep)) {
        ++s.numbers;
      } else if (!reference_blank(f)) {
        // A blank field is neither number nor text. A row such as "1;;2" counts two numbers and is
        // not marked as holding words.
        s.text = true;
      }
    }
    sampled.push_back(s);
  }
  // This is the first line of the file even when the skip has passed it, since a point count
  // stands there. An empty file gives an empty view.
  const std::string_view first = lines.empty() ? std::string_view() : trim_except(lines[0], '\0');
  ReferenceStart start;
  // Only the base part is assigned, so the fields on decoding keep their defaults.
  static_cast<xyz_model::Start&>(start) = xyz_model::start_of(sampled, first, o.skip, lines.size(), o.auto_detect);
  return start;
}

// The straightforward whole-file reading from line `from` on (0-based),
// every rule applied with the plain text helpers.
std::vector<ReferenceRow> reference_rows(const std::vector<std::string>& lines, Separator sep, std::uint64_t from) {
  std::vector<ReferenceRow> rows;
  for (std::size_t n = from; n < lines.size(); ++n) {
    if (auto fields = reference_fields(lines[n], sep)) rows.push_back({n + 1, std::move(*fields)});
  }
  return rows;
}

xyz::PointFileSummary reference_summary(const std::vector<std::string>& lines, const std::vector<ReferenceRow>& rows,
                                        const ReferenceStart& start, const xyz::ScanOptions& o, Separator sep) {
  xyz::PointFileSummary s;
  s.row_count = rows.size();
  Rows plain;
  for (const auto& r : rows) plain.push_back(r.fields);
  // The widest row sets the number of columns; shorter rows are allowed and simply have no field
  // in the later ones.
  for (const auto& r : plain) s.column_count = std::max(s.column_count, r.size());
  s.stats = AsciiXYZTool::_column_stats(plain, s.column_count, sep == ';');
  s.missing.assign(s.column_count, 0);
  s.non_finite.assign(s.column_count, 0);
  for (const auto& r : plain) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const auto v = reference_number(r[i], sep);
      if (v && !std::isfinite(*v)) ++s.non_finite[i];
      // A field counts as missing when it is there but blank. A row too short to reach the column
      // adds nothing, and neither does a field holding a word.
      if (!v && reference_blank(r[i])) ++s.missing[i];
    }
  }
  // A column of numbers, finite or not, is looked at.
  if (o.flag_depth && o.depth_col < s.column_count && (s.stats[o.depth_col] || s.non_finite[o.depth_col] > 0)) {
    for (const auto& r : rows) {
      if (o.depth_col >= r.fields.size()) continue;
      const auto v = reference_number(r.fields[o.depth_col], sep);
      // Written as a negated comparison so that NaN, for which every comparison is false, is
      // passed over. An infinity is flagged. At a threshold of 100, -101 is flagged and 100 itself
      // is not.
      if (!v || !(std::fabs(*v) > o.threshold)) continue;
      // The list stops at the first 50 rows in file order while the count goes on, so
      // flagged_count may exceed the list's length.
      if (s.flagged.size() < 50) s.flagged.push_back({r.line, *v});
      ++s.flagged_count;
    }
  }
  for (std::size_t i = 0; i < rows.size() && i < o.preview; ++i) s.preview.push_back(plain[i]);
  s.lines_before_data = start.lines_before_data;
  s.nul_bytes = start.nul_bytes;
  s.first_nul_line = start.first_nul_line;
  s.windows1252 = start.windows1252;
  s.detected_headers = start.detected;
  s.point_count = start.count;
  s.not_numeric_first = start.not_numeric_first;
  s.not_numeric_last = start.not_numeric_last;
  // Comments are counted from the end of the user's skip, not from the first data row, so those
  // between detected header lines count as well.
  for (std::size_t n = o.skip; n < lines.size(); ++n) {
    const std::string text = sanitize_utf8(lines[n]);
    const std::string_view line = trim_except(text, sep == '\t' ? '\t' : '\0');
    if (line.empty() || !reference_comment(line)) continue;
    ++s.comment_lines;
    s.other_comments = s.other_comments || line.front() != '#';
  }
  return s;
}

// A small point file of everything the reader must cope with.
std::string random_point_file(std::mt19937_64& rng) {
  // The tokens mix plain numbers with overflowing, subnormal and non-finite ones, words, an
  // invalid byte, blanks of several bytes and a byte order mark in mid-text. The last one is given
  // its length so that its NUL bytes are kept rather than ending the string.
  static const std::vector<std::string> tokens{
      "1.5", "-0", "1e5", "-250.75", "1_000", "nan", "-inf", "inf", ".5", "5.", "abc", "", "x1", "\xff", "caf\xc3\xa9",
      "1e400", "4.9e-324", "-101", "150", "-99.5", "+7", "0x1", "#", "1,5", "-120,25", "2\xc2\xa0" "3",
      "\xe3\x80\x80", "\xef\xbb\xbf" "1", "12345678901234567890", "-0.0", "1e-5", std::string("7\0\0", 3)};
  // Doubled separators leave an empty field between them when they match the chosen separator, and
  // count as one gap when the fields are split at white space.
  static const std::vector<std::string> seps{" ", "  ", "\t", ",", ", ", ",,", ";", "; ", "\t\t", "\x0b", "\xc2\xa0"};
  static const std::vector<std::string> ends{"\n", "\r\n", "\r", "\n\n", "\r\r\n"};
  static const std::vector<std::string> comments{"  # comment 1 2 3", "% scale 0.01 0.01", "// note 5"};
  std::string out = rng() % 8 == 0 ? "\xEF\xBB\xBF" : "";
  if (rng() % 8 == 0) out += "12\n";  // a point count, when points follow
  const int lines = static_cast<int>(rng() % 60);
  for (int l = 0; l < lines; ++l) {
    const int kind = static_cast<int>(rng() % 10);
    if (kind == 0) {
      out += comments[rng() % comments.size()];
    } else if (kind == 1) {
      out += rng() % 2 ? " \t " : "\t";
    } else {
      if (rng() % 4 == 0) out += seps[rng() % seps.size()];
      const int fields = 1 + static_cast<int>(rng() % 6);
      for (int f = 0; f < fields; ++f) {
        if (f > 0) out += seps[rng() % seps.size()];
        out += tokens[rng() % tokens.size()];
      }
    }
    // The last line goes without a line end half the time, which exercises the end of the file as
    // a line end.
    if (l + 1 < lines || rng() % 2 == 0) out += ends[rng() % ends.size()];
  }
  return out;
}

void expect_same_summary(const xyz::PointFileSummary& a, const xyz::PointFileSummary& b) {
  EXPECT_EQ(a.row_count, b.row_count);
  EXPECT_EQ(a.column_count, b.column_count);
  // An ASSERT here leaves this helper only and the calling test runs on. It is needed because the
  // loop below indexes both lists by the length of the first.
  ASSERT_EQ(a.stats.size(), b.stats.size());
  for (std::size_t i = 0; i < a.stats.size(); ++i) {
    ASSERT_EQ(a.stats[i].has_value(), b.stats[i].has_value()) << "column " << i;
    // The presence of the figures was just found equal, so looking at one side is enough before
    // reading both.
    if (!a.stats[i]) continue;
    EXPECT_TRUE(same_double(a.stats[i]->min, b.stats[i]->min)) << "column " << i;
    EXPECT_TRUE(same_double(a.stats[i]->max, b.stats[i]->max)) << "column " << i;
    EXPECT_TRUE(same_double(a.stats[i]->mean, b.stats[i]->mean)) << "column " << i;
  }
  EXPECT_EQ(a.flagged_count, b.flagged_count);
  ASSERT_EQ(a.flagged.size(), b.flagged.size());
  for (std::size_t i = 0; i < a.flagged.size(); ++i) {
    EXPECT_EQ(a.flagged[i].line, b.flagged[i].line);
    EXPECT_TRUE(same_double(a.flagged[i].value, b.flagged[i].value));
  }
  EXPECT_EQ(a.preview, b.preview);
  EXPECT_EQ(a.missing, b.missing);
  EXPECT_EQ(a.non_finite, b.non_finite);
  EXPECT_EQ(a.lines_before_data, b.lines_before_data);
  EXPECT_EQ(a.detected_headers, b.detected_headers);
  EXPECT_EQ(a.point_count, b.point_count);
  EXPECT_EQ(std::tie(a.not_numeric_first, a.not_numeric_last), std::tie(b.not_numeric_first, b.not_numeric_last));
  EXPECT_EQ(std::tie(a.comment_lines, a.other_comments), std::tie(b.comment_lines, b.other_comments));
}

void expect_same_map(const xyz::PointFileSummary& a, const xyz::PointFileSummary& b) {
  ASSERT_EQ(a.map != nullptr, b.map != nullptr);
  // Neither summary has a map at this point, so there is nothing to compare. A test that depends
  // on the picture has to check separately that there is one.
  if (!a.map) return;
  const xyz::DepthMap& m = *a.map;
  const xyz::DepthMap& n = *b.map;
  EXPECT_EQ(std::tie(m.level, m.i0, m.j0, m.width, m.height, m.points, m.values),
            std::tie(n.level, n.i0, n.j0, n.width, n.height, n.points, n.values));
  EXPECT_EQ(m.count, n.count);
  ASSERT_EQ(m.mean.size(), n.mean.size());
  // The cell means are compared by bits: a mean that depended on the order in which parts were
  // merged could differ in its last digit and would be caught here.
  for (std::size_t k = 0; k < m.mean.size(); ++k) ASSERT_TRUE(same_double(m.mean[k], n.mean[k])) << "cell " << k;
  EXPECT_EQ(m.bins, n.bins);
  EXPECT_TRUE(same_double(m.value_min, n.value_min) && same_double(m.value_max, n.value_max));
  EXPECT_TRUE(same_double(m.x_min, n.x_min) && same_double(m.x_max, n.x_max));
  EXPECT_TRUE(same_double(m.y_min, n.y_min) && same_double(m.y_max, n.y_max));
}

TEST(AsciiXYZStreaming, SameFiguresAsTheWholeFileReadingAndInParallel) {
  TempFile file("xyz_streaming");
  std::mt19937_64 rng(20240501);
  const std::vector<Separator> separators{std::nullopt, ',', '\t', ';'};
  for (int round = 0; round < 400; ++round) {
    std::string bytes = random_point_file(rng);
    // Some files large enough to split into many parts.
    if (round % 10 == 0) {
      // Joining forty more small files puts byte order marks, point counts and comments in the
      // middle of the data, where they have no special place.
      for (int k = 0; k < 40; ++k) bytes += random_point_file(rng) + "\n";
    }
    file.write(bytes);
    xyz::ScanOptions o;
    o.sep = separators[rng() % separators.size()];
    o.auto_detect = rng() % 5 == 0;
    o.skip = rng() % 4;
    o.preview = rng() % 12;
    o.flag_depth = rng() % 4 != 0;
    o.depth_col = rng() % 5;
    // At 0.0 everything but zeros and NaN is flagged, which also fills the list beyond its 50 rows
    // in large files. At 1e300 just the infinities remain, among them "1e400".
    o.threshold = std::vector<double>{0.0, 100.0, 1e300}[rng() % 3];
    o.picture = true;
    o.threads = 1;
    SCOPED_TRACE("round " + std::to_string(round));

    xyz::PointFileSummary serial;
    ASSERT_FALSE(xyz::scan_point_file(file.path, o, serial).has_value());
    // With detection on, the scan chooses the separator, so the reference reads with the scan's
    // choice and checks the figures that follow from it. Without detection the choice must be the
    // one asked for.
    const Separator sep = serial.sep;
    if (!o.auto_detect) EXPECT_EQ(sep, o.sep);
    const auto lines = reference_lines(decoded_text(file.path));
    ReferenceStart start = reference_start(lines, sep, o);
    {
      LineReader reader(file.path);
      std::string_view line;
      // The reader is run to the end first, because its notes cover just the text it has gone
      // through.
      while (reader.next(line)) {}
      start.nul_bytes = reader.text_notes().nul_bytes;
      // NUL bytes may be counted while no line returned held the first one. They then come after
      // the last line handed out, so the number is one more than the count of lines.
      if (start.nul_bytes > 0) start.first_nul_line = reader.first_nul_line() != 0 ? reader.first_nul_line() : reader.line_count() + 1;
      start.windows1252 = reader.text_notes().windows1252_bytes > 0;
    }
    const auto expected_rows = reference_rows(lines, sep, start.lines_before_data);
    // A second reader, the one that returns rows, is given the reference's start as its skip and
    // must yield the same fields.
    const auto [rows, error] = AsciiXYZTool::_read_file(file.path, sep, start.lines_before_data);
    ASSERT_FALSE(error.has_value());
    Rows plain;
    for (const auto& r : expected_rows) plain.push_back(r.fields);
    EXPECT_EQ(rows, plain);
    const auto expected = reference_summary(lines, expected_rows, start, o, sep);
    expect_same_summary(serial, expected);
    auto unnamed = serial;  // the reference does not name columns
    unnamed.names.clear();
    EXPECT_EQ(xyz::format_report("f", "Tab", o, unnamed), xyz::format_report("f", "Tab", o, expected));

    // Split at line ends into up to five parts read at once: the same report and picture.
    xyz::ScanOptions parallel_options = o;
    parallel_options.threads = 2 + static_cast<unsigned>(rng() % 4);
    // With a minimum of one byte even the small files are split, so the joins fall at many
    // different places, near headers and comments too.
    parallel_options.min_part_bytes = 1;
    xyz::PointFileSummary parallel;
    ASSERT_FALSE(xyz::scan_point_file(file.path, parallel_options, parallel).has_value());
    EXPECT_EQ(parallel.sep, sep);
    expect_same_summary(parallel, serial);
    EXPECT_EQ(parallel.names, serial.names);
    EXPECT_EQ(xyz::format_report("f", "Auto-detect", o, parallel), xyz::format_report("f", "Auto-detect", o, serial));
    expect_same_map(parallel, serial);
  }
}

// A point file of many rows: a survey with numbers of every kind, where
// parts split anywhere must merge into the serial figures.
TEST(AsciiXYZStreaming, ParallelPassEqualsSerialOnALargeFile) {
  TempFile file("xyz_parallel");
  std::mt19937_64 rng(99);
  std::string bytes = "E N Z\n";
  // About 4 rows in 1000 are odd: a NaN or an infinity in a coordinate, a comment or a line of
  // words. The parts therefore have to merge counts and line numbers as well as sums.
  for (int i = 0; i < 200000; ++i) {
    const int kind = static_cast<int>(rng() % 1000);
    if (kind == 0) bytes += "nan 1 2";
    else if (kind == 1) bytes += "1 inf -3";
    else if (kind == 2) bytes += "# comment";
    else if (kind == 3) bytes += "x y z";
    else bytes += fmt::format("{:.3f} {:.3f} {:.2f}", 500000.0 + static_cast<double>(rng() % 100000) / 7.0,
                              6700000.0 + static_cast<double>(rng() % 100000) / 3.0,
                              -static_cast<double>(rng() % 20000) / 100.0);
    // Every third line ends in CR LF, so a cut chosen by bytes can fall between the two
    // characters.
    bytes += i % 3 == 0 ? "\r\n" : "\n";
  }
  file.write(bytes);
  xyz::ScanOptions o;
  o.skip = 1;
  o.flag_depth = true;
  o.picture = true;
  o.preview = 30;
  o.threads = 1;
  xyz::PointFileSummary serial;
  ASSERT_FALSE(xyz::scan_point_file(file.path, o, serial).has_value());
  // Without this check a scan that made no map would pass, since expect_same_map accepts two
  // summaries that both lack one.
  ASSERT_TRUE(serial.map);
  // Small parts give many joins and parts of 1 MiB few, and each size runs with 2, 3 and 8
  // threads, so the number of parts and the number of threads vary independently.
  for (const std::uint64_t part : {std::uint64_t{1000}, std::uint64_t{65536}, std::uint64_t{1} << 20}) {
    for (const unsigned threads : {2u, 3u, 8u}) {
      SCOPED_TRACE(fmt::format("{} threads, parts of {} bytes", threads, part));
      xyz::ScanOptions p = o;
      p.threads = threads;
      p.min_part_bytes = part;
      xyz::PointFileSummary parallel;
      ASSERT_FALSE(xyz::scan_point_file(file.path, p, parallel).has_value());
      expect_same_summary(parallel, serial);
      expect_same_map(parallel, serial);
      EXPECT_EQ(xyz::format_report("f", "Auto-detect", o, parallel), xyz::format_report("f", "Auto-detect", o, serial));
    }
  }
}

TEST(AsciiXYZStreaming, ProgressInBytesAndAStopEndsTheReading) {
  TempFile file("xyz_progress");
  std::string bytes;
  // Each row takes 20 to 22 bytes, which makes a file of about 6 MB: enough to be split at the 1
  // MiB minimum when two threads are used.
  for (int i = 0; i < 300000; ++i) bytes += fmt::format("{} {} -{}.5\n", 500000 + i, 6700000 + i % 977, i % 150);
  file.write(bytes);
  for (const unsigned threads : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    xyz::ScanOptions o;
    o.picture = true;
    o.threads = threads;
    o.min_part_bytes = 1 << 20;
    {
      JobControl job;
      xyz::PointFileSummary s;
      ASSERT_FALSE(xyz::scan_point_file(file.path, o, s, &job).has_value());
      EXPECT_EQ(s.row_count, 300000u);
      // Progress must end at exactly the file's size, also when two threads add to it: no byte is
      // reported twice or left out.
      EXPECT_EQ(job.done(), bytes.size());
    }
    std::stop_source stop;
    // The stop is requested before the scan starts, so the outcome does not depend on timing. It
    // must surface as a Cancelled exception, not as an error message.
    stop.request_stop();
    JobControl stopped(stop.get_token());
    xyz::PointFileSummary s;
    EXPECT_THROW(xyz::scan_point_file(file.path, o, s, &stopped), Cancelled);
  }
}

// ---------------------------------------------------------------- files that are no point files

std::string message_of_scan(const std::string& path, xyz::ScanOptions o) {
  xyz::PointFileSummary s;
  // A scan that succeeds gives a visible text instead of a message, so a missing refusal shows up
  // as a plain mismatch.
  return xyz::scan_point_file(path, o, s).value_or("(no error)");
}

TEST(AsciiXYZBounds, LinesTooLongOrTooWideAreRefusedByNumber) {
  TempFile file("xyz_bounds");
  const std::string long_text = std::string(xyz::kMaxLineBytes + 1, '7');
  std::string wide;
  // The loop includes the limit itself and so writes one field more than is allowed.
  for (std::size_t i = 0; i <= xyz::kMaxColumns; ++i) wide += "1 ";
  std::string widest_allowed;
  for (std::size_t i = 0; i < xyz::kMaxColumns; ++i) widest_allowed += "2,";
  // The trailing comma would open one more, empty field and push the line over the limit.
  widest_allowed.pop_back();
  struct Case {
    std::string bytes;
    std::uint64_t skip;
    std::string message;
  };
  std::string short_rows;
  for (int i = 0; i < 30; ++i) short_rows += "1 2 3\n";
  std::string long_and_wide;  // just over 16 MiB (not 17) of fields
  // Each field takes 2 bytes, so the line is 2000 bytes over the length limit while it also has
  // far too many columns.
  for (std::size_t i = 0; i < xyz::kMaxLineBytes / 2 + 1000; ++i) long_and_wide += "1 ";
  const std::vector<Case> cases{
      {long_text, 0, "Line 1 is longer than 16 MiB: this does not look like a text point file."},
      // Too long and too wide: too long, however it is read.
      {short_rows + long_and_wide + "\n", 0, "Line 31 is longer than 16 MiB: this does not look like a text point file."},
      {"1 2 3\r\n# note\r\n\r\n" + long_text + "\r\n4 5 6\r\n", 0,
       "Line 4 is longer than 16 MiB: this does not look like a text point file."},
      // A header line too is never held whole.
      {"h\n" + long_text + "\n1 2 3\n", 5, "Line 2 is longer than 16 MiB: this does not look like a text point file."},
      {"1 2 3\n" + wide + "\n", 0, "Line 2 has more than 1,024 columns: this does not look like a text point file."},
      {"x\r" + std::string(3, '\r') + wide, 1, "Line 5 has more than 1,024 columns: this does not look like a text point file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    file.write(c.bytes);
    for (const unsigned threads : {1u, 2u}) {
      xyz::ScanOptions o;
      o.skip = c.skip;
      o.threads = threads;
      o.min_part_bytes = 1;
      EXPECT_EQ(message_of_scan(file.path, o), c.message) << threads << " threads";
    }
    EXPECT_EQ(AsciiXYZTool::_read_file(file.path, std::nullopt, c.skip).second, c.message);
  }
  // Exactly 16 MiB, and exactly 1,024 columns, are read.
  file.write(std::string(xyz::kMaxLineBytes, '8') + "\n" + widest_allowed + "\n");
  xyz::ScanOptions o;
  o.sep = ',';
  xyz::PointFileSummary s;
  EXPECT_FALSE(xyz::scan_point_file(file.path, o, s).has_value());
  EXPECT_EQ(s.row_count, 2u);
  EXPECT_EQ(s.column_count, xyz::kMaxColumns);
  ASSERT_TRUE(s.stats[0]);
  // The 16 MiB number is read: an infinity, counted and left out.
  EXPECT_EQ(s.non_finite[0], 1u);
  EXPECT_EQ(s.stats[0]->max, 2.0);
}

#ifdef __linux__
// The process's peak resident size in KiB since the last reset_peak().
long peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = -1;
  // Reads the file word by word until the label turns up; the number after it is in KiB. If the
  // label is not there the result stays -1, which the check for a positive peak catches.
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      break;
    }
  }
  return value;
}

// Writing 5 to this file makes Linux set the peak back to the present resident size. The temporary
// stream closes at once, so the reset has taken place before the next statement.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The probe that once took 3.6 GB: lines of millions of fields, and a file of
// huge fields and numbers.
TEST(AsciiXYZBounds, PeakMemoryStaysBoundedOnHostileFiles) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's quarantine keeps freed blocks resident: the peak says
  // nothing of the reader here. The plain build checks it.
  GTEST_SKIP() << "peak memory is not the reader's under AddressSanitizer";
#endif
  TempFile file("xyz_hostile");
  {
    std::ofstream out(file.path, std::ios::binary);
    std::string fields;
    // Ten million bytes a line stays under the 16 MiB limit, so the number of columns is what gets
    // the line refused.
    for (int i = 0; i < 5'000'000; ++i) fields += "1 ";
    for (int line = 0; line < 10; ++line) out << fields << "\n";
  }
  xyz::ScanOptions o;
  o.picture = true;
  o.threads = 2;
  reset_peak();
  EXPECT_EQ(message_of_scan(file.path, o), "Line 1 has more than 1,024 columns: this does not look like a text point file.");
  // Taken before the second file's strings are built, so that they do not count towards the first
  // scan.
  const long first_peak = peak_kib();
  {
    // Fields of a few MiB each (numbers among them, some with underscores
    // and decimal commas) in full preview, over many lines and parts.
    std::ofstream out(file.path, std::ios::binary);
    // The value is far below the smallest subnormal, yet the digit that makes it nonzero stands
    // more than 3 million places in.
    const std::string digits = "0." + std::string(3 << 20, '0') + "1";
    const std::string underscored = [] {
      std::string s = "1";
      for (int i = 0; i < (1 << 20); ++i) s += "_0";
      return s;
    }();
    const std::string text(4 << 20, 'x');
    // The fields of a row come to about 9 MiB, under the line limit, and the whole file to over
    // 100 MiB. The last field reads 0,5 to 11,5 with the decimal comma, hence the maximum of 11.5
    // below.
    for (int line = 0; line < 12; ++line) out << digits << ";" << underscored << ";" << text << ";" << line << ",5\n";
  }
  o.sep = ';';
  // More rows are asked for than the file has, so the preview's limit in bytes is what keeps them
  // out, and all 12 are counted as left out.
  o.preview = 100;
  reset_peak();
  xyz::PointFileSummary s;
  EXPECT_FALSE(xyz::scan_point_file(file.path, o, s).has_value());
  EXPECT_EQ(s.row_count, 12u);
  EXPECT_TRUE(s.preview.empty());  // the first row alone is beyond the preview's 1 MiB
  EXPECT_EQ(s.preview_left_out, 12u);
  ASSERT_TRUE(s.stats[3]);
  EXPECT_EQ(s.stats[3]->max, 11.5);
  const long second_peak = peak_kib();
  ASSERT_GT(first_peak, 0);
  // The limit is 128 MiB for the entire process, test included, so the scan cannot hold many of
  // these lines at once.
  EXPECT_LT(first_peak, 128 * 1024) << "peak resident size " << first_peak << " KiB";
  EXPECT_LT(second_peak, 128 * 1024) << "peak resident size " << second_peak << " KiB";
}
#endif

}  // namespace
}  // namespace corvalen
