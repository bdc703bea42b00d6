// The figure helpers shared by the pictures: tick steps and tick text.
#include <gtest/gtest.h>

#include <cmath>

#include "widgets/figure.h"

namespace corvalen {
namespace {

TEST(FigureTicks, SpansFarFromZeroStillGetTheirTicks) {
  // Multiples of the step beyond 2^53 no longer differ by one as doubles;
  // counting them must still end, with every tick inside the span.
  const struct {
    double lo, hi;
    int max;
  } cases[] = {{std::ldexp(1.0, 60), std::ldexp(1.0, 60) + 512.0, 7},
               {-std::ldexp(1.0, 60) - 512.0, -std::ldexp(1.0, 60), 7},
               {1e17, 1e17 + 64.0, 7}};
  for (const auto& c : cases) {
    const figure::Ticks t = figure::ticks(c.lo, c.hi, c.max);
    ASSERT_FALSE(t.values.empty()) << c.lo;
    EXPECT_LE(t.values.size(), static_cast<std::size_t>(c.max)) << c.lo;
    for (std::size_t i = 0; i < t.values.size(); ++i) {
      EXPECT_GE(t.values[i], c.lo) << c.lo;
      EXPECT_LE(t.values[i], c.hi) << c.lo;
      if (i > 0) EXPECT_GE(t.values[i], t.values[i - 1]) << c.lo;
    }
  }
}

TEST(FigureTicks, TickTextUsesATrueMinusAndNeverMinusZero) {
  EXPECT_EQ(figure::tick_text(-1.5, 1), QString::fromUtf8("\u22121.5"));
  EXPECT_EQ(figure::tick_text(-0.01, 1), QStringLiteral("0.0"));
  EXPECT_EQ(figure::tick_text(2.25, 2), QStringLiteral("2.25"));
}

}  // namespace
}  // namespace corvalen
