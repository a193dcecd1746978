/*
 * Triangulates small polygons and checks what reaches the output layer, by count, area, length and
 * text. One group of tests builds a topology in memory and exports it, choosing triangles, points
 * or edges by geometry type and flag. The other hands whole polygon layers to
 * buildDelaunayTiangles, which reads, triangulates and exports in one call, steered by a list of
 * settings and a list of switches. Both groups also make the output refuse writes and expect false
 * with no new features left behind.
 */
#include "DelaunayTopoTestSupport.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <StoreCore/Connection.h>

#include <cmath>

namespace DelaunayTopoTests {

using Vel::Algorithm::Delaunay;
using Vel::Algorithm::DelaunayTopology;

namespace {

// The constrained triangulation of one polygon, every triangle flagged flag.
std::unique_ptr<DelaunayTopology> exportTopologyOf(const std::string& text, bool flag)
{
    // The flag goes in with the build, so the triangles start out alike; a test that needs a
    // mixture changes them afterwards through setFlag.
    std::unique_ptr<DelaunayTopology> topology(new DelaunayTopology());
    GeometryPtr polygon = wkt(text);
    topology->addGeometry(polygon.get(), 0, true, false);
    topology->buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, flag);
    return topology;
}

// Four corners give two triangles and one diagonal, with a total area of 100, which keeps the
// expected counts easy to work out by hand.
const char* const kExportSquare = "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))";
// An L: four triangles or more, six boundary edges.
const char* const kExportEll = "POLYGON ((0 0, 20 0, 20 5, 5 5, 5 20, 0 20, 0 0))";

StoreCoreVectorT<DataStore*> exportInputs(std::initializer_list<DataStore*> stores) { return storeList(stores); }

// The length of this list matters to the build: the tests pass three values where it should
// succeed, and expect false for two values or none.
StoreCoreVectorT<double> exportSettings(std::initializer_list<double> values)
{
    StoreCoreVectorT<double> list;
    for (double v : values)
        list.push_back(v);
    return list;
}

// Switches are chars read by position, and three are needed. The third decides between
// triangulating feature by feature (1) and all features jointly (0).
StoreCoreVectorT<char> exportSwitches(std::initializer_list<char> values)
{
    StoreCoreVectorT<char> list;
    for (char v : values)
        list.push_back(v);
    return list;
}

} // namespace

class DataDelaunayTopoExportTest : public DelaunayTopoLayerTest {};

TEST_F(DataDelaunayTopoExportTest, WritesTheFlaggedTrianglesTheirVerticesOnceOrTheChosenEdges)
{
    // Two triangles sharing the diagonal: four points, not six; the four
    // sides are the constrained edges and the diagonal the other one.
    std::unique_ptr<DelaunayTopology> square = exportTopologyOf(kExportSquare, true);
    // The feature counts below hold only for exactly two triangles, so the test stops here if the
    // square was divided otherwise.
    ASSERT_EQ(square->getTriTopoPolygonSize(), 2u);
    struct Case {
        Geometries::GeometryType type;
        bool flag;
        size_t features;
        std::multiset<std::string> expected; // empty: not compared
    };
    // The flag means different things by type. For polygons it selects triangles whose own flag
    // matches, so false finds none here; for lines it selects the four constrained edges or the
    // one diagonal. A type the export does not write, such as MultiPolygon, still answers true and
    // leaves the layer empty.
    const std::vector<Case> cases = {
        {Geometries::GeometryType_Polygon, true, 2, {}},
        {Geometries::GeometryType_Polygon, false, 0, {}},
        {Geometries::GeometryType_Point, true, 4,
         {"POINT (0 0)", "POINT (10 0)", "POINT (10 10)", "POINT (0 10)"}},
        {Geometries::GeometryType_LineString, true, 4, {}},
        {Geometries::GeometryType_LineString, false, 1, {}},
        {Geometries::GeometryType_MultiPolygon, true, 0, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // The MultiPolygon case gets an ordinary polygon layer, so that only the requested type
        // differs from the first case.
        const Geometries::GeometryType layerType =
            c.type == Geometries::GeometryType_MultiPolygon ? Geometries::GeometryType_Polygon : c.type;
        DataStore* out = layer(("export" + std::to_string(n++)).c_str(), layerType, {});
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(DataDelaunayTopo::exportDelaunayTiangles(out, square.get(), c.type, c.flag, true));
        EXPECT_EQ(readBack(out).size(), c.features);
        if (!c.expected.empty()) {
            // Expected texts go through canonical first, so that a difference in number format or
            // spelling does not count as a difference in geometry.
            std::multiset<std::string> expected;
            for (const std::string& e : c.expected)
                expected.insert(canonical(e));
            EXPECT_EQ(wktSet(out), expected);
        }
    }
    // Polygons close through their first corner and tile the square.
    DataStore* polygons = layer("exportArea", Geometries::GeometryType_Polygon, {});
    ASSERT_TRUE(DataDelaunayTopo::exportDelaunayTiangles(polygons, square.get(), Geometries::GeometryType_Polygon,
                                                         true, true));
    // With exactly two triangles written, a sum of 10 * 10 = 100 shows that neither was lost or
    // distorted.
    EXPECT_NEAR(areaSum(polygons), 100.0, 1e-9);
}

TEST_F(DataDelaunayTopoExportTest, ConstrainedEdgesAreWrittenWhateverTheTriangleFlags)
{
    // Triangles are flagged at first so that clearing some leaves a mixture. If the edge export
    // looked at triangle flags, sides belonging to the cleared triangles would go missing.
    std::unique_ptr<DelaunayTopology> ell = exportTopologyOf(kExportEll, true);
    // Unflag every other triangle: the edge export must not care.
    for (size_t i = 0; i < ell->getTriTopoPolygonSize(); i += 2)
        ell->getTriTopoPolygon(i)->setFlag(false);
    DataStore* edges = lineOutput("ellEdges");
    ASSERT_TRUE(DataDelaunayTopo::exportDelaunayTiangles(edges, ell.get(), Geometries::GeometryType_LineString,
                                                         true, true));
    // Exactly the outline: its six sides, 80 units long, all on the ring.
    GeometryPtr outline = wkt(kExportEll);
    GeometryPtr ring(GeosBridge::GeometryAlgo::boundary(outline.get()));
    const std::vector<GeometryPtr> written = geometriesOf(edges);
    EXPECT_EQ(written.size(), 6u);
    for (const GeometryPtr& edge : written)
        EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(ring.get(), edge.get())) << toWkt(edge.get());
    // Round the outline the sides measure 20 + 5 + 15 + 15 + 5 + 20 = 80. Together with the count
    // of six this rules out doubled or split sides and any inner edge.
    EXPECT_NEAR(lengthSum(edges), 80.0, 1e-9);
}

TEST_F(DataDelaunayTopoExportTest, WithoutIndexHandlingTheIndexSwitchAndReadingPositionStay)
{
    std::unique_ptr<DelaunayTopology> square = exportTopologyOf(kExportSquare, true);
    // Two named features are needed: one is read before the export, and the other shows afterwards
    // where reading goes on.
    DataStore* out = layer("positioned", Geometries::GeometryType_Polygon,
                           {{1, "first", kExportSquare}, {2, "second", kExportSquare}});
    ASSERT_NE(out, nullptr);
    // Switched off beforehand, because the export with index handling ends with it on; finding it
    // still off proves that it was left alone.
    out->SetUpdateSpatialIndex(false);
    out->ResetReading();
    Feature* first = out->GetNextFeature();
    ASSERT_NE(first, nullptr);
    Feature::DestroyFeature(first);
    // The last argument turns index handling off. Two triangles are inserted between the two
    // reads, which is what might disturb the reading position.
    ASSERT_TRUE(DataDelaunayTopo::exportDelaunayTiangles(out, square.get(), Geometries::GeometryType_Polygon, true,
                                                         false));
    EXPECT_FALSE(out->GetUpdateSpatialIndex());
    Feature* next = out->GetNextFeature();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Attributemap().at(out->GetFeatureSchema()->GetFieldIndex("NAME")).toString(),
              std::string("second"));
    Feature::DestroyFeature(next);

    // With index handling the upkeep ends switched on.
    ASSERT_TRUE(DataDelaunayTopo::exportDelaunayTiangles(out, square.get(), Geometries::GeometryType_Polygon, true,
                                                         true));
    EXPECT_TRUE(out->GetUpdateSpatialIndex());
    // Two features from the start plus two triangles from each of the two exports make six.
    EXPECT_EQ(readBack(out).size(), 6u);
}

TEST_F(DataDelaunayTopoExportTest, RefusedOutputsAnswerFalseAndKeepNothing)
{
    std::unique_ptr<DelaunayTopology> ell = exportTopologyOf(kExportEll, true);
    DataStore* readOnly = layer("readOnly", Geometries::GeometryType_Polygon, {});
    ASSERT_NE(readOnly, nullptr);
    // Update access belongs to the connection, not the layer, so it has to be taken away and given
    // back there.
    readOnly->GetConnection()->SetAccessUpdate(false);
    StoreCore::LastError::clear();
    EXPECT_FALSE(DataDelaunayTopo::exportDelaunayTiangles(readOnly, ell.get(), Geometries::GeometryType_Polygon,
                                                          true, true));
    EXPECT_NE(StoreCore::LastError::text().find("not open for update"), std::string::npos);
    // Access is restored before the null cases, so that the call with a null topology is refused
    // for that reason and not for a read-only output.
    readOnly->GetConnection()->SetAccessUpdate(true);
    EXPECT_TRUE(readBack(readOnly).empty());
    EXPECT_FALSE(DataDelaunayTopo::exportDelaunayTiangles(nullptr, ell.get(), Geometries::GeometryType_Polygon,
                                                          true, true));
    EXPECT_FALSE(DataDelaunayTopo::exportDelaunayTiangles(readOnly, nullptr, Geometries::GeometryType_Polygon,
                                                          true, true));

    // A write refused after two features: false, and the two are taken back.
    DataStore* filling = layer("filling", Geometries::GeometryType_Polygon, {});
    // The L gives at least four triangles, so a refusal after two is sure to interrupt the export.
    ASSERT_TRUE(refuseInsertsAfter("filling", 2));
    StoreCore::LastError::clear();
    EXPECT_FALSE(DataDelaunayTopo::exportDelaunayTiangles(filling, ell.get(), Geometries::GeometryType_Polygon,
                                                          true, true));
    EXPECT_TRUE(StoreCore::LastError::has());
    EXPECT_TRUE(readBack(filling).empty());
}

// Adds an input layer whose overlap makes feature-by-feature and joint triangulation differ in
// total area. Its third feature has no geometry, so successful builds must also pass over such a
// row.
class DataDelaunayTopoBuildTest : public DelaunayTopoLayerTest {
protected:
    // Two overlapping squares of 100 each (union 175) and a feature
    // without a geometry between them.
    DataStore* overlapping(const char* name)
    {
        // The squares share the 5 by 5 patch from (5 5) to (10 10), hence 100 + 100 - 25 = 175 for
        // the union.
        DataStore* store = layer(name, Geometries::GeometryType_Polygon,
                                 {{1, "a", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
                                  {2, "b", "POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))"}});
        Feature empty(-1, "", store->GetFeatureSchema());
        empty.AddAttribute(1, Variant(3));
        EXPECT_GE(store->InsertFeature(&empty), 0);
        // Rewound so that a test starts at the first feature; the test of refused calls relies on
        // this to tell whether the input was read.
        store->ResetReading();
        return store;
    }
};

TEST_F(DataDelaunayTopoBuildTest, PerFeatureTrianglesOverlapJointOnesTileTheUnionInsideTheInputs)
{
    struct Case {
        char single;
        double area;
    };
    // Feature by feature the shared patch is covered twice, giving 200; jointly it is covered
    // once, giving 175.
    const std::vector<Case> cases = {{1, 200.0}, {0, 175.0}};
    GeometryPtr a = wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))");
    GeometryPtr b = wkt("POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))");
    GeometryPtr both(GeosBridge::GeometryAlgo::Union(a.get(), b.get()));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.single));
        DataStore* in = overlapping(("over" + std::to_string(n)).c_str());
        DataStore* out = layer(("tri" + std::to_string(n++)).c_str(), Geometries::GeometryType_Polygon, {});
        StoreCoreVectorT<DataStore*> inputs = exportInputs({in});
        ASSERT_TRUE(DataDelaunayTopo::buildDelaunayTiangles(inputs, out, exportSettings({0, 0, -1}),
                                                            exportSwitches({0, 1, c.single}),
                                                            Geometries::GeometryType_Polygon));
        // Area and coverage work together: the sum catches gaps and unwanted overlaps, and the
        // covers check below catches triangles that bridge the notches outside both squares.
        EXPECT_NEAR(areaSum(out), c.area, 1e-9);
        for (const GeometryPtr& triangle : geometriesOf(out))
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(both.get(), triangle.get())) << toWkt(triangle.get());
        // The triangles carry the output's defaults, not a source's values.
        for (const Written& w : readBack(out))
            EXPECT_EQ(w.code, 0);
    }
}

TEST_F(DataDelaunayTopoBuildTest, ShortSettingsOrSwitchesAndRefusedOutputsAnswerFalseWithNothingWritten)
{
    struct Case {
        StoreCoreVectorT<double> settings;
        StoreCoreVectorT<char> switches;
        bool readOnly;
    };
    // The first three cases are one list too short with a writable output. The last has complete
    // lists, so only the read-only output can be the cause of its refusal.
    const std::vector<Case> cases = {
        {exportSettings({0, 0}), exportSwitches({0, 1, 1}), false},
        {exportSettings({0, 0, -1}), exportSwitches({0, 1}), false},
        {exportSettings({}), exportSwitches({0, 1, 1}), false},
        {exportSettings({0, 0, -1}), exportSwitches({0, 1, 1}), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        DataStore* in = overlapping(("short" + std::to_string(n)).c_str());
        DataStore* out = layer(("shortOut" + std::to_string(n++)).c_str(), Geometries::GeometryType_Polygon, {});
        if (c.readOnly)
            out->GetConnection()->SetAccessUpdate(false);
        StoreCoreVectorT<DataStore*> inputs = exportInputs({in});
        StoreCore::LastError::clear();
        EXPECT_FALSE(DataDelaunayTopo::buildDelaunayTiangles(inputs, out, c.settings, c.switches,
                                                             Geometries::GeometryType_Polygon));
        EXPECT_TRUE(StoreCore::LastError::has());
        // Done for each case, although only the last one took the access away.
        out->GetConnection()->SetAccessUpdate(true);
        EXPECT_TRUE(readBack(out).empty());
        // Nothing was read: the input still starts at its first feature.
        Feature* first = in->GetNextFeature();
        ASSERT_NE(first, nullptr);
        // Code 1 belongs to the first feature inserted; a build that had begun reading would have
        // moved past it.
        EXPECT_EQ(first->Attributemap().at(in->GetFeatureSchema()->GetFieldIndex("CODE")).toInt32(), 1);
        Feature::DestroyFeature(first);
    }
}

TEST_F(DataDelaunayTopoBuildTest, AnExportFailingMidWayLeavesNoTriangle)
{
    DataStore* in = overlapping("midway");
    DataStore* out = layer("midwayOut", Geometries::GeometryType_Polygon, {});
    // Two squares triangulated separately need at least two triangles each, so at least four
    // inserts are due and the one after the third is refused.
    ASSERT_TRUE(refuseInsertsAfter("midwayOut", 3));
    StoreCoreVectorT<DataStore*> inputs = exportInputs({in});
    EXPECT_FALSE(DataDelaunayTopo::buildDelaunayTiangles(inputs, out, exportSettings({0, 0, -1}),
                                                         exportSwitches({0, 1, 1}),
                                                         Geometries::GeometryType_Polygon));
    EXPECT_TRUE(readBack(out).empty());
}

} // namespace DelaunayTopoTests
