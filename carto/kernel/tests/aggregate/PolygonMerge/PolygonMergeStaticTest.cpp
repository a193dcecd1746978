// Static union and clean-up operations of PolygonMerge.

#include <CartoKernel/aggregate/PolygonMerge.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "../../repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonMerge;
using Geometries::Geometry;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

// Exercises the static functions of PolygonMerge, which need no merger object: union of a list,
// union with source indices, and removal of degenerate rings, holes and parts that are not
// polygons. Inputs are parsed from WKT, and results are compared by area, shape, count or text.
// Ownership matters throughout: a returned geometry or a filled result list is freed by the
// caller, while removeLinePolygon and getPurePolygon may release their argument and set the
// caller's pointer to null. A geometry passed to those two must therefore not be held by a smart
// pointer during the call.
const char* kSquareA = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
// Overlaps kSquareA from (5 5) to (10 10), an area of 25, so the union covers 100 + 100 - 25 =
// 175.
const char* kSquareB = "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))";
// Shares the whole edge x = 10 with kSquareA and overlaps it nowhere, so the areas simply add up
// to 200.
const char* kSquareNextToA = "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))";

// Frees the geometries in the list when it goes out of scope, for inputs and results alike. It
// must not be copied, since both copies would then free the same pointers.
struct OwnedList {
    ~OwnedList()
    {
        for (Geometry* g : list)
            Geometries::GeometryFactory::destoryGeometry(g);
    }
    // release() hands the geometry over to the list; with get() it would be freed twice.
    void add(const char* text) { list.push_back(wkt(text).release()); }
    PolygonMerge::GeometryList list;
};

TEST(PolygonMergeTest, MergePolygons)
{
    {
        OwnedList sources;
        sources.add(kSquareA);
        sources.add(kSquareB);
        GeometryPtr merged(PolygonMerge::mergePolygons(sources.list));
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->getGeometryType(), Geometries::GeometryType_Polygon);
        EXPECT_DOUBLE_EQ(RepairTest::area(merged.get()), 175.0);
        // The inputs are unchanged.
        EXPECT_TRUE(RepairTest::sameShape(sources.list[0], wkt(kSquareA).get()));
        EXPECT_TRUE(RepairTest::sameShape(sources.list[1], wkt(kSquareB).get()));
    }
    {
        OwnedList line;
        line.add("LINESTRING (0 0, 5 5)");
        GeometryPtr copy(PolygonMerge::mergePolygons(line.list));
        ASSERT_TRUE(copy);
        // A single line comes back as a copy of its own type. It has to be a separate object,
        // because both the list and the smart pointer free what they hold.
        EXPECT_NE(copy.get(), line.list[0]);
        EXPECT_EQ(copy->getGeometryType(), Geometries::GeometryType_LineString);
    }
    {
        OwnedList mixed;
        // Next to a polygon the line is dropped. It runs on to (50 50), far outside the square, so
        // any part of it left in the result would change the shape.
        mixed.add("LINESTRING (0 0, 50 50)");
        mixed.add(kSquareA);
        GeometryPtr merged(PolygonMerge::mergePolygons(mixed.list));
        ASSERT_TRUE(merged);
        EXPECT_TRUE(RepairTest::sameShape(merged.get(), wkt(kSquareA).get()));
    }
    PolygonMerge::GeometryList empty;
    EXPECT_EQ(PolygonMerge::mergePolygons(empty), nullptr);
}

TEST(PolygonMergeTest, MergePolygonsWithTopologyDissolvesSharedEdge)
{
    OwnedList sources;
    sources.add(kSquareA);
    sources.add(kSquareNextToA);
    OwnedList results;
    PolygonMerge::IndexLists indexLists;
    // With the flag false, touching sources dissolve into one result, and each result has an index
    // list naming the sources that went into it, here 0 and 1.
    ASSERT_TRUE(PolygonMerge::mergePolygonsWithTopology(sources.list, results.list, indexLists, false, 1e-6, 1e-9));
    ASSERT_EQ(results.list.size(), 1u);
    ASSERT_EQ(indexLists.size(), 1u);
    EXPECT_DOUBLE_EQ(RepairTest::area(results.list[0]), 200.0);
    ASSERT_EQ(indexLists[0].size(), 2u);
    EXPECT_EQ(indexLists[0][0], 0u);
    EXPECT_EQ(indexLists[0][1], 1u);

    OwnedList all;
    // With the flag true, the result is a MultiPolygon even though the two squares form one piece.
    // indexLists still holds the list of the first call, so a size of 1 afterwards shows that the
    // call replaces the old content.
    ASSERT_TRUE(PolygonMerge::mergePolygonsWithTopology(sources.list, all.list, indexLists, true, 1e-6, 1e-9));
    ASSERT_EQ(all.list.size(), 1u);
    EXPECT_EQ(all.list[0]->getGeometryType(), Geometries::GeometryType_MultiPolygon);
    ASSERT_EQ(indexLists.size(), 1u);
    EXPECT_EQ(indexLists[0].size(), 2u);
}

TEST(PolygonMergeTest, RemoveLinePolygonDropsDegenerateRings)
{
    struct Case {
        const char* input;
        // With -1, a triangle is dropped when its points lie on one line, while a short side does
        // not matter. With a positive value, a triangle also goes when one of its sides is not
        // longer than that value.
        double length;
        const char* expected; // null: the geometry is released
    };
    const Case cases[] = {
        {"POLYGON ((0 0, 1 1, 2 2, 0 0))", -1, nullptr},
        {"POLYGON ((0 0, 1 0, 5 5, 0 0))", -1, "POLYGON ((0 0, 1 0, 5 5, 0 0))"},
        // A side of 1.5 is not longer than 2.
        {"POLYGON ((0 0, 1.5 0, 0 10, 0 0))", 2, nullptr},
        {"POLYGON ((0 0, 10 0, 0 10, 0 0))", 2, "POLYGON ((0 0, 10 0, 0 10, 0 0))"},
        // A degenerate hole goes, the polygon stays.
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 1.5 1, 1 4, 1 1))", 2,
         "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {"MULTIPOLYGON (((0 0, 1 1, 2 2, 0 0)), ((5 5, 6 6, 7 7, 5 5)))", -1, nullptr},
        {"MULTIPOLYGON (((0 0, 1 1, 2 2, 0 0)), ((0 0, 10 0, 10 10, 0 10, 0 0)))", -1,
         "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)))"},
        // Four or more vertices are never degenerate.
        {"POLYGON ((0 0, 0.1 0, 0.1 0.1, 0 0.1, 0 0))", 2, "POLYGON ((0 0, 0.1 0, 0.1 0.1, 0 0.1, 0 0))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Geometry* geometry = wkt(c.input).release();
        PolygonMerge::removeLinePolygon(geometry, c.length);
        // Ownership is taken up again only after the call, when the pointer is either null or a
        // geometry still to be freed.
        GeometryPtr kept(geometry);
        if (c.expected == nullptr) {
            EXPECT_EQ(kept, nullptr);
        } else {
            ASSERT_TRUE(kept);
            // Comparing the text also checks the type and the vertex order, so a MultiPolygon
            // reduced to one part has to stay a MultiPolygon. Both sides pass through toWkt, which
            // keeps number formatting out of the comparison.
            EXPECT_EQ(RepairTest::toWkt(kept.get()), RepairTest::toWkt(wkt(c.expected).get()));
        }
    }
}

TEST(PolygonMergeTest, FilterPolygonHoleByArea)
{
    // Holes of area 10 and 10.5.
    const char* input = "POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0), (10 10, 20 10, 20 11, 10 11, 10 10), "
                        "(30 30, 40.5 30, 40.5 31, 30 31, 30 30))";
    struct Case {
        double area;
        std::uint64_t holesLeft;
    };
    // A hole goes when its area is at most the limit: 10 removes the hole of exactly 10 and leaves
    // 10.5, and 10.5 removes both. Zero and negative limits remove nothing. The coordinates are
    // multiples of 0.5, so the equal cases are not blurred by rounding.
    for (const Case& c : {Case{10, 1}, Case{0, 2}, Case{-5, 2}, Case{10.5, 0}}) {
        GeometryPtr polygon = wkt(input);
        PolygonMerge::filterPolygonHole(polygon.get(), c.area);
        EXPECT_EQ(static_cast<const Geometries::Polygon*>(polygon.get())->getInteriorRingsCount(), c.holesLeft)
            << "area " << c.area;
    }
    GeometryPtr multi = wkt("MULTIPOLYGON (((0 0, 100 0, 100 100, 0 100, 0 0), (10 10, 20 10, 20 11, 10 11, 10 10)))");
    // The function works through the parts of a MultiPolygon, so the hole is looked for in part 0.
    PolygonMerge::filterPolygonHoleShape(multi.get(), 10);
    EXPECT_EQ(static_cast<Geometries::MultiPolygon*>(multi.get())->getPolygon(0)->getInteriorRingsCount(), 0u);
    // A null geometry has to be accepted without a crash.
    PolygonMerge::removePolygonHole(nullptr);
    GeometryPtr holed = wkt(input);
    PolygonMerge::removePolygonHole(holed.get());
    EXPECT_EQ(static_cast<const Geometries::Polygon*>(holed.get())->getInteriorRingsCount(), 0u);
}

TEST(PolygonMergeTest, PurePolygonContent)
{
    Geometry* collection = wkt("GEOMETRYCOLLECTION (POINT (1 1), POLYGON ((0 0, 1 0, 1 1, 0 0)))").release();
    PolygonMerge::getPurePolygon(collection);
    GeometryPtr kept(collection);
    ASSERT_TRUE(kept);
    // The collection keeps its type and loses the point; it is not unwrapped to its one remaining
    // polygon.
    EXPECT_EQ(RepairTest::toWkt(kept.get()),
              RepairTest::toWkt(wkt("GEOMETRYCOLLECTION (POLYGON ((0 0, 1 0, 1 1, 0 0)))").get()));

    Geometry* point = wkt("POINT (1 1)").release();
    PolygonMerge::getPurePolygon(point);
    EXPECT_EQ(point, nullptr);

    OwnedList multi;
    multi.add("MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)), ((9 9, 10 9, 10 10, 9 9)))");
    GeometryPtr extracted(PolygonMerge::extractPurePolygon(multi.list));
    ASSERT_TRUE(extracted);
    ASSERT_EQ(extracted->getGeometryType(), Geometries::GeometryType_MultiPolygon);
    const auto* copies = static_cast<const Geometries::MultiPolygon*>(extracted.get());
    ASSERT_EQ(copies->getCount(), 3u);
    // The parts must be copies, since the source list and the extracted geometry are freed
    // separately.
    EXPECT_NE(copies->getPolygon(0), static_cast<Geometries::MultiPolygon*>(multi.list[0])->getPolygon(0));

    OwnedList points;
    points.add("POINT (1 1)");
    points.add("MULTIPOINT ((1 1), (2 2))");
    EXPECT_EQ(PolygonMerge::extractPurePolygon(points.list), nullptr);

    OwnedList pure;
    // The collection is a temporary that is freed at the end of this statement, while the list
    // frees its own entries later. The entries must therefore not point into the collection.
    PolygonMerge::getPureGeometry(wkt("GEOMETRYCOLLECTION (POINT (1 1), LINESTRING (0 0, 1 1), "
                                      "MULTIPOINT ((3 3), (4 4)))")
                                      .get(),
                                  1, pure.list);
    EXPECT_EQ(pure.list.size(), 2u);
}

} // namespace
