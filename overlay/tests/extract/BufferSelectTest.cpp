// Buffer selection: which features of a store lie near a geometry, a list
// of geometries or the features of a second store.

#include "OverlayExtractSupport.h"

#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

namespace OverlayExtractTests {
namespace {

using GeometryList = Geometries::GeoVectorT<Geometries::Geometry*>;

class BufferSelectTest : public OverlayExtractTest {
protected:
    // Points (10 (i - 1), 0) for FIDs 1 to count.
    RecordingStore* pointRow(const char* name, int count)
    {
        std::vector<std::string> points;
        for (int i = 0; i < count; ++i)
            points.push_back("POINT(" + std::to_string(10 * i) + " 0)");
        return layer(name, Geometries::GeometryType_Point, points);
    }

    static std::vector<int> select(DataStore* store, const Geometries::Geometry* g, double distance)
    {
        StoreCoreVectorT<int> ids
            = DataStoreExtract::bufferDataStore(store, g, distance, SpatialOperations_Intersects, false);
        return std::vector<int>(ids.begin(), ids.end());
    }
};

// A polygon whose exterior ring has only two vertices.
GeometryPtr twoVertexPolygon()
{
    Geometries::GeoVectorT<Geometries::Point> points;
    points.push_back(Geometries::Point(0, 0));
    points.push_back(Geometries::Point(1, 0));
    return GeometryPtr(Geometries::GeometryFactory::createPolygon(
        Geometries::GeometryFactory::createLinearRing(std::move(points)), true));
}

TEST_F(BufferSelectTest, GeometryFormBuffersSoundShapesAndRefusesDegenerateOnes)
{
    RecordingStore* points = pointRow("pts", 3); // (0 0), (10 0), (20 0)
    struct Case {
        const char* what;
        GeometryPtr geometry;
        double distance;
        std::vector<int> expected;
    };
    Case cases[] = {
        // Distance 0: the line itself meets the points it passes through;
        // a buffer of width 0 would be empty and meet nothing.
        {"line, distance 0", wkt("LINESTRING(0 0,10 0)"), 0.0, {1, 2}},
        {"polygon, distance 0", wkt(square(-1, -1, 2)), 0.0, {1}},
        {"line of 5e-11", wkt("LINESTRING(0 0,0.00000000005 0)"), 1.0, {}},
        {"line of 1e-9", wkt("LINESTRING(0 0,0.000000001 0)"), 1.0, {1}},
        {"ring of two vertices", twoVertexPolygon(), 1.0, {}},
        {"point", wkt("POINT(19.5 0)"), 1.0, {3}},
        {"point, distance 0", wkt("POINT(10 0)"), 0.0, {2}},
    };
    for (Case& c : cases) {
        ASSERT_NE(c.geometry, nullptr) << c.what;
        EXPECT_EQ(select(points, c.geometry.get(), c.distance), c.expected) << c.what;
    }
    EXPECT_TRUE(select(nullptr, cases[0].geometry.get(), 1.0).empty());
    EXPECT_TRUE(select(points, nullptr, 1.0).empty());
    // The normalised buffer selects like the plain one here.
    GeometryPtr line = wkt("LINESTRING(0 1,10 1)");
    StoreCoreVectorT<int> normalised
        = DataStoreExtract::bufferDataStore(points, line.get(), 1.5, SpatialOperations_Intersects, true);
    EXPECT_EQ(std::vector<int>(normalised.begin(), normalised.end()), (std::vector<int>{1, 2}));
}

TEST_F(BufferSelectTest, ListFormJoinsThePartsInListOrder)
{
    RecordingStore* points = pointRow("pts", 9); // FID i at (10 (i - 1), 0)
    GeometryPtr far = wkt("POINT(500 500)");
    GeometryPtr alsoFar = wkt("LINESTRING(500 0,600 0)");
    GeometryPtr fourAndSeven = wkt("MULTIPOINT((30 0),(60 0))");
    GeometryPtr sevenAndNine = wkt("MULTIPOINT((60 0),(80 0))");
    GeometryList list;
    list.push_back(far.get());
    list.push_back(nullptr);
    list.push_back(alsoFar.get());
    list.push_back(fourAndSeven.get());
    list.push_back(far.get());
    list.push_back(sevenAndNine.get());
    StoreCoreVectorT<int> ids
        = DataStoreExtract::bufferDataStore(points, list, 1.0, SpatialOperations_Intersects, false);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{4, 7, 9}));
    EXPECT_TRUE(DataStoreExtract::bufferDataStore(points, GeometryList(), 1.0, SpatialOperations_Intersects, false)
                    .empty());
}

TEST_F(BufferSelectTest, ListFormRanksEachFidByTheFirstGeometryThatSelectsItAcrossBatches)
{
    RecordingStore* points = pointRow("pts", 9); // FID i at (10 (i - 1), 0)
    GeometryPtr nine = wkt("POINT(80 0)");
    GeometryPtr fourAndNine = wkt("MULTIPOINT((30 0),(80 0))");
    GeometryPtr two = wkt("POINT(10 0)");
    GeometryPtr far = wkt("POINT(500 500)");
    // Distance 0 tests the geometries themselves. Some thousands of far
    // points put the later geometries into a later batch of buffers.
    for (std::size_t padding : {std::size_t(0), std::size_t(5000)}) {
        GeometryList list;
        list.push_back(nine.get());
        for (std::size_t i = 0; i < padding; ++i)
            list.push_back(far.get());
        list.push_back(fourAndNine.get());
        list.push_back(two.get());
        StoreCoreVectorT<int> ids
            = DataStoreExtract::bufferDataStore(points, list, 0.0, SpatialOperations_Intersects, false);
        EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{9, 4, 2})) << padding;
    }
}

TEST_F(BufferSelectTest, StoreFormTestsEachRelationExactlyAndMergesBatches)
{
    RecordingStore* points = pointRow("pts", 6); // FID i at (10 (i - 1), 0)
    struct Case {
        const char* what;
        std::vector<std::string> sources;
        SpatialOperations relation;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // (20 0) lies in the buffer's envelope but 1.13 from the source.
        {"envelope only", {"POINT(19.2 0.8)"}, SpatialOperations_Intersects, {}},
        // Disjoint also lists the features far outside the buffer.
        {"disjoint", {"POINT(0 0)"}, SpatialOperations_Disjoint, {2, 3, 4, 5, 6}},
        {"within", {"POINT(20 0.5)", "POINT(50 0.5)"}, SpatialOperations_Within, {3, 6}},
    };
    int n = 0;
    for (const Case& c : cases) {
        RecordingStore* sources = layer(("src" + std::to_string(n++)).c_str(), Geometries::GeometryType_Point,
                                        c.sources);
        StoreCoreVectorT<int> ids = DataStoreExtract::bufferDataStore(points, sources, 1.0, c.relation, false);
        EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), c.expected) << c.what;
    }
    // Sources past one batch of buffers: FID 5 met in the first and the
    // last batch is listed once, FID 2 met only in the last is kept.
    std::vector<std::string> many(5000, "MULTIPOINT((500 500))");
    many.front() = "MULTIPOINT((40 0))";
    many.back() = "MULTIPOINT((40 0),(10 0))";
    RecordingStore* sources = layer("many", Geometries::GeometryType_MultiPoint, many);
    StoreCoreVectorT<int> ids
        = DataStoreExtract::bufferDataStore(points, sources, 0.0, SpatialOperations_Intersects, false);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{2, 5}));
}

TEST_F(BufferSelectTest, StoreFormListsEachFidOnceAscendingAndRestoresAttributes)
{
    RecordingStore* points = pointRow("pts", 6);
    // Two sources meet FID 5, a line meets FIDs 2 to 5, one has no geometry.
    RecordingStore* sources = layerOf("src", Geometries::GeometryType_Point,
                                      {GeosBridge::GeometryAlgo::geometryFromWKT("POINT(41 0)"), nullptr,
                                       GeosBridge::GeometryAlgo::geometryFromWKT("POINT(39 0)"),
                                       GeosBridge::GeometryAlgo::geometryFromWKT("LINESTRING(10 0.5,40 0.5)")});
    StoreCoreVectorT<int> ids
        = DataStoreExtract::bufferDataStore(points, sources, 1.0, SpatialOperations_Intersects, false);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{2, 3, 4, 5}));
    // The buffer store's attributes are read again after the call.
    EXPECT_EQ(codes(sources), (std::vector<int>{1, 2, 3, 4}));
    // A field switched off before the call stays switched off.
    FeatureSchema* schema = sources->GetFeatureSchema();
    std::unique_ptr<FeatureSchema> before(schema->Clone());
    schema->SetAttributeIgnored(true);
    ids = DataStoreExtract::bufferDataStore(points, sources, 1.0, SpatialOperations_Intersects, false);
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(codes(sources), (std::vector<int>{-1, -1, -1, -1}));
    schema->RestoreFieldIgnoreFlagWithClone(before.get());
    EXPECT_TRUE(DataStoreExtract::bufferDataStore(points, static_cast<DataStore*>(nullptr), 1.0,
                                                  SpatialOperations_Intersects, false)
                    .empty());
}

} // namespace
} // namespace OverlayExtractTests
