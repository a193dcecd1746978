/*
 * Runs the static filters of DataOverlayStatics over small SQLite layers and compares the ids of
 * the features kept with lists worked out by hand. The fixture builds a layer from WKT, a filter
 * takes it with a query geometry and its thresholds, and ids() turns the result into feature ids.
 * Those ids follow insertion order, so reordering the shapes of a layer changes the expected
 * lists. The ratio forms compare a share between 0 and 1, while the forms ending in 2 compare an
 * area or length in map units.
 */
#include "FacadeTestSupport.h"

#include <OverlayOps/DataOverlayStatics.h>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataOverlayStatics;

// SQLite layers of one geometry type whose features are given as WKT; the
// feature ids count from 1 in the order given.
class DataOverlayStaticsTest : public FacadeTest {
protected:
    // Returns null when the layer can't be created, after recording the failure: the fatal ASSERT
    // macros of GoogleTest work only in functions returning void.
    DataStore* layer(const char* name, Geometries::GeometryType type, const std::vector<const char*>& shapes)
    {
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(type);
        DataStore* store = sqliteLayer(name, schema.get(), "", SpatialReferenceType_Uknown, true);
        EXPECT_NE(store, nullptr);
        if (store == nullptr)
            return nullptr;
        for (const char* shape : shapes) {
            Feature feature(-1, "", store->GetFeatureSchema());
            // release() gives up the test's hold on the geometry, so from here on the feature has
            // to own it.
            feature.SetGeometry(wkt(shape).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << shape;
        }
        store->ResetReading();
        return store;
    }

    // The layer name is fixed, so each test calls this once at most and puts all its polygons in
    // that one call; lines() works the same way.
    DataStore* polygons(const std::vector<const char*>& shapes)
    {
        return layer("polygons", Geometries::GeometryType_Polygon, shapes);
    }
    DataStore* lines(const std::vector<const char*>& shapes)
    {
        return layer("lines", Geometries::GeometryType_LineString, shapes);
    }
};

constexpr const char* kSquare = "POLYGON((0 0,10 0,10 10,0 10,0 0))";

TEST_F(DataOverlayStaticsTest, AreaFilterMeasuresTheShareOfTheCandidatesOwnArea)
{
    // The shares are 50 of 100 for feature 2 and 20 of 100 for feature 3, so ratio 0.19 keeps
    // feature 3 and 0.2 drops it. Feature 4 is disjoint from the square and must stay out even at
    // ratio 0.
    DataStore* store = polygons({
        "POLYGON((2 2,4 2,4 4,2 4,2 2))",     // 1: inside the square
        "POLYGON((5 0,15 0,15 10,5 10,5 0))", // 2: half inside
        "POLYGON((8 0,18 0,18 10,8 10,8 0))", // 3: a fifth inside
        "POLYGON((20 0,30 0,30 10,20 10,20 0))",
    });
    auto square = wkt(kSquare);
    struct Case {
        double ratio;
        std::vector<int> expected;
    };
    // Strict comparison: exactly half is not more than half; a contained
    // candidate passes whatever the ratio.
    for (const Case& c : std::vector<Case>{{0.0, {1, 2, 3}}, {0.19, {1, 2, 3}}, {0.2, {1, 2}}, {0.49, {1, 2}},
             {0.5, {1}}, {1.5, {1}}}) {
        EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectAreaFilter(store, square.get(), c.ratio, false)), c.expected)
            << c.ratio;
    }
    // A line query, or a line layer, has no area to share.
    auto line = wkt("LINESTRING(0 5,20 5)");
    // The line does cross features 2 and 3, so the empty result comes from the missing area and
    // not from a query that hits nothing.
    EXPECT_TRUE(ids(DataOverlayStatics::spatialIntersectAreaFilter(store, line.get(), 0.0, false)).empty());
    DataStore* roads = lines({"LINESTRING(0 5,20 5)"});
    EXPECT_TRUE(ids(DataOverlayStatics::spatialIntersectAreaFilter(roads, square.get(), 0.0, false)).empty());
    EXPECT_TRUE(ids(DataOverlayStatics::spatialIntersectAreaFilter(store, nullptr, 0.0, false)).empty());
    EXPECT_TRUE(ids(DataOverlayStatics::spatialIntersectFilter(nullptr, square.get(), 0.0, 0.0, false)).empty());
}

TEST_F(DataOverlayStaticsTest, SingleCandidateIsTakenUnmeasuredOnlyWhenAsked)
{
    // The only candidate shares 20 of its 100, a ratio of 0.2, which fails both the 0.9 ratio and
    // the minimum of 50 below. It gets through only where the single-candidate flag is true; in
    // spatialIntersectFilter2 that is the flag before the last.
    DataStore* store = polygons({"POLYGON((8 0,18 0,18 10,8 10,8 0))"});
    auto square = wkt(kSquare);
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectAreaFilter(store, square.get(), 0.9, true)), std::vector<int>{1});
    EXPECT_TRUE(ids(DataOverlayStatics::spatialIntersectAreaFilter(store, square.get(), 0.9, false)).empty());
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectFilter2(store, square.get(), 50.0, 0.0, true, false)),
        std::vector<int>{1});
}

TEST_F(DataOverlayStaticsTest, LengthFilterMeasuresLinesInsideAnAreaQuery)
{
    DataStore* store = lines({
        "LINESTRING(5 5,15 5)",   // 1: half inside
        "LINESTRING(10 2,20 2)",  // 2: touches the boundary only where it starts
        "LINESTRING(1 1,9 9)",    // 3: inside
        "LINESTRING(-2 5,10 5)",  // 4: ten of twelve inside (ends on the boundary)
    });
    auto square = wkt(kSquare);
    struct Case {
        double ratio;
        std::vector<int> expected;
    };
    for (const Case& c : std::vector<Case>{{0.0, {1, 3, 4}}, {0.49, {1, 3, 4}}, {0.5, {3, 4}}, {0.9, {3}}}) {
        EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectFilter(store, square.get(), 0.0, c.ratio, false)),
            c.expected)
            << c.ratio;
    }
    // Two line classes are not measured.
    auto line = wkt("LINESTRING(5 0,5 10)");
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectFilter(store, line.get(), 0.9, 0.9, false)),
        (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectLengthFilter(store, line.get(), 0.9, false)),
        (std::vector<int>{1, 3, 4}));
}

TEST_F(DataOverlayStaticsTest, LengthFilterUnderALineQueryMeasuresTheQuery)
{
    // The query line is 6 long, and the ratio is taken of that length, not of anything measured on
    // the polygons. Feature 2 gives 4/6, about 0.67, which passes 0.5 but not 0.7; feature 3 gives
    // 1/6 and fails both.
    DataStore* store = polygons({
        "POLYGON((0 0,10 0,10 10,0 10,0 0))",   // 1: holds the whole query line
        "POLYGON((4 0,14 0,14 10,4 10,4 0))",   // 2: holds 4 of 6
        "POLYGON((7 0,17 0,17 10,7 10,7 0))",   // 3: holds 1 of 6
    });
    auto line = wkt("LINESTRING(2 5,8 5)");
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectFilter(store, line.get(), 0.0, 0.5, false)),
        (std::vector<int>{1, 2}));
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectFilter(store, line.get(), 0.0, 0.7, false)), std::vector<int>{1});
    // The minimum form: the holding polygon shares the whole query length.
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectFilter2(store, line.get(), 0.0, 0.5, false, false)),
        (std::vector<int>{1, 2, 3}));
    // Here the threshold is a length: the shared 6, 4 and 1 all exceed 0.5, but only the first two
    // exceed 3.9.
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectFilter2(store, line.get(), 0.0, 3.9, false, false)),
        (std::vector<int>{1, 2}));
}

TEST_F(DataOverlayStaticsTest, MinimumFormsAndLargestOnly)
{
    DataStore* store = polygons({
        "POLYGON((2 2,4 2,4 4,2 4,2 2))",     // 1: inside, area 4
        "POLYGON((5 0,15 0,15 10,5 10,5 0))", // 2: shares 50
        "POLYGON((8 0,18 0,18 10,8 10,8 0))", // 3: shares 20
    });
    auto square = wkt(kSquare);
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectAreaFilter2(store, square.get(), 3.0, false, false)),
        (std::vector<int>{1, 2, 3}));
    // A contained candidate must exceed the minimum with its own area.
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectAreaFilter2(store, square.get(), 4.0, false, false)),
        (std::vector<int>{2, 3}));
    // The last flag keeps just the candidate with the largest share, here 50 against 20 and 4. The
    // minimum still applies, so with 60 nothing is returned, not even the largest.
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectFilter2(store, square.get(), 3.0, 0.0, false, true)),
        std::vector<int>{2});
    EXPECT_TRUE(ids(DataOverlayStatics::spatialIntersectFilter2(store, square.get(), 60.0, 0.0, false, true)).empty());
}

TEST_F(DataOverlayStaticsTest, PointFilterTestsInteriorAndMiddlePoints)
{
    auto square = wkt(kSquare);
    // Feature 2 has only 1 of its 21 units of width inside the square and its centre is at x =
    // 19.5; feature 3 has 6 of 8 inside and its centre at (8 5).
    DataStore* areas = polygons({
        "POLYGON((1 1,3 1,3 3,1 3,1 1))",     // 1: inside
        "POLYGON((9 0,30 0,30 10,9 10,9 0))", // 2: overlaps, interior point outside
        "POLYGON((4 4,12 4,12 6,4 6,4 4))",   // 3: mostly inside
    });
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectPointFilter(areas, square.get())), (std::vector<int>{1, 3}));
    // Both roads cross the edge at x = 10, so a plain intersection test would keep both; the
    // midpoint alone tells them apart.
    DataStore* roads = lines({
        "LINESTRING(5 5,13 5)",  // 1: midpoint (9 5) inside
        "LINESTRING(8 5,16 5)",  // 2: midpoint (12 5) outside
    });
    EXPECT_EQ(ids(DataOverlayStatics::spatialIntersectPointFilter(roads, square.get())), std::vector<int>{1});
    EXPECT_TRUE(ids(DataOverlayStatics::spatialIntersectPointFilter(roads, nullptr)).empty());
}

} // namespace
} // namespace OverlayOpsTests
