// Searches over numbered stores: the operand order of the relation, pairs
// by store and FID, and the overlap groups under a pattern or an operation.

#include "StoreToolsTestSupport.h"

#include <StoreTools/DataGeometrySearch.h>

namespace VelStoreToolsTests {

using StoreTools::DataGeometrySearch;

namespace {

// FEA_UID, GEOMETRY (polygons).
FeatureSchema* geometrySearchSchema()
{
    FeatureSchema* result = FeatureSchema::CreateFeatureSchema("");
    result->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    result->SetFIDColumn("FEA_UID");
    result->AddField(1, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    result->SetGeometryColumn("GEOMETRY");
    result->SetGeomType(Geometries::GeometryType_Polygon);
    return result;
}

// Adds one layer to search.sqlite in the folder and fills it with the shapes. Calls with the same
// folder share that database file, so the layer names must differ. Features get their FIDs in the
// order of shapes, from 1, which the expected pairs rely on.
DataStore* geometrySearchLayer(std::vector<DataStore*>& stores, const std::string& folder, const char* layer,
    const std::vector<const char*>& shapes)
{
    std::unique_ptr<FeatureSchema> layerSchema(geometrySearchSchema());
    DataStore* store = StoreTools::DataStoreSetup::createConnectionAndDataStore(DatastoreType_Sqlite,
        (folder + "/search.sqlite").c_str(), layer, layerSchema.get(), "", SpatialReferenceType_Uknown, true, false);
    // EXPECT and not ASSERT, because a fatal assertion returns void and cannot stand in a function
    // with a result. The null return passes the failure on to the caller's own check.
    EXPECT_NE(store, nullptr);
    if (store == nullptr)
        return nullptr;
    // Recorded before the inserts, so the caller's list holds the store even when a shape fails to
    // go in.
    stores.push_back(store);
    for (const char* shape : shapes) {
        Feature feature(-1, "", store->GetFeatureSchema());
        // release() ends the smart pointer's ownership, so from here the feature has to answer for
        // the geometry.
        feature.SetGeometry(wkt(shape).release(), true);
        EXPECT_GE(store->InsertFeature(&feature), 0);
    }
    store->ResetReading();
    return store;
}

} // namespace

TEST_F(StoreToolsTest, GeometrySearchTakesTheGeometryAsFirstOperand)
{
    DataStore* a = geometrySearchLayer(m_stores, m_folder, "a",
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((2 2, 4 2, 4 4, 2 4, 2 2))"});
    DataStore* b = geometrySearchLayer(m_stores, m_folder, "b", {"POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))"});
    ASSERT_TRUE(a != nullptr && b != nullptr);
    DataGeometrySearch* search = DataGeometrySearch::create();
    ASSERT_NE(search, nullptr);
    search->addDataStore(a);
    // Store numbers follow the order of the calls, nulls included: a is 0, the null is 1 and b is
    // 2. That is why the last pair below reads 2, 1.
    search->addDataStore(nullptr); // keeps its number
    search->addDataStore(b);
    GeometryPtr point = wkt("POINT (3 3)");
    DataGeometrySearch::PairList hits;
    // The point within the features: both holders of layer a.
    EXPECT_TRUE(search->search(point.get(), SpatialOperations_Within, hits, true));
    // Pairs are flattened to store number, FID. Point (3, 3) lies in the large square (FID 1) and
    // in the nested one (FID 2), both of store 0.
    EXPECT_EQ(ids(hits), (std::vector<int>{0, 1, 0, 2}));
    // The features within the point: none.
    hits.clear();
    // The last argument swaps the operands. With false the polygons would have to lie within a
    // point, which no polygon can.
    EXPECT_FALSE(search->search(point.get(), SpatialOperations_Within, hits, false));
    GeometryPtr wide = wkt("POLYGON ((-1 -1, 31 -1, 31 11, -1 11, -1 -1))");
    EXPECT_TRUE(search->search(wide.get(), SpatialOperations_Contains, hits, true));
    EXPECT_EQ(ids(hits), (std::vector<int>{0, 1, 0, 2, 2, 1}));
    DataGeometrySearch::destroy(search);
    // destroy takes the pointer by reference and sets it to null.
    EXPECT_EQ(search, nullptr);
}

TEST_F(StoreToolsTest, GeometrySearchGroupsOverlappingFeatures)
{
    DataStore* a = geometrySearchLayer(m_stores, m_folder, "ga",
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((50 0, 60 0, 60 10, 50 10, 50 0))",
            "POLYGON ((2 2, 4 2, 4 4, 2 4, 2 2))"});
    DataStore* b = geometrySearchLayer(m_stores, m_folder, "gb",
        {"POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", "POLYGON ((55 5, 65 5, 65 15, 55 15, 55 5))"});
    ASSERT_TRUE(a != nullptr && b != nullptr);
    struct Case {
        const char* name;
        SpatialOperations op;
        const char* pattern;
        // One inner list per group, flattened to store number, FID pairs. Features that overlap
        // nothing appear as groups of one.
        std::vector<std::vector<int> > groups;
    };
    // A nine-character pattern wins over the operation: the first two cases pass Disjoint and
    // still group by meeting interiors. In the second pattern each interior must also cross the
    // other's boundary, which fails for a nested square. Groups are transitive: under Intersects,
    // square 1, 1 touches 0, 1 but not the nested 0, 3, and all three still end up together.
    const std::vector<Case> cases = {
        // Interiors meeting: the nested square joins its holder, touching squares stay apart.
        {"interiors meet", SpatialOperations_Disjoint, "T********",
            {{0, 1, 0, 3}, {0, 2, 1, 2}, {1, 1}}},
        // The crossing-boundaries pattern misses the nested square.
        {"boundaries cross", SpatialOperations_Disjoint, "21*1T****", {{0, 1}, {0, 2, 1, 2}, {0, 3}, {1, 1}}},
        // Without a nine-character pattern the operation decides: touching joins.
        {"intersects", SpatialOperations_Intersects, "", {{0, 1, 0, 3, 1, 1}, {0, 2, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataGeometrySearch search;
        search.addDataStore(a);
        search.addDataStore(b);
        search.setOverlayMode(c.op, c.pattern);
        DataGeometrySearch::GroupList groups;
        EXPECT_TRUE(search.searchOverlayGroup(groups));
        std::vector<std::vector<int> > got;
        for (const auto& group : groups)
            got.push_back(ids(group));
        EXPECT_EQ(got, c.groups);
    }
    DataGeometrySearch lone;
    lone.addDataStore(b);
    lone.setOverlayMode(SpatialOperations_Disjoint, "T********");
    DataGeometrySearch::GroupList groups;
    // The two squares of b lie apart, so no features are joined and the answer is false. The
    // groups are filled all the same, one for each feature.
    EXPECT_FALSE(lone.searchOverlayGroup(groups));
    EXPECT_EQ(groups.size(), 2u);
}

} // namespace VelStoreToolsTests
