#include <vector>

#include <gtest/gtest.h>

#include "polygonset/PolygonZLookup.h"

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using Vel::Algorithm::PolygonZLookup;

TEST(PolygonZLookupTest, ExactPlacesFirstComeAndCrossings)
{
    PolygonZLookup lookup;
    lookup.addPath(Path { IntPoint(0, 0), IntPoint(4, 0), IntPoint(4, 4) }, { 1, 2, 3 }, true);
    lookup.addPath(Path { IntPoint(4, 4), IntPoint(-7, 9) }, { 8, 9 }, false);
    EXPECT_EQ(lookup.find(IntPoint(4, 0)), 2);
    EXPECT_EQ(lookup.find(IntPoint(4, 4)), 3);  // the first vertex given there
    EXPECT_EQ(lookup.find(IntPoint(-7, 9)), 9);
    EXPECT_EQ(lookup.find(IntPoint(2, 2)), -1);
    // Many vertices: the table grows and keeps every entry.
    for (int i = 0; i < 5000; ++i)
        lookup.addPath(Path { IntPoint(i, -i) }, { i }, false);
    for (int i = 1; i < 5000; i += 97)
        EXPECT_EQ(lookup.find(IntPoint(i, -i)), i);
}

TEST(PolygonZLookupTest, PointInsertedOnHorizontalEdgeTakesThatEdgesZ)
{
    // In a strictly simple union Clipper inserts (4, 4), the top of the
    // second path, into the first path's horizontal edge (0, 4) - (5, 4).
    const Paths input { { IntPoint(5, 2), IntPoint(0, 4), IntPoint(5, 4), IntPoint(5, 6) },
        { IntPoint(2, 1), IntPoint(1, 1), IntPoint(4, 4) } };
    const std::vector<std::vector<int64_t>> z { { 10, 11, 12, 13 }, { 20, 21, 22 } };
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(input, ClipperLib::ptSubject, true);
    Paths united;
    ASSERT_TRUE(clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero));

    PolygonZLookup strict(true);
    PolygonZLookup plain;
    for (std::size_t i = 0; i < input.size(); ++i) {
        strict.addPath(input[i], z[i], true);
        plain.addPath(input[i], z[i], true);
    }
    bool found = false;
    for (const Path& contour : united) {
        std::vector<int64_t> strictZ, plainZ;
        strict.resolve(contour, true, strictZ);
        plain.resolve(contour, true, plainZ);
        for (std::size_t k = 0; k < contour.size(); ++k) {
            const IntPoint& p = contour[k];
            if (p == IntPoint(4, 4)) {
                found = true;
                EXPECT_EQ(strictZ[k], 11);  // start of the horizontal edge
                EXPECT_EQ(plainZ[k], 22);   // the bare lookup: the other path's vertex
            } else if (p == IntPoint(3, 3)) {
                EXPECT_EQ(strictZ[k], -1);  // a crossing
            } else {
                EXPECT_EQ(strictZ[k], plainZ[k]);
                EXPECT_GE(strictZ[k], 10);
            }
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
