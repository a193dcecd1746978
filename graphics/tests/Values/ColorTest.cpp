/*
 * Pins how Color packs its four channels into one signed int, reports them as fractions and
 * compares them.
 */
#include <GraphicsKit/Color.h>

#include <gtest/gtest.h>

using Vel::GraphicsKit::Color;

TEST(Color, PackedValueRoundTripsWithAlphaInTheTopByte)
{
    // The top bit of alpha 0x80 is the int's sign bit, hence the negative packed value.
    const int packed = static_cast<int>(0x80FF0000u);
    const Color c(packed);
    EXPECT_EQ(128, c.alpha());
    EXPECT_EQ(255, c.red());
    EXPECT_EQ(0, c.green());
    EXPECT_EQ(0, c.blue());
    EXPECT_EQ(packed, c.ToArgb());
    EXPECT_LT(c.ToArgb(), 0);
    EXPECT_EQ(static_cast<int>(0xFF102030u), Color(0x10, 0x20, 0x30).ToArgb());
    EXPECT_EQ(Color(1, 2, 3, 4), Color(Color(1, 2, 3, 4).ToArgb()));
}

TEST(Color, ChannelsAsFractionsAndAlphaCountsInEquality)
{
    // Arguments run alpha, red, green, blue; a fraction is the channel over 255, so 51 gives 0.2
    // and 102 gives 0.4.
    const Color c(51, 0, 255, 102);
    EXPECT_DOUBLE_EQ(0.2, c.getAlpha());
    EXPECT_DOUBLE_EQ(0.0, c.getRed());
    EXPECT_DOUBLE_EQ(1.0, c.getGreen());
    EXPECT_DOUBLE_EQ(0.4, c.getBlue());
    EXPECT_DOUBLE_EQ(1.0, Color().getAlpha());
    EXPECT_NE(Color(254, 10, 20, 30), Color(10, 20, 30));
    EXPECT_EQ(Color(255, 10, 20, 30), Color(10, 20, 30));
}
