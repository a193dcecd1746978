/*
 * Pins down how DataGeometryRule picks geometries of one kind out of mixed input and how it merges
 * polygons. A parameterized test feeds WKT cases through getPureGeometry and hasPureGeometry and
 * demands that the two agree. The other tests cover null and empty input and the dissolve of
 * overlapping squares. Ownership runs through all of it: extracted members are copies the caller
 * destroys, while merge inputs stay with their owners.
 */
#include <StoreTools/DataGeometryRule.h>

#include "StoreToolsTestSupport.h"

#include <Geometries/GeometryFactory.h>

#include <gtest/gtest.h>

namespace VelStoreToolsTests {
namespace {

using Geometries::GeometryType;
using Vel::StoreTools::DataGeometryRule;

struct PureCase {
    const char* wkt;
    GeometryType kind;
    // Zero also means hasPureGeometry must answer false. memberType is then not compared, because
    // the loop over the appended members does not run.
    int members;
    GeometryType memberType;
};

class PureGeometryTest : public ::testing::TestWithParam<PureCase> {};

TEST_P(PureGeometryTest, AppendsCopiesOfTheMembersOfTheKind)
{
    const PureCase& c = GetParam();
    GeometryPtr geometry = wkt(c.wkt);
    ASSERT_NE(geometry, nullptr);
    Geometries::GeoVectorT<Geometries::Geometry*> out;
    // The marker sits in the list before the call, so a call that cleared or overwrote its output
    // would be noticed. It also shifts the members to index 1 and up, hence the + 1 in the size
    // check.
    Geometries::Geometry* marker = Geometries::GeometryFactory::createPoint(9, 9);
    out.push_back(marker);
    EXPECT_EQ(DataGeometryRule::getPureGeometry(geometry.get(), c.kind, out), c.members);
    EXPECT_EQ(DataGeometryRule::hasPureGeometry(geometry.get(), c.kind), c.members > 0);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(c.members) + 1);
    EXPECT_EQ(out[0], marker); // appended, never cleared
    for (std::size_t i = 1; i < out.size(); ++i) {
        EXPECT_EQ(out[i]->getGeometryType(), c.memberType);
        EXPECT_NE(out[i], geometry.get());
    }
    for (Geometries::Geometry* g : out)
        Geometries::GeometryFactory::destoryGeometry(g);
}

// Multi-geometries count by their parts: one polygon plus a multipolygon of two gives 3. Asking
// for MultiLineString takes single lines too and hands out LineString members, 1 + 2 = 3.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PureGeometryTest,
    ::testing::Values(
        PureCase{"GEOMETRYCOLLECTION(POLYGON((0 0,1 0,1 1,0 0)),LINESTRING(0 0,5 5),"
                 "MULTIPOLYGON(((2 2,3 2,3 3,2 2)),((4 4,5 4,5 5,4 4))))",
                 Geometries::GeometryType_Polygon, 3, Geometries::GeometryType_Polygon},
        PureCase{"GEOMETRYCOLLECTION(POLYGON((0 0,1 0,1 1,0 0)),LINESTRING(0 0,5 5),"
                 "MULTILINESTRING((1 1,2 2),(3 3,4 4)))",
                 Geometries::GeometryType_MultiLineString, 3, Geometries::GeometryType_LineString},
        PureCase{"MULTIPOINT(1 1,2 2)", Geometries::GeometryType_Point, 2, Geometries::GeometryType_Point},
        PureCase{"LINESTRING(0 0,5 5)", Geometries::GeometryType_Polygon, 0, Geometries::GeometryType_Polygon},
        PureCase{"POLYGON((0 0,1 0,1 1,0 0))", Geometries::GeometryType_GeometryCollection, 0,
                 Geometries::GeometryType_Polygon}));

TEST(DataGeometryRuleTest, NullGeometryHoldsNothing)
{
    Geometries::GeoVectorT<Geometries::Geometry*> out;
    EXPECT_EQ(DataGeometryRule::getPureGeometry(nullptr, Geometries::GeometryType_Polygon, out), 0);
    EXPECT_FALSE(DataGeometryRule::hasPureGeometry(nullptr, Geometries::GeometryType_Polygon));
    EXPECT_TRUE(out.empty());
}

TEST(DataGeometryRuleTest, MergePolygonsDissolvesIntoOneGeometry)
{
    GeometryPtr a = wkt("POLYGON((0 0,10 0,10 10,0 10,0 0))");
    GeometryPtr b = wkt("POLYGON((5 5,15 5,15 15,5 15,5 5))");
    Geometries::GeoVectorT<Geometries::Geometry*> list;
    list.push_back(a.get());
    // The null entry must be skipped without spoiling the merge of its neighbours.
    list.push_back(nullptr);
    list.push_back(b.get());
    GeometryPtr merged(DataGeometryRule::mergePolygons(list));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->getGeometryType(), Geometries::GeometryType_Polygon);
    // The squares of 100 each share a 5 by 5 corner, so the union is 100 + 100 - 25 = 175. A mere
    // collection of both would measure 200.
    EXPECT_NEAR(GeosBridge::GeometryAlgo::getArea(merged.get()), 175.0, 1e-9);
    // The members stay the caller's and unchanged.
    EXPECT_NEAR(GeosBridge::GeometryAlgo::getArea(a.get()), 100.0, 1e-9);

    Geometries::GeoVectorT<Geometries::Geometry*> empty;
    EXPECT_EQ(DataGeometryRule::mergePolygons(empty), nullptr);
}

} // namespace
} // namespace VelStoreToolsTests
