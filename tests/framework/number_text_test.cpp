#include <gtest/gtest.h>
#include "core/number_text.h"
TEST(Smoke, Plain) { EXPECT_EQ(corvalen::plain(100.0), "100.0"); }
