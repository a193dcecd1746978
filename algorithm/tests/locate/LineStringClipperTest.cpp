/*
 * Clips lines to a rectangle and compares the surviving pieces, in order, with worked coordinates.
 * One line gives a LineString when a single piece survives, a MultiLineString when it leaves and
 * comes back, and null when nothing does. The multi-line form gathers the pieces of its lines into
 * one MultiLineString. piecesOf flattens these results to coordinate lists so that they compare
 * alike.
 */
#include <Algorithm/locate/LineStringClipper.h>

#include <vector>

#include <gtest/gtest.h>

#include "geom/GeometryAlgorithmTestSupport.h"

namespace {

using namespace toolbox_test;
using Vel::Algorithm::LineStringClipper;

// Null gives no pieces. Whatever is not a MultiLineString is cast to LineString unchecked, so pass
// nothing else.
std::vector<Coords> piecesOf(const Geometry* g)
{
    std::vector<Coords> out;
    if (!g)
        return out;
    if (g->getGeometryType() == GeometryType_MultiLineString) {
        const MultiLineString* m = static_cast<const MultiLineString*>(g);
        for (std::uint64_t i = 0; i < m->getCount(); ++i)
            out.push_back(coordsOf(*static_cast<const LineString*>(m->getGeometry(i))));
    } else {
        out.push_back(coordsOf(*static_cast<const LineString*>(g)));
    }
    return out;
}

TEST(LineStringClipperTest, PiecesInsideTheRectangle)
{
    const Envelope box(0, 0, 10, 10);
    struct Case
    {
        const char* name;
        Coords line;
        std::vector<Coords> pieces;
        GeometryType type;
    };
    // The second line leaves at (10, 2) and re-enters at (10, 8); the stretch outside is dropped,
    // not bridged. A touch at the corner (0, 0) is kept as a line of two equal points rather than
    // null.
    const std::vector<Case> cases {
        { "across", { { -1, 5 }, { 11, 5 } }, { { { 0, 5 }, { 10, 5 } } }, GeometryType_LineString },
        { "out and back in", { { 2, 2 }, { 12, 2 }, { 12, 8 }, { 2, 8 } },
            { { { 2, 2 }, { 10, 2 } }, { { 10, 8 }, { 2, 8 } } }, GeometryType_MultiLineString },
        { "along the bottom side", { { -5, 0 }, { 15, 0 } }, { { { 0, 0 }, { 10, 0 } } }, GeometryType_LineString },
        { "corner touch", { { -1, 1 }, { 1, -1 } }, { { { 0, 0 }, { 0, 0 } } }, GeometryType_LineString },
        { "inside", { { 1, 1 }, { 2, 3 }, { 4, 4 } }, { { { 1, 1 }, { 2, 3 }, { 4, 4 } } }, GeometryType_LineString },
        { "bend in the middle", { { -2, 5 }, { 5, 5 }, { 5, 15 } }, { { { 0, 5 }, { 5, 5 }, { 5, 10 } } },
            GeometryType_LineString },
    };
    for (const Case& c : cases) {
        auto l = line(c.line);
        Owned<Geometry> clipped(LineStringClipper::clipLineString(l.get(), box));
        ASSERT_TRUE(clipped) << c.name;
        // The kind needs its own check, because piecesOf gives the same list for a LineString and
        // a one-part MultiLineString.
        EXPECT_EQ(clipped->getGeometryType(), c.type) << c.name;
        EXPECT_EQ(piecesOf(clipped.get()), c.pieces) << c.name;
    }
    auto outside = line({ { 20, 20 }, { 30, 30 } });
    EXPECT_EQ(LineStringClipper::clipLineString(outside.get(), box), nullptr);
    // At x 0 it is already at about y 10.7, above the box, although the envelopes overlap.
    auto missing = line({ { -5, 8 }, { 8, 15 } });  // passes the corner region outside
    EXPECT_EQ(LineStringClipper::clipLineString(missing.get(), box), nullptr);
    // Inside the box, but one vertex makes no segment to clip.
    auto single = line({ { 5, 5 } });
    EXPECT_EQ(LineStringClipper::clipLineString(single.get(), box), nullptr);
    EXPECT_EQ(LineStringClipper::clipLineString(nullptr, box), nullptr);
}

TEST(LineStringClipperTest, ManyLinesGatherIntoOneMultiLine)
{
    const Envelope box(0, 0, 10, 10);
    // The first line yields two pieces, the second none and the third one, cut at (5, 0). The
    // expected list keeps that input order.
    auto lines = multiLine(line({ { 2, 2 }, { 12, 2 }, { 12, 8 }, { 2, 8 } }), line({ { 20, 20 }, { 30, 30 } }),
        line({ { 5, -5 }, { 5, 5 } }));
    Owned<Geometry> clipped(LineStringClipper::clipLineStrings(lines.get(), box));
    ASSERT_TRUE(clipped);
    const std::vector<Coords> expected { { { 2, 2 }, { 10, 2 } }, { { 10, 8 }, { 2, 8 } }, { { 5, 0 }, { 5, 5 } } };
    EXPECT_EQ(piecesOf(clipped.get()), expected);

    // One line, wholly inside, still comes back as a MultiLineString, unlike the result for a
    // single line above.
    auto inside = multiLine(line({ { 1, 1 }, { 2, 2 } }));
    Owned<Geometry> copy(LineStringClipper::clipLineStrings(inside.get(), box));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getGeometryType(), GeometryType_MultiLineString);
    auto far = multiLine(line({ { 20, 20 }, { 30, 30 } }));
    EXPECT_EQ(LineStringClipper::clipLineStrings(far.get(), box), nullptr);
}

}  // namespace
