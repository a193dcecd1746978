// The store-level topology facade: net polygons, boundary islands and label
// polygons written to stores.

#include "StoreTopoTestSupport.h"

#include <OverlayOps/DataStoreImport.h>

#include <Geometries/Polygon.h>
#include <StoreCore/LastError.h>

namespace OverlayOpsTests {

namespace {

const Geometries::GeometryType kLine = Geometries::GeometryType_LineString;
const Geometries::GeometryType kPoint = Geometries::GeometryType_Point;
const Geometries::GeometryType kMultiPoint = Geometries::GeometryType_MultiPoint;
const Geometries::GeometryType kPolygon = Geometries::GeometryType_Polygon;

// A null or non-polygon geometry counts as area 0, so an output of the wrong kind shows up as a
// wrong area and not as a bad cast.
double areaOf(const Geometries::Geometry* geometry)
{
    return geometry != nullptr && geometry->getGeometryType() == kPolygon
               ? static_cast<const Geometries::Polygon*>(geometry)->getAera()
               : 0;
}

} // namespace

// Two squares side by side, [0,10]x[0,10] holding the island [4,6]x[4,6],
// and [10,20]x[0,10]; a separate square [50,60]x[0,10].
class StoreTopoPolygonsTest : public SpatialCheckTest {
protected:
    // Builds the topology that all the tests below query. It stops early if the base SetUp skipped
    // or failed, since a skip there does not end this function.
    void SetUp() override
    {
        SpatialCheckTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The second line is open: it has three sides of the right-hand square and borrows the
        // fourth, from (10 0) to (10 10), from the first ring. That face exists only if the build
        // combines lines of different features.
        DataStore* rings = layer("rings", kLine,
                                 {{"LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0)", "", ""},
                                  {"LINESTRING (10 0, 20 0, 20 10, 10 10)", "", ""},
                                  {"LINESTRING (4 4, 6 4, 6 6, 4 6, 4 4)", "", ""},
                                  {"LINESTRING (50 0, 60 0, 60 10, 50 10, 50 0)", "", ""}});
        ASSERT_NE(rings, nullptr);
        StoreCoreVectorT<DataStore*> stores;
        stores.push_back(rings);
        m_topology = newTopology();
        ASSERT_TRUE(DataStoreTopo::buildTopologyData(m_topology.get(), stores, StoreCoreVectorT<double>(5, 0.001),
                                                     StoreCoreVectorT<char>(9, 1), true));
        // The holed square, its island, the right-hand square and the separate one. The areas
        // expected below rest on this count.
        ASSERT_EQ(m_topology->getNetPolygonsSize(), 4u);
    }

    // Made anew for each test, as gtest creates a fresh fixture every time.
    TopologyPtr m_topology;
};

TEST_F(StoreTopoPolygonsTest, ExportPolygonsAndIslands)
{
    DataStore* first = layer("first", kPolygon, {});
    DataStore* islands = layer("islands", kPolygon, {});
    ASSERT_TRUE(first && islands);
    // The second output may be null; the export then fills the first one alone.
    ASSERT_TRUE(DataStoreTopo::topologyExportPolygon(m_topology.get(), first, nullptr));
    std::multiset<double> areas;
    for (const ReadBack& f : readAll(first))
        areas.insert(areaOf(f.geometry.get()));
    // The first list: every face, the one with the island holding its hole.
    EXPECT_EQ(areas.count(96.0), 1u);
    // The right-hand and the separate square. The holed one is not among them, since its area is
    // 100 - 4 = 96.
    EXPECT_EQ(areas.count(100.0), 2u);

    // One store given twice gets every boundary island twice.
    ASSERT_TRUE(DataStoreTopo::topologyExportIsland(m_topology.get(), islands, islands));
    std::multiset<double> islandAreas;
    for (const ReadBack& f : readAll(islands))
        islandAreas.insert(areaOf(f.geometry.get()));
    // The boundary runs round connected faces: the two adjoining squares give one outline of 200,
    // the separate square one of 100, and each comes twice. The inner island of area 4 does not
    // appear.
    EXPECT_EQ(islandAreas, std::multiset<double>({100, 100, 200, 200}));
}

TEST_F(StoreTopoPolygonsTest, ExportRefusesAStoreThatMayNotBeUpdated)
{
    DataStore* made = layer("readonly", kPolygon, {});
    ASSERT_NE(made, nullptr);
    const std::string path = m_folder + "/readonly.shp";
    // The file just made is opened a second time through the import, which gives a store that the
    // exports must refuse to write to.
    DataStore* readOnly = dynamic_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
    ASSERT_NE(readOnly, nullptr);
    m_stores.push_back(readOnly);
    // Cleared first, so the text searched below belongs to the refused export.
    StoreCore::LastError::clear();
    EXPECT_FALSE(DataStoreTopo::topologyExportPolygon(m_topology.get(), readOnly, nullptr));
    EXPECT_NE(StoreCore::LastError::text().find("updated"), std::string::npos) << StoreCore::LastError::text();
    EXPECT_FALSE(DataStoreTopo::topologyExportIsland(m_topology.get(), readOnly, nullptr));
    EXPECT_FALSE(DataStoreTopo::topologyExportPolygon(m_topology.get(), nullptr, nullptr));
    EXPECT_FALSE(DataStoreTopo::topologyExportIsland(m_topology.get(), nullptr, nullptr));
    EXPECT_EQ(readOnly->GetFeatureCount(true), 0);
}

TEST_F(StoreTopoPolygonsTest, LabelPointsTakeTheirPolygon)
{
    // The first point lies in the holed square but outside its island, the second in the
    // right-hand square, and the third in no face, so it must give no output.
    DataStore* points = layer("points", kPoint,
                              {{"POINT (2 2)", "holed", "h"},
                               {"POINT (15 5)", "right", "r"},
                               {"POINT (100 100)", "nowhere", "n"}});
    // A multipoint is placed by its envelope's minimum corner (2 8), in the
    // holed square, though neither of its points lies there.
    DataStore* multi = layer("multi", kMultiPoint, {{"MULTIPOINT ((18 8), (2 40))", "multi", "m"}});
    ASSERT_TRUE(points && multi);

    struct Case {
        bool withIslands;
        DataStore* source;
        std::map<std::string, double> areas;
    };
    // The flag decides whether the hole is cut out: the holed square comes back as 96 with islands
    // and as a full 100 without. The right-hand square has no hole and gives 100 either way.
    const std::vector<Case> cases = {
        {true, points, {{"holed", 96.0}, {"right", 100.0}}},
        {false, points, {{"holed", 100.0}, {"right", 100.0}}},
        {true, multi, {{"multi", 96.0}}},
    };
    // Numbers the output layers, so each case writes to one of its own.
    int index = 0;
    for (const Case& c : cases) {
        DataStore* out = layer(("out" + std::to_string(index++)).c_str(), kPolygon, {});
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(DataStoreTopo::topologyLinkPolygons(m_topology.get(), c.source, out, c.withIslands));
        std::map<std::string, double> got;
        for (const ReadBack& f : readAll(out))
            got[f.name] = areaOf(f.geometry.get());
        // Comparing whole maps also covers the point outside: a "nowhere" entry would make them
        // differ.
        EXPECT_EQ(got, c.areas) << c.withIslands;
    }
    DataStore* out = layer("wrongkind", kPolygon, {});
    // A polygon store can't serve as the source of label points.
    EXPECT_FALSE(DataStoreTopo::topologyLinkPolygons(m_topology.get(), out, out, true));
    // A topology that was never built has no faces to link to, and the call fails instead of
    // writing nothing and reporting success.
    TopologyPtr empty = newTopology();
    EXPECT_FALSE(DataStoreTopo::topologyLinkPolygons(empty.get(), points, out, true));
    EXPECT_EQ(out->GetFeatureCount(true), 0);
}

TEST_F(StoreTopoPolygonsTest, PolygonsAreWrittenOncePerPartThatFindsAFace)
{
    // The parts of the first feature lie in the holed square, in the separate square and out at
    // (200 200), where there is no face. Two of the three find a polygon, so its name is expected
    // twice.
    DataStore* polygons = layer("polys", Geometries::GeometryType_MultiPolygon,
                                {{"MULTIPOLYGON (((1 1, 3 1, 3 3, 1 3, 1 1)), ((51 1, 59 1, 59 9, 51 9, 51 1)), "
                                  "((200 200, 201 200, 201 201, 200 201, 200 200)))",
                                  "three parts", "p"},
                                 {"MULTIPOLYGON (((12 2, 18 2, 18 8, 12 8, 12 2)))", "one part", "q"}});
    DataStore* out = layer("out", kPolygon, {});
    ASSERT_TRUE(polygons && out);
    ASSERT_TRUE(DataStoreTopo::topologyLinkPolygons2(m_topology.get(), polygons, out, false));
    // Counted by name, which shows that each written polygon carries the attributes of the feature
    // whose part found it.
    std::map<std::string, int> counts;
    for (const ReadBack& f : readAll(out))
        counts[f.name] += 1;
    EXPECT_EQ(counts, (std::map<std::string, int>{{"three parts", 2}, {"one part", 1}}));
}

} // namespace OverlayOpsTests
