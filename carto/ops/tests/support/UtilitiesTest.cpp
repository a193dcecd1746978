#include <CartoOps/support/QuadrantAngle.h>
#include <CartoOps/support/TextUtilities.h>
#include <CartoOps/support/VertexIndex.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <IO/StringConvert.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace Vel;
using namespace Vel::CartoKernel;

TEST(UtilitiesTest, QuadrantAngleSides)
{
    const double pi = std::acos(-1.0);
    const double untouched = -7.0;
    struct AngleCase {
        double a, b, c, expected;
    };
    const AngleCase cases[] = {
        {0.3, 1.0, 0.2, 0.2},                // quarter turn inside the first quadrant
        {1.0, 0.3, 0.2, 2.0 * pi - 0.2},     // turn into the fourth quarter
        {3.5, 1.0, 1.0, 1.0 + 2.0 * pi},     // third quadrant to first, through the third quarter
        {5.0, 2.0, 0.4, 0.4 + 2.0 * pi},     // fourth quadrant to second, through the third quarter
        {0.3, 3.5, 0.5, 0.5},                // third quarter, no wrap between these quadrants
        {0.3, 2.0, 0.5, 2.0 * pi - 0.5},     // second quarter
        {1.2, 1.2, 0.5, 0.5},                // equal directions
        {pi / 2.0, 1.0, 0.5, untouched},     // a on an axis
        {1.0, pi, 0.5, untouched},           // b on an axis
        {0.0, 1.0, 0.5, untouched},
    };
    for (const AngleCase& c : cases) {
        double out = untouched;
        resolveQuadrantAngle(c.a, c.b, c.c, &out);
        EXPECT_NEAR(c.expected, out, 1e-12) << c.a << " -> " << c.b;
    }
    resolveQuadrantAngle(0.3, 1.0, 0.2, nullptr);
}

TEST(UtilitiesTest, NumbersAndTexts)
{
    EXPECT_EQ("-5", formatShort(-5));
    EXPECT_EQ("1099511627776", formatInt64(std::int64_t(1) << 40));
    EXPECT_EQ("-9223372036854775808", formatInt64(INT64_MIN));
    EXPECT_EQ("-2147483648", formatInt(INT32_MIN));
    EXPECT_EQ("0.1", formatFloat(0.1f));
    EXPECT_EQ("3", formatFloat(3.0f));
    EXPECT_EQ("abc", copyCString("abc"));
    EXPECT_EQ("", copyCString(nullptr));
    EXPECT_EQ(L"", stringToWString(""));
    EXPECT_EQ("", wstringToString(L""));
}

TEST(UtilitiesTest, GbkTextThroughWideAndBack)
{
    if (IO::StringConvert::isDataCodePageUTF8())
        GTEST_SKIP() << "data code page is UTF-8";
    // 河流 1 in GBK.
    const std::string gbk = "\xBA\xD3\xC1\xF7 1";
    const std::wstring wide = stringToWString(gbk);
    EXPECT_EQ(std::wstring(L"\u6CB3\u6D41 1"), wide);
    EXPECT_EQ(gbk, wstringToString(wide));
    // A wide character GBK lacks gives the empty text, never a cut one.
    EXPECT_EQ("", wstringToString(L"a\U0001F600"));
}

TEST(UtilitiesTest, EveryVertexFoundUnderItsIndex)
{
    std::unique_ptr<Geometries::LineString, void (*)(Geometries::Geometry*)> line(
        Geometries::GeometryFactory::createLineString(),
        [](Geometries::Geometry* g) { Geometries::GeometryFactory::destoryGeometry(g); });
    const double coords[][2] = {{0, 0}, {10, 0}, {10, 5}, {3, 7}, {0, 0}, {-4.5, 2.25}};
    for (const auto& xy : coords)
        line->appendPoint(xy[0], xy[1]);
    Algorithm::RTree<std::uint64_t> index;
    collectLineStringCoordinates(line.get(), index);
    collectLineStringCoordinates(nullptr, index);
    for (std::uint64_t i = 0; i < 6; ++i) {
        const double box[2] = {coords[i][0], coords[i][1]};
        std::vector<std::uint64_t> found;
        index.searchRect(box, box, found);
        // The ring's closing vertex shares its place with vertex 0.
        const std::vector<std::uint64_t> expected =
            (i == 0 || i == 4) ? std::vector<std::uint64_t>{0, 4} : std::vector<std::uint64_t>{i};
        std::sort(found.begin(), found.end());
        EXPECT_EQ(expected, found) << i;
    }
}
