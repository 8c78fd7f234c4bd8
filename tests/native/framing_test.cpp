/*
 * Checks the frame size worked out from the window metrics, the centring offset, and which colour
 * depths are accepted.
 */
#include <gtest/gtest.h>

#include "app/colour_depth.h"
#include "display/framing_math.h"

TEST(Frame, SizesFromMetrics) {
  // 646 is 640 + 2 * (2 + 1), so the width counts each metric once per side.
  EXPECT_EQ(FrameWidthFor(640, 2, 1), 646);
  EXPECT_EQ(FrameHeightFor(480, 18, 18, 2, 1), 524);
  // The height counts the border twice on each side: 480 + 20 + 19 + 2 * (3 + 2 * 2).
  EXPECT_EQ(FrameHeightFor(480, 20, 19, 3, 2), 533);
}

TEST(Frame, CentreOffsetRoundsTowardZero) {
  // (1024 - 646) / 2 = 189.
  EXPECT_EQ(CentreOffset(1024, 646), 189);
  EXPECT_EQ(CentreOffset(100, 107), -3);  // -7 / 2
  // (101 - 100) / 2 truncates to 0.
  EXPECT_EQ(CentreOffset(101, 100), 0);
  EXPECT_EQ(CentreOffset(0, 1), 0);
}

TEST(ColourDepth, OnlyHighColourDepthsAccepted) {
  for (int bits : {15, 16, 24, 32}) EXPECT_TRUE(ColourDepthAccepted(bits)) << bits;
  for (int bits : {0, 1, 4, 8, 12, 30, 48}) EXPECT_FALSE(ColourDepthAccepted(bits)) << bits;
}
