// Vertex statistics by turning angle: the order of interior and closing
// vertices, the limits of the one-line form and the lists per line and ring
// of a geometry.

#include <CartoKernel/reshape/GeometryCheck.h>

#include "reshape/ReshapeTestSupport.h"

#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiLineString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::GeometryCheck;

constexpr double kPi = 3.14159265358979323846;

std::vector<unsigned long long> asVector(const GeometryCheck::IndexList& list)
{
    return std::vector<unsigned long long>(list.begin(), list.end());
}

TEST(GeometryCheckLine, ClosingRightAngleComesAfterTheInteriorVertices)
{
    // A square: every corner, the closing one included, is a right angle.
    Owned<LinearRing> square = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    GeometryCheck::IndexList found;
    GeometryCheck::statisticsGeometryVertex(square.get(), kPi / 2, 1e-6, found);
    EXPECT_EQ(asVector(found), (std::vector<unsigned long long>{1, 2, 3, 0}));

    // The same corners, one of them blunt, by the angle limit.
    Owned<LinearRing> blunt = ring({{0, 0}, {10, 0}, {10, 10}, {5, 15}, {0, 10}, {0, 0}});
    GeometryCheck::IndexList sharp;
    GeometryCheck::statisticsGeometryVertex(blunt.get(), 2.0, false, sharp);
    EXPECT_EQ(asVector(sharp), (std::vector<unsigned long long>{1, 3, 0}));
}

TEST(GeometryCheckLine, JudgesInteriorVerticesOnlyAndAppends)
{
    struct Case {
        const char* name;
        Owned<LineString> line;
        double limit;
        bool above;
        std::vector<unsigned long long> expected;
    };
    Case cases[] = {
        {"three vertices: the middle one only", line({{0, 0}, {1, 0}, {1, 1}}), 0.1, true, {1}},
        {"two vertices: nothing", line({{0, 0}, {1, 0}}), 0.1, true, {}},
        {"straight vertex is pi, not above pi", line({{0, 0}, {1, 0}, {2, 0}}), kPi, true, {}},
        {"fold-back is 0, below any positive limit", line({{0, 0}, {2, 0}, {0, 0.001}}), 0.01, false, {1}},
        {"limit is strict", line({{0, 0}, {1, 0}, {1, 1}}), kPi / 2 + 1e-12, false, {1}},
        {"negative limit: nothing", line({{0, 0}, {1, 0}, {1, 1}}), -1, false, {}},
        {"open line with equal ends is closed", line({{0, 0}, {4, 0}, {0, 4}, {0, 0}}), 2.0, false, {1, 2, 0}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryCheck::IndexList found;
        found.push_back(99);  // appended to, never cleared
        GeometryCheck::statisticsGeometryVertex(c.line.get(), c.limit, c.above, found);
        std::vector<unsigned long long> expected{99};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(asVector(found), expected);
    }
    GeometryCheck::IndexList none;
    GeometryCheck::statisticsGeometryVertex(static_cast<const LineString*>(nullptr), 1.0, 0.1, none);
    GeometryCheck::statisticsGeometryVertex(line({{0, 0}, {1, 0}, {1, 1}}).get(), kPi / 2, -0.1, none);
    EXPECT_TRUE(none.empty());
}

TEST(GeometryCheckGeometry, OneListPerLineInTheOrderLinesExteriorHole)
{
    // Two lines and a polygon with one hole, in one collection (whose
    // members the line walk may visit in either order).
    Geometries::GeometryCollection* collection = GeometryFactory::createGeometryCollection();
    Owned<Geometry> owner(collection);
    LineString* bent = line({{0, 0}, {1, 0}, {1, 1}}).release();      // a right angle
    LineString* straight = line({{0, 0}, {1, 0}, {2, 0}}).release();  // none
    collection->addGeometry(bent, true);
    collection->addGeometry(straight, true);
    Polygon* frame = square(0, 0, 10).release();
    // A hole with two 45 degree corners and a right angle at its closing vertex.
    frame->addInteriorRing(ring({{2, 2}, {2, 4}, {4, 2}, {2, 2}}).release(), true);
    collection->addGeometry(frame, true);

    GeometryCheck::LineList lines;
    GeometryCheck::IndexLists lists;
    GeometryCheck::statisticsGeometryVertex(owner.get(), kPi / 2, 1e-6, lines, lists);
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(lists.size(), 4u);
    const std::size_t bentAt = lines[0] == bent ? 0 : 1;
    EXPECT_EQ(lines[1 - bentAt], straight);
    EXPECT_EQ(lines[2], frame->getExteriorRing());
    EXPECT_EQ(lines[3], frame->getInteriorRing(0));
    EXPECT_EQ(asVector(lists[bentAt]), (std::vector<unsigned long long>{1}));
    EXPECT_TRUE(lists[1 - bentAt].empty());
    EXPECT_EQ(asVector(lists[2]), (std::vector<unsigned long long>{1, 2, 3, 0}));
    EXPECT_EQ(asVector(lists[3]), (std::vector<unsigned long long>{0}));

    // Lines present on entry get their lists too, first.
    GeometryCheck::LineList more;
    GeometryCheck::IndexLists moreLists;
    Owned<LineString> earlier = line({{0, 0}, {1, 0}, {1, 1}});
    more.push_back(earlier.get());
    GeometryCheck::statisticsGeometryVertex(frame, 1.0, true, more, moreLists);
    ASSERT_EQ(moreLists.size(), 3u);
    EXPECT_EQ(asVector(moreLists[0]), (std::vector<unsigned long long>{1}));

    // Null geometry or negative tolerance: nothing at all.
    GeometryCheck::LineList untouched;
    GeometryCheck::IndexLists untouchedLists;
    GeometryCheck::statisticsGeometryVertex(static_cast<const Geometry*>(nullptr), 1.0, 0.1, untouched,
                                            untouchedLists);
    GeometryCheck::statisticsGeometryVertex(owner.get(), 1.0, -0.1, untouched, untouchedLists);
    EXPECT_TRUE(untouched.empty());
    EXPECT_TRUE(untouchedLists.empty());
}

} // namespace
