// The edit-copy lists' logic without a screen.
#include <gtest/gtest.h>

#include "master/edit_lists.h"

using namespace quilbo::master;

namespace {

TEST(SmallestFreeNumber, ReusesTheSmallestGap) {
  EXPECT_EQ(SmallestFreeNumber({}), "001");
  EXPECT_EQ(SmallestFreeNumber({1, 3}), "002");
  EXPECT_EQ(SmallestFreeNumber({3, 1, 2}), "004");
  EXPECT_EQ(SmallestFreeNumber({0, 2}), "001");
}

}  // namespace
