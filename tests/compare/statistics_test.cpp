#include <gtest/gtest.h>

#include "statistics.h"

TEST(Median, Placeholder) { EXPECT_EQ(median({3, 1, 2}), 2); }
