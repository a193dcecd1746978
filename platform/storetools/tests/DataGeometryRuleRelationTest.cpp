/*
 * Tests spatial relations at three levels: between two geometries, between whole layers, and
 * between a layer and one query geometry. A relation is given as a named operation or as a
 * nine-character DE-9IM pattern, whose cells run interior, boundary, exterior of the first operand
 * against the same parts of the second. The layer tests insert their geometries into SQLite layers
 * and compare the returned ids with those the inserts gave. Operand order matters throughout,
 * because most of the relations tested are not symmetric.
 */
#include <StoreTools/DataGeometryRule.h>
#include <StoreTools/DataStoreFilter.h>

#include "StoreToolsTestSupport.h"

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <gtest/gtest.h>

namespace VelStoreToolsTests {
namespace {

using Vel::StoreTools::DataGeometryRule;
using Vel::StoreTools::DataStoreFilter;

// Shared second operand with corners at 0 and 10, so (5 5) lies inside it and (10 5) on its edge.
const char* const kRelateSquare = "POLYGON((0 0,10 0,10 10,0 10,0 0))";

// One row of the table: a is the first operand and b the second, and holds is the answer expected
// from both the plain and the prepared form.
struct GeometryRelationCase {
    const char* a;
    const char* b;
    SpatialOperations op;
    const char* pattern; // used instead of op when given
    bool holds;
};

class GeometryRelationTest : public ::testing::TestWithParam<GeometryRelationCase> {};

// Runs each row twice, once with a as a plain geometry and once with a prepared, so a difference
// between the two code paths shows up as a failure of one of them. The checks after the prepared
// geometry is created are EXPECTs, which carry on after a failure, so the destroy at the end is
// still reached.
TEST_P(GeometryRelationTest, PlainAndPreparedFormsAgreeOnTheFirstOperand)
{
    const GeometryRelationCase& c = GetParam();
    GeometryPtr a = wkt(c.a);
    GeometryPtr b = wkt(c.b);
    ASSERT_TRUE(a && b);
    Vel::GeosBridge::PreparedGeometry* prepared = Vel::GeosBridge::GeometryPreparedAlgo::create(a.get());
    ASSERT_NE(prepared, nullptr);
    if (c.pattern != nullptr) {
        EXPECT_EQ(DataGeometryRule::spatialRelation(a.get(), b.get(), c.pattern), c.holds) << c.a << " " << c.pattern;
        EXPECT_EQ(DataGeometryRule::spatialRelation(prepared, b.get(), c.pattern), c.holds);
    } else {
        EXPECT_EQ(DataGeometryRule::spatialRelation(a.get(), b.get(), c.op), c.holds) << c.a << " op " << c.op;
        EXPECT_EQ(DataGeometryRule::spatialRelation(prepared, b.get(), c.op), c.holds);
    }
    Vel::GeosBridge::GeometryPreparedAlgo::destroy(prepared);
}

// The edge point (10 5) separates the close relations: it is covered by the square and touches it,
// yet is not inside. The Equals row lists the same ring in the opposite direction, so vertex order
// must not count. In the rows with a pattern the operation is just a filler. The last three use a
// point inside the square, where the leading T would be met, so it is the wrong length or the
// stray letter that makes them false.
INSTANTIATE_TEST_SUITE_P(
    Relations, GeometryRelationTest,
    ::testing::Values(
        GeometryRelationCase{kRelateSquare, "POINT(5 5)", SpatialOperations_Contains, nullptr, true},
        GeometryRelationCase{"POINT(5 5)", kRelateSquare, SpatialOperations_Contains, nullptr, false},
        GeometryRelationCase{"POINT(5 5)", kRelateSquare, SpatialOperations_Inside, nullptr, true},
        GeometryRelationCase{"POINT(10 5)", kRelateSquare, SpatialOperations_Inside, nullptr, false},
        GeometryRelationCase{"POINT(10 5)", kRelateSquare, SpatialOperations_CoveredBy, nullptr, true},
        GeometryRelationCase{"POINT(10 5)", kRelateSquare, SpatialOperations_Touches, nullptr, true},
        GeometryRelationCase{"POLYGON((0 0,0 10,10 10,10 0,0 0))", kRelateSquare, SpatialOperations_Equals, nullptr,
                             true},
        GeometryRelationCase{"LINESTRING(20 0,30 0)", kRelateSquare, SpatialOperations_EnvelopeIntersects, nullptr,
                             false},
        // Line in the boundary: no point in the interior or outside.
        GeometryRelationCase{"LINESTRING(0 0,10 0)", kRelateSquare, SpatialOperations_Intersects, "F*FF*F***", true},
        GeometryRelationCase{"LINESTRING(0 0,10 10)", kRelateSquare, SpatialOperations_Intersects, "F*FF*F***",
                             false},
        GeometryRelationCase{"LINESTRING(0 0,10 0)", "LINESTRING(10 0,10 10)", SpatialOperations_Intersects,
                             "FF*F*****", true},
        GeometryRelationCase{"LINESTRING(0 0,10 0)", "LINESTRING(5 0,5 10)", SpatialOperations_Intersects,
                             "ff*f*****", false},
        // Texts that are no pattern never hold.
        GeometryRelationCase{"POINT(5 5)", kRelateSquare, SpatialOperations_Intersects, "T********X", false},
        GeometryRelationCase{"POINT(5 5)", kRelateSquare, SpatialOperations_Intersects, "T*******", false},
        GeometryRelationCase{"POINT(5 5)", kRelateSquare, SpatialOperations_Intersects, "T*****Q**", false}));

// Here a and b are the dimensions of two geometries that do not meet: 0 point, 1 line, 2 area. The
// four cells where interiors and boundaries meet are then F, and the rest follow from the
// dimensions. Two open lines give FF1FF0102, so that pattern holds for 1/1; for 1/2 the seventh
// cell would be 2 instead of 1, and it fails. An area and a point give FF2FF10F2.
TEST(DataGeometryRuleTest, DisjointGeometriesSatisfyOnlyPatternsWithoutContact)
{
    struct {
        const char* pattern;
        int a;
        int b;
        bool satisfied;
    } cases[] = {
        {"FF*F*****", 1, 1, true},  {"FF*F*****", 2, 0, true},  {"***0*****", 1, 0, false},
        {"FF****FF*", 2, 1, false}, {"FF1FF0102", 1, 1, true},  {"FF1FF0102", 1, 2, false},
        {"FF2FF10F2", 2, 0, true},  {"T********", 0, 0, false}, {"bad", 1, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataGeometryRule::disjointSatisfies(c.pattern, c.a, c.b), c.satisfied)
            << c.pattern << " " << c.a << "/" << c.b;
}

// Builds the layers for the tests below; layers made in one test share a database file and are
// told apart by name.
class RelationLayerTest : public StoreToolsTest {
protected:
    // A SQLite layer of the type with the geometries; their FIDs in order.
    DataStore* layerOf(const char* name, Geometries::GeometryType type, const std::vector<std::string>& wkts,
                       std::vector<int>& fids)
    {
        std::unique_ptr<FeatureSchema> layerSchema(schema(type));
        DataStore* store = StoreTools::DataStoreSetup::createConnectionAndDataStore(DatastoreType_Sqlite,
            (m_folder + "/rules.sqlite").c_str(), name, layerSchema.get(), "", SpatialReferenceType_Uknown, true, false);
        // An EXPECT with an explicit return, because the ASSERT macros need a function returning
        // void; callers assert on the pointer instead.
        EXPECT_NE(store, nullptr);
        if (store == nullptr)
            return nullptr;
        m_stores.push_back(store);
        for (const std::string& text : wkts) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str()), true);
            // The id comes from the insert, so the expectations hold whatever numbering the store
            // uses.
            fids.push_back(store->InsertFeature(&feature));
        }
        store->ResetReading();
        return store;
    }
};

// The returned ids are the features that break the rule, not those that meet it. The last argument
// selects the kind of rule: true forbids the relation, false requires it.
TEST_F(RelationLayerTest, ForbiddenEveryAndSomeRelationsOverLayers)
{
    std::vector<int> lineFids;
    std::vector<int> squareFids;
    // The first two lines share the stretch from 5 to 10, the third starts where the first ends,
    // and the fourth is far from everything, so it passes the one-layer rules below.
    DataStore* lines = layerOf("lines", Geometries::GeometryType_LineString,
                               {"LINESTRING(0 0,10 0)", "LINESTRING(5 0,15 0)", "LINESTRING(10 0,10 10)",
                                "LINESTRING(50 50,60 60)"},
                               lineFids);
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon, {kRelateSquare}, squareFids);
    ASSERT_TRUE(lines && squares);
    // Forbidden: the two overlapping lines (the one-layer form never tests
    // a feature against itself).
    EXPECT_EQ(ids(DataGeometryRule::spatialRelation(lines, SpatialOperations_Overlaps, true)),
              (std::vector<int>{lineFids[0], lineFids[1]}));
    // Required, satisfied by disjoint pairs: every candidate must satisfy it.
    EXPECT_EQ(ids(DataGeometryRule::spatialRelation(lines, SpatialOperations_Disjoint, false)),
              (std::vector<int>{lineFids[0], lineFids[1], lineFids[2]}));
    // An end of the third line lies inside the second: both fail.
    EXPECT_EQ(ids(DataGeometryRule::spatialRelation(lines, "FF*F*****", false)),
              (std::vector<int>{lineFids[0], lineFids[1], lineFids[2]}));
    // Required otherwise: some reference feature must satisfy it.
    EXPECT_EQ(ids(DataGeometryRule::spatialRelation(lines, squares, SpatialOperations_CoveredBy, false)),
              (std::vector<int>{lineFids[1], lineFids[3]}));
    // The pattern form of covered by: neither the interior nor the boundary of the line may reach
    // the square's interior or exterior. The first and third lines run along its edges and pass;
    // the second leaves it at x = 10.
    EXPECT_EQ(ids(DataGeometryRule::spatialRelation(lines, squares, "F*FF*F***", false)),
              (std::vector<int>{lineFids[1], lineFids[3]}));
    // One character short, so it is no pattern, and the result is empty rather than a list of
    // every line.
    EXPECT_TRUE(DataGeometryRule::spatialRelation(lines, squares, "F*FF*F**", false).empty());
    EXPECT_TRUE(DataGeometryRule::spatialRelation(nullptr, squares, SpatialOperations_Touches, false).empty());
}

// The last argument tells which operand the pattern is written for: false puts the stored feature
// first, true the query geometry.
TEST_F(RelationLayerTest, PatternQueryTurnsThePatternForTheFeatureFirst)
{
    std::vector<int> fids;
    // Against the 0 to 10 query square, the first feature lies within it, the second is far away
    // and the third encloses it.
    DataStore* squares = layerOf("squares", Geometries::GeometryType_Polygon,
                                 {"POLYGON((2 2,4 2,4 4,2 4,2 2))", "POLYGON((50 50,60 50,60 60,50 60,50 50))",
                                  "POLYGON((-5 -5,20 -5,20 20,-5 20,-5 -5))"},
                                 fids);
    ASSERT_NE(squares, nullptr);
    GeometryPtr square = wkt(kRelateSquare);
    const char* within = "T*F**F***"; // first operand within the second
    EXPECT_EQ(ids(DataStoreFilter::spatialFilterQuery(squares, square.get(), within, false)),
              (std::vector<int>{fids[0]}));
    // Same pattern with the operands exchanged: now the query square must lie within the feature,
    // which only the enclosing one allows.
    EXPECT_EQ(ids(DataStoreFilter::spatialFilterQuery(squares, square.get(), within, true)),
              (std::vector<int>{fids[2]}));
    // Features outside the envelope count as disjoint.
    EXPECT_EQ(ids(DataStoreFilter::spatialFilterQuery(squares, square.get(), "FF*FF****", true)),
              (std::vector<int>{fids[1]}));
    // A text that is not a pattern selects nothing.
    EXPECT_TRUE(DataStoreFilter::spatialFilterQuery(squares, square.get(), "1=1 --", true).empty());
}

} // namespace
} // namespace VelStoreToolsTests
