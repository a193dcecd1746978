// The reshaping dispatch: mirroring, the pair operations by type number, the
// folds over lists and the one-geometry and list dispatchers.

#include <CartoKernel/reshape/GeometryPlastic.h>

#include "reshape/ReshapeTestSupport.h"

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::GeometryPlastic;
using CartoKernel::GeometryPlasticType;
using Geometries::MultiLineString;

// Builds a multi-line with one member per coordinate list. Each line is released from its
// temporary owner as it is added, so the caller has just the returned multi-line to keep.
Owned<MultiLineString> multiLine(std::initializer_list<Coords> members)
{
    Owned<MultiLineString> multi(GeometryFactory::createMultiLineString());
    for (Coords coords : members)
        multi->addLineString(line(coords).release(), true);
    return multi;
}

// Null gives -1, which no real area can equal, so a missing result stays distinct from an empty
// geometry of area 0.
double area(const Geometry* geometry)
{
    return geometry == nullptr ? -1 : GeosBridge::GeometryAlgo::getArea(geometry);
}

TEST(GeometryPlasticMirror, AcrossAnAxisAndThroughACentre)
{
    Owned<Polygon> box = polygon({{1, 1}, {3, 1}, {3, 2}, {1, 2}, {1, 1}});
    // This raw pointer is reused for several calls. Each result that is expected to be non-null
    // goes into an owner before the next call overwrites the pointer, otherwise it would leak.
    Geometry* out = nullptr;
    // The y axis as an axis line: x changes sign.
    Owned<LineString> axis = line({{0, 0}, {0, 5}, {9, 9}});
    // The axis is taken from the first two vertices, (0,0) and (0,5), so (3,1) goes to (-3,1). The
    // third vertex (9,9) is there to be ignored: an axis from first to last vertex would be y = x
    // and would give (1,3).
    GeometryPlastic::symmetryGeometry(box.get(), axis.get(), out);
    Owned<Geometry> mirrored(out);
    ASSERT_NE(mirrored, nullptr);
    const LinearRing* ringOut = static_cast<const Polygon*>(mirrored.get())->getExteriorRing();
    EXPECT_TRUE(near(ringOut->getPoint(1), -3, 1));
    EXPECT_TRUE(near(box->getExteriorRing()->getPoint(1), 3, 1));  // the input stays

    // With a single point the figure is turned through that centre, so both signs change: vertex 2
    // goes from (3,2) to (-3,-2).
    GeometryPlastic::symmetryGeometry(box.get(), Point(0, 0), out);
    Owned<Geometry> reflected(out);
    EXPECT_TRUE(near(static_cast<const Polygon*>(reflected.get())->getExteriorRing()->getPoint(2), -3, -2));

    // A collection is copied unchanged.
    Owned<Geometries::GeometryCollection> bag(GeometryFactory::createGeometryCollection());
    bag->addGeometry(line({{1, 0}, {2, 0}}).release(), true);
    // The two points describe the y axis, so mirroring the member would move its start to (-1,0).
    // Finding it still at (1,0) shows that the copy was not mirrored.
    GeometryPlastic::symmetryGeometry(bag.get(), Point(0, 0), Point(0, 1), out);
    Owned<Geometry> copied(out);
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(near(static_cast<const LineString*>(static_cast<Geometries::GeometryCollection*>(copied.get())
                                                         ->getGeometry(0))
                         ->getPoint(0),
                     1, 0));
}

TEST(GeometryPlasticMirror, AxisLineOfFewerThanTwoVerticesGivesNull)
{
    Owned<LineString> point = line({{0, 0}});
    Owned<LineString> empty(GeometryFactory::createLineString());
    Owned<Polygon> box = square(1, 1, 1);
    for (const LineString* axis : {point.get(), empty.get(), static_cast<LineString*>(nullptr)}) {
        // The pointer borrows the box, which keeps its own owner. The call must set it to null
        // without deleting what it pointed to.
        Geometry* out = box.get();  // a stale value must be replaced
        GeometryPlastic::symmetryGeometry(box.get(), axis, out);
        EXPECT_EQ(out, nullptr);
    }
    Geometry* out = box.get();
    GeometryPlastic::symmetryGeometry(nullptr, Point(0, 0), Point(1, 0), out);
    EXPECT_EQ(out, nullptr);
}

// The squares cover x from 0 to 2 and from 1 to 3, and overlap in a strip of area 2. That gives 4
// + 4 - 2 = 6 for the union, 4 - 2 = 2 for the difference and 2 + 2 = 4 for the symmetric
// difference. Types that are no pair operation give null, which area() turns into -1.
TEST(GeometryPlasticOperate, PairOperationsByNumber)
{
    Owned<Polygon> a = square(0, 0, 2);
    Owned<Polygon> b = square(1, 0, 2);
    struct Case {
        int type;
        double area;  // -1: null
    };
    const Case cases[] = {
        {CartoKernel::GPT_Union, 6}, {CartoKernel::GPT_Intersection, 2}, {CartoKernel::GPT_Difference, 2},
        {CartoKernel::GPT_Xor, 4},   {CartoKernel::GPT_HolizePolygon, 4}, {CartoKernel::GPT_Compound, -1},
        {CartoKernel::GPT_Smash, -1}, {CartoKernel::GPT_Mirror, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Owned<Geometry> result(
            GeometryPlastic::operateGeometry(a.get(), b.get(), static_cast<GeometryPlasticType>(c.type)));
        EXPECT_NEAR(area(result.get()), c.area, 1e-9);
    }
    // Equal areas alone would not prove that the two types do the same work, so their shapes are
    // compared as well.
    Owned<Geometry> xorResult(GeometryPlastic::operateGeometry(a.get(), b.get(), CartoKernel::GPT_Xor));
    Owned<Geometry> holize(GeometryPlastic::operateGeometry(a.get(), b.get(), CartoKernel::GPT_HolizePolygon));
    EXPECT_TRUE(GeosBridge::GeometryAlgo::equals(xorResult.get(), holize.get()));
}

TEST(GeometryPlasticFold, ListUnionAndIntersection)
{
    Owned<Polygon> a = square(0, 0, 2);
    Owned<Polygon> b = square(1, 0, 2);
    Owned<Polygon> far = square(10, 10, 1);
    Geometry* out = nullptr;

    GeometryPlastic::GeometryList one;
    one.push_back(a.get());
    // A list of one has nothing to unite with, yet the result must be a new geometry: the caller
    // owns it, and handing back the input would give that object two owners.
    GeometryPlastic::unionGeometry(one, out);
    Owned<Geometry> copy(out);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), a.get());
    EXPECT_NEAR(area(copy.get()), 4, 1e-9);

    GeometryPlastic::GeometryList three;
    three.push_back(a.get());
    three.push_back(b.get());
    three.push_back(far.get());
    // The two overlapping squares unite to 6, and the distant unit square adds 1.
    GeometryPlastic::unionGeometry(three, out);
    Owned<Geometry> all(out);
    EXPECT_NEAR(area(all.get()), 7, 1e-9);

    // The first two unite to null (both null): the fold stops with null.
    GeometryPlastic::GeometryList nulls;
    nulls.push_back(nullptr);
    nulls.push_back(nullptr);
    // A valid third member does not rescue the fold: once the running result is null, this square
    // is not taken up as a new start.
    nulls.push_back(a.get());
    GeometryPlastic::unionGeometry(nulls, out);
    EXPECT_EQ(out, nullptr);

    // The first two squares meet in a strip, but the third is far from it. Both null and an empty
    // geometry are accepted as the answer.
    GeometryPlastic::intersectGeometry(three, out);
    Owned<Geometry> meet(out);
    EXPECT_TRUE(meet == nullptr || area(meet.get()) == 0);
    GeometryPlastic::GeometryList none;
    GeometryPlastic::intersectGeometry(none, out);
    EXPECT_EQ(out, nullptr);

    // Through the list dispatcher: one output member.
    OwnedList result;
    GeometryPlastic::plasticGeometry(three, result.list, CartoKernel::GPT_Union, 0);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_NEAR(area(result[0]), 7, 1e-9);
}

// Each row gives the number of results and the vertex count of the first one. Five vertices
// shatter into four segments of two vertices each. Simplifying with 0.1 drops vertices 1 and 2,
// which lie no more than 0.05 from the chord between (0,0) and (3,0), and so leaves three.
TEST(GeometryPlasticSingle, DispatchByTypeAndGeometry)
{
    Owned<LineString> five = line({{0, 0}, {1, 0}, {2, 0.05}, {3, 0}, {4, 1}});
    Owned<MultiLineString> threeLines = multiLine({{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{0, 2}, {1, 2}}});
    Owned<Polygon> box = square(0, 0, 1);
    struct Case {
        const char* name;
        const Geometry* geometry;
        int type;
        std::size_t count;
        std::size_t verticesOfFirst;
    };
    const Case cases[] = {
        {"11 shatters a line into segments", five.get(), CartoKernel::GPT_Smash, 4, 2},
        {"11 copies the lines of a multi-line", threeLines.get(), CartoKernel::GPT_Smash, 3, 2},
        {"11 gives nothing for a polygon", box.get(), CartoKernel::GPT_Smash, 0, 0},
        {"19 gives nothing for a multi-line", threeLines.get(), CartoKernel::GPT_Compress, 0, 0},
        {"19 simplifies a line string", five.get(), CartoKernel::GPT_Compress, 1, 3},
        {"20 is 19", five.get(), CartoKernel::GPT_Smooth, 1, 3},
        {"12 reverses every line", threeLines.get(), CartoKernel::GPT_Swap, 3, 2},
        {"8 on a polygon gives nothing", box.get(), CartoKernel::GPT_SplitSelf, 0, 0},
        {"21 is not served", five.get(), CartoKernel::GPT_Parallel, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedList out;
        Owned<LineString> stale = line({{5, 5}, {6, 6}});
        // The line now stands in the list while stale still owns it. The dispatcher must drop the
        // pointer without deleting it, or the line would be freed twice.
        out.list.push_back(stale.get());  // cleared first, not released
        GeometryPlastic::plasticGeometry(c.geometry, out.list, static_cast<GeometryPlasticType>(c.type), 0.1);
        for (Geometry*& member : out.list)
            if (member == stale.get()) {
                // If the pointer is still there, it is replaced by null after the failure is
                // noted, so that the list's cleanup does not free a line that stale will free as
                // well.
                ADD_FAILURE() << "the output was not cleared";
                member = nullptr;
            }
        ASSERT_EQ(out.size(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(out.lineAt(0)->getPointsCount(), c.verticesOfFirst);
        }
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NE(out[i], c.geometry);
    }
    // A null geometry leaves the list as it was.
    OwnedList kept;
    // Unlike the calls above, this one must return before clearing the list. The line is released
    // into the list because nothing else owns it.
    kept.list.push_back(line({{5, 5}, {6, 6}}).release());
    GeometryPlastic::plasticGeometry(static_cast<const Geometry*>(nullptr), kept.list, CartoKernel::GPT_Smash, 0);
    EXPECT_EQ(kept.size(), 1u);
}

// Three lines are gathered from the list: the single one and the two members of the multi-line.
// The null entry and the polygon are passed over without stopping the walk.
TEST(GeometryPlasticList, LinksTheGatheredLines)
{
    Owned<LineString> first = line({{0, 0}, {1, 0}});
    Owned<MultiLineString> rest = multiLine({{{1, 0}, {2, 0}}, {{5, 5}, {6, 5}}});
    Owned<Polygon> skipped = square(0, 0, 1);
    GeometryPlastic::GeometryList list;
    list.push_back(first.get());
    list.push_back(nullptr);
    list.push_back(skipped.get());
    list.push_back(rest.get());

    OwnedList sequence;
    GeometryPlastic::plasticGeometry(list, sequence.list, CartoKernel::GPT_LinkSequence, 0);
    ASSERT_EQ(sequence.size(), 1u);
    // The three lines have six vertices in total, and two of them share (1,0). At least five
    // remain, whether or not the shared vertex is written twice.
    EXPECT_GE(sequence.lineAt(0)->getPointsCount(), 5u);

    OwnedList joined;
    // The topological join needs ends that meet. The lines touching at (1,0) become one of length
    // 2, while the line at (5,5) stays apart with length 1. The sum of 3 holds in whatever order
    // they come out.
    GeometryPlastic::plasticGeometry(list, joined.list, CartoKernel::GPT_LinkTopo, 0.01);
    ASSERT_EQ(joined.size(), 2u);
    double length = 0;
    for (std::size_t i = 0; i < joined.size(); ++i)
        length += joined.lineAt(i)->getLength();
    EXPECT_NEAR(length, 3, 1e-9);

    OwnedList nothing;
    GeometryPlastic::GeometryList polygons;
    polygons.push_back(skipped.get());
    // A list without lines leaves nothing to join. The next call does have lines, but the list
    // form does not serve GPT_Smash, although the one-geometry form does.
    GeometryPlastic::plasticGeometry(polygons, nothing.list, CartoKernel::GPT_LinkTopo, 0.01);
    GeometryPlastic::plasticGeometry(list, nothing.list, CartoKernel::GPT_Smash, 0.01);
    EXPECT_EQ(nothing.size(), 0u);
}

} // namespace
