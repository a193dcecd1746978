// Faces of the common topology of polygon layers sorted by how many source
// polygons cover them, and the kinds written to result layers.

#include "../geometry/GeometryOutputTestSupport.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/DataTopologyFilter.h>
#include <OverlayOps/topology/DataTopologyMerge.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace GeometryOutputTests {
namespace {

using OverlayOps::DataTopologyFilter;
using OverlayOps::DataTopologyMerge;
using Identity = DataTopologyFilter::Identity;

// Builds small polygon layers from WKT, runs them through DataTopologyFilter (and
// DataTopologyMerge for boundary islands), and checks both the sorted faces and the rows or files
// the exports write. The usual path is filterOver(), which adds the layers, builds the topology
// and calculates the faces; the kind lists and the exports are read only after that. Exported
// layers are read back and compared by code, name and area, so the checks do not depend on the
// order of rows. Source and result layers take their names from one counter in the fixture.
struct FilterDeleter {
    void operator()(DataTopologyFilter* filter) const { DataTopologyFilter::destroy(filter); }
};
using FilterPtr = std::unique_ptr<DataTopologyFilter, FilterDeleter>;

// A missing geometry counts as area 0.0, so it shows up as a failed area comparison and not as a
// crash.
double areaOf(const Geometries::Geometry* geometry)
{
    return geometry != nullptr ? Algorithm::GeometryAlgorithm::cacGeometryArea(geometry) : 0.0;
}

// Sizes of the five kind lists: valid, intersect, contain, gap, hole.
std::vector<size_t> kindSizes(DataTopologyFilter& filter)
{
    // Tests compare this vector position by position with literals, so its order and that of
    // Case::sizes have to change together. For example {2, 1, 0, 0, 0} means two valid faces and
    // one intersect face.
    return {filter.getValidPolygons().size(), filter.getIntersectPolygons().size(),
            filter.getContainPolygons().size(), filter.getGapPolygons().size(), filter.getHolePolygons().size()};
}

// Callers probe with points well inside a region, so the answer does not rest on how points on an
// edge are treated.
bool faceContains(const Algorithm::NetPolygon* face, double x, double y)
{
    return face->getPolygonWithIsland()->containPoint(Geometries::Point(x, y));
}

class DataTopologyFilterTest : public GeometryLayerTest {
protected:
    // A filter over layers of polygons given as WKT, built and calculated.
    FilterPtr filterOver(const std::vector<std::vector<std::string> >& layers, bool multiLayer = false)
    {
        FilterPtr filter(DataTopologyFilter::create());
        filter->setIntersectMultiLayer(multiLayer);
        // Codes run on across the layers of one call and start again at 1 in the next: {{A, B},
        // {C}} gives 1 and 2 in the first layer and 3 in the second, named f1, f2 and f3.
        int code = 0;
        for (size_t i = 0; i < layers.size(); ++i) {
            std::vector<SourceFeature> features;
            for (const std::string& shape : layers[i])
                features.push_back({++code, "f" + std::to_string(code), shape});
            filter->addOriginDataStore(
                layer(("layer" + std::to_string(m_layerCount++)).c_str(), Geometries::GeometryType_Polygon, features));
        }
        // The faces are sorted by the second call from what the first one built, so the order of
        // the two is fixed, and all layers have to be added before.
        filter->buildTopology();
        filter->cacValidPolygons();
        return filter;
    }

    // Starts without features, so whatever is read back from it later was written by the export
    // under test.
    DataStore* resultLayer()
    {
        return layer(("result" + std::to_string(m_layerCount++)).c_str(), Geometries::GeometryType_Polygon, {});
    }

    // Never reset within a test, which keeps layer names distinct when a test calls filterOver()
    // or resultLayer() several times, as the loops over a flag do.
    int m_layerCount = 0;
};

// The two squares of area 100 share the square from (5, 5) to (10, 10). The overlap is therefore
// 25 and each polygon keeps 100 - 25 = 75 for itself; the areas expected below come from these
// numbers.
const std::string kLeft = "POLYGON((0 0,10 0,10 10,0 10,0 0))";
const std::string kRight = "POLYGON((5 5,15 5,15 15,5 15,5 5))";

TEST_F(DataTopologyFilterTest, FacesAreSortedByTheirCoveringSources)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::string> > layers;
        std::vector<size_t> sizes; // valid, intersect, contain, gap, hole
    };
    // Uncovered space is told apart by its neighbours: the square from (2, 2) to (10, 10) is
    // enclosed by three polygons and is a gap, while the one inside a single ring is a hole.
    // Doubly covered space is an intersect face when both sources bound it, and a contain face
    // when the inner polygon alone does, as with the small square in the second layer.
    const std::vector<Case> cases = {
        {"two overlapping polygons", {{kLeft, kRight}}, {2, 1, 0, 0, 0}},
        {"a hole with nothing in it", {{"POLYGON((0 0,10 0,10 10,0 10,0 0),(3 3,7 3,7 7,3 7,3 3))"}}, {1, 0, 0, 0, 1}},
        {"a space enclosed by three polygons",
         {{"POLYGON((0 0,12 0,12 2,2 2,2 12,0 12,0 0))", "POLYGON((10 2,12 2,12 12,10 12,10 2))",
           "POLYGON((2 10,10 10,10 12,2 12,2 10))"}},
         {3, 0, 0, 1, 0}},
        {"a polygon inside one of another layer", {{kLeft}, {"POLYGON((2 2,4 2,4 4,2 4,2 2))"}}, {1, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        // Only the build and the calculation run under the capture, which checks that they print
        // nothing. The capture has to be ended in each round, since GoogleTest allows one stdout
        // capturer at a time.
        testing::internal::CaptureStdout();
        FilterPtr filter = filterOver(c.layers);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(kindSizes(*filter), c.sizes) << c.name;
        // Identities and valid faces are parallel lists: entry i of one describes entry i of the
        // other, which the later tests use for lookup.
        EXPECT_EQ(filter->getValidIdentities().size(), filter->getValidPolygons().size()) << c.name;
    }
}

TEST_F(DataTopologyFilterTest, ValidFacesCarryTheIdentityOfTheirOwnPolygon)
{
    FilterPtr filter = filterOver({{kLeft, kRight}});
    // A fatal check, because the loop below indexes both lists with 0 and 1.
    ASSERT_EQ(filter->getValidPolygons().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Identity identity = filter->getValidIdentities()[i];
        const Algorithm::NetPolygon* face = filter->getValidPolygons()[i];
        EXPECT_EQ(identity.first, 0);
        // Feature 1 owns the corner near the origin, feature 2 the far one.
        EXPECT_EQ(faceContains(face, 1, 1), identity.second == 1) << identity.second;
        // Comparing two truth values makes the check work in whichever order the faces come: the
        // face of feature 2 must contain (14, 14) and the face of feature 1 must not.
        EXPECT_EQ(faceContains(face, 14, 14), identity.second == 2) << identity.second;
    }
    ASSERT_EQ(filter->getIntersectPolygons().size(), 1u);
    EXPECT_DOUBLE_EQ(areaOf(filter->getIntersectPolygons()[0]->getPolygonWithIsland()), 25.0);
}

TEST_F(DataTopologyFilterTest, IntersectFacesAreWrittenOncePerSourceOnlyWithMultiLayer)
{
    // The single overlap face has two sources. With the flag off it gives one row, with code 1;
    // with the flag on it gives two rows, codes 1 and 2, each with the full area of 25.
    for (bool multiLayer : {false, true}) {
        FilterPtr filter = filterOver({{kLeft, kRight}}, multiLayer);
        DataStore* result = resultLayer();
        DataTopologyFilter::StoreList stores = storeList({result});
        ASSERT_TRUE(filter->exportIntersectData(stores)) << StoreCore::LastError::text();
        std::vector<Written> written = readBack(stores[0]);
        // A multiset keeps repeated codes, so a face written twice for the same source would fail
        // the comparison.
        std::multiset<int> codes;
        for (const Written& w : written) {
            codes.insert(w.code);
            EXPECT_DOUBLE_EQ(areaOf(wkt(w.wkt).get()), 25.0);
        }
        EXPECT_EQ(codes, (multiLayer ? std::multiset<int>{1, 2} : std::multiset<int>{1})) << multiLayer;
    }
}

TEST_F(DataTopologyFilterTest, KindsAreWrittenWithTheAttributesOfTheirSource)
{
    FilterPtr filter = filterOver({{kLeft, kRight}});
    DataStore* listed = resultLayer();
    DataTopologyFilter::StoreList stores = storeList({listed});
    ASSERT_TRUE(filter->exportValidData(stores));
    // The overload for a single store gets a layer of its own, so its rows cannot mix with those
    // of the list overload, and both have to meet the same expectations.
    DataStore* direct = resultLayer();
    ASSERT_TRUE(filter->exportValidData(direct));
    for (DataStore* store : {stores[0], direct}) {
        std::map<int, std::pair<std::string, double> > byCode;
        for (const Written& w : readBack(store))
            byCode[w.code] = {w.name, areaOf(wkt(w.wkt).get())};
        // Checked before the lookups below, because operator[] would add an entry for a missing
        // code and change the size.
        EXPECT_EQ(byCode.size(), 2u);
        EXPECT_EQ(byCode[1].first, "f1");
        EXPECT_DOUBLE_EQ(byCode[1].second, 75.0);
        EXPECT_EQ(byCode[2].first, "f2");
        EXPECT_DOUBLE_EQ(byCode[2].second, 75.0);
    }
}

TEST_F(DataTopologyFilterTest, ExportsWithoutFacesStoreOrOriginWriteNothing)
{
    FilterPtr filter = filterOver({{kLeft, kRight}});
    DataStore* result = resultLayer();
    DataTopologyFilter::StoreList stores = storeList({result});
    // Two overlapping squares enclose no empty space, so there is no gap face to write, and the
    // list, store and path overloads all have to answer false.
    EXPECT_FALSE(filter->exportGapData(stores)); // no gap
    EXPECT_FALSE(filter->exportGapData(result));
    // The cast picks the store overload; a bare nullptr would fit the path overload as well.
    EXPECT_FALSE(filter->exportValidData(static_cast<DataStore*>(nullptr)));
    EXPECT_FALSE(filter->exportGapData((m_folder + "/gaps.shp").c_str()));
    // filterOver() sorts the faces but does not call cacBoundaryIslands(), so there are no islands
    // to export yet.
    EXPECT_FALSE(filter->exportBoundaryData(result, true)); // islands not calculated
    // The same layer was offered to several of the failing exports, so one check covers them: a
    // false answer must leave no rows behind.
    EXPECT_TRUE(readBack(result).empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/gaps.shp"));

    // With no origin store added, building and calculating still have to run through, and the
    // export by path must answer false without creating a file.
    FilterPtr empty(DataTopologyFilter::create());
    empty->buildTopology();
    empty->cacValidPolygons();
    EXPECT_FALSE(empty->exportValidData((m_folder + "/valid.shp").c_str()));
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/valid.shp"));
}

TEST_F(DataTopologyFilterTest, PathsBecomeShapefilesOnlyWhereAnOriginStoreStands)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    FilterPtr filter = filterOver({{kLeft, kRight}});
    const std::string first = m_folder + "/out/valid_first.shp";
    const std::string second = m_folder + "/out/valid_second.shp";
    // The folder is made first, so a missing second file cannot be put down to a missing
    // directory.
    std::filesystem::create_directories(m_folder + "/out");
    DataTopologyFilter::PathList paths;
    paths.push_back(first.c_str());
    paths.push_back(second.c_str());
    // Paths are matched to origin stores by position. The filter has one layer and gets two paths,
    // so the first becomes a shapefile, the second is passed over, and the call still answers
    // true.
    ASSERT_TRUE(filter->exportValidData(paths)) << StoreCore::LastError::text();
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    DataStore* written = static_cast<DataStore*>(OverlayOps::DataStoreImport::importDataStore(
        first.c_str(), nullptr, DatastoreType_SHP, Encoding_UTF8, false));
    ASSERT_NE(written, nullptr);
    m_stores.push_back(written);
    std::set<std::pair<int, std::string> > rows;
    for (const Written& w : readBack(written))
        rows.emplace(w.code, w.name);
    EXPECT_EQ(rows, (std::set<std::pair<int, std::string> >{{1, "f1"}, {2, "f2"}}));
    EXPECT_NE(std::string(written->GetLayerName()).find("valid_first"), std::string::npos);
}

TEST_F(DataTopologyFilterTest, UserTopologyReplacesTheBuild)
{
    // The check would build two valid faces and an overlap from the layer;
    // the user topology holds one square away from every source.
    FilterPtr filter(DataTopologyFilter::create());
    filter->addOriginDataStore(layer("source", Geometries::GeometryType_Polygon,
                                     {{1, "f1", kLeft}, {2, "f2", kRight}}));
    // The test keeps ownership and hands the filter a plain pointer. The holder is declared after
    // the filter and so is destroyed before it; by then setTopology(nullptr) has made the filter
    // let go of the pointer.
    std::unique_ptr<Algorithm::Topology, void (*)(Algorithm::Topology*)> topology(
        Algorithm::Topology::createTopology(), [](Algorithm::Topology* t) { Algorithm::Topology::destroyTopology(t); });
    topology->addGeometry(wkt("POLYGON((20 0,30 0,30 10,20 10,20 0))").get(), 1, 0, 0, -1);
    // The arcs and faces are worked out here because the filter takes this topology in place of
    // building one.
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces);
    filter->setTopology(topology.get());
    const std::string database = m_folder + "/topo.sqlite";
    const std::string connection = database + ";topo";
    filter->setExportTopoConnectionString(connection.c_str());
    filter->buildTopology();
    // The check holds no topology of its own, which shows that the build was left out.
    EXPECT_EQ(filter->getDataSpatialCheck()->getTopology(), nullptr);
    filter->cacValidPolygons();
    // Covered by no source, bounded by feature 1 alone: a hole.
    EXPECT_EQ(kindSizes(*filter), (std::vector<size_t>{0, 0, 0, 0, 1}));
    // The connection string was set before the build, so the absent file shows that a user
    // topology is not written out. The string stays set for the second half, where the file has to
    // appear.
    EXPECT_FALSE(std::filesystem::exists(database));

    // Without the user topology the check builds one, and it is written.
    filter->setTopology(nullptr);
    filter->buildTopology();
    ASSERT_NE(filter->getDataSpatialCheck()->getTopology(), nullptr);
    filter->cacValidPolygons();
    EXPECT_TRUE(std::filesystem::exists(database));
}

TEST_F(DataTopologyFilterTest, ResetThenNewCalculationGivesMatchingIdentities)
{
    FilterPtr filter = filterOver({{kLeft, kRight}});
    // Drops the origin stores together with the faces and identities, so the next calculation
    // starts from the new layer alone.
    filter->reset();
    EXPECT_EQ(kindSizes(*filter), (std::vector<size_t>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(filter->getValidIdentities().empty());
    EXPECT_EQ(filter->getOriginDataStoreCount(), 0u);
    filter->addOriginDataStore(layer("again", Geometries::GeometryType_Polygon,
                                     {{7, "g1", "POLYGON((0 0,4 0,4 4,0 4,0 0))"},
                                      {8, "g2", "POLYGON((4 0,8 0,8 4,4 4,4 0))"},
                                      {9, "g3", "POLYGON((8 0,12 0,12 4,8 4,8 0))"}}));
    filter->buildTopology();
    filter->cacValidPolygons();
    ASSERT_EQ(filter->getValidPolygons().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Identity identity = filter->getValidIdentities()[i];
        // The identity counts features from 1 in layer order and is not the code 7, 8 or 9.
        // Identity 2 gives x = 4 * (2 - 1) + 2 = 6, the middle of the square from 4 to 8.
        EXPECT_TRUE(faceContains(filter->getValidPolygons()[i], 4.0 * (identity.second - 1) + 2, 2))
            << identity.second;
    }
}

TEST_F(DataTopologyFilterTest, BoundaryIslandsAreWrittenWithOrWithoutTheirHoles)
{
    // The outer square has area 100 and the hole 4 * 4 = 16, so the island measures 84 with its
    // hole and 100 without. The second polygon has no hole and stays at 16 in both rounds.
    const std::string ring = "POLYGON((0 0,10 0,10 10,0 10,0 0),(3 3,7 3,7 7,3 7,3 3))";
    for (bool withIslands : {true, false}) {
        DataTopologyMerge merge;
        merge.addOriginDataStore(layer(("ring" + std::to_string(m_layerCount++)).c_str(),
                                       Geometries::GeometryType_Polygon,
                                       {{1, "r", ring}, {2, "s", "POLYGON((20 0,24 0,24 4,20 4,20 0))"}}));
        merge.buildTopology();
        merge.cacBoundaryIslands();
        // The two source polygons do not touch, so each forms an island of its own.
        ASSERT_EQ(merge.getBoundaryIslands().size(), 2u);
        DataStore* result = resultLayer();
        ASSERT_TRUE(merge.exportBoundaryData(result, withIslands));
        std::map<int, double> areas;
        for (const Written& w : readBack(result))
            areas[w.code] = areaOf(wkt(w.wkt).get());
        EXPECT_EQ(areas, (std::map<int, double>{{1, withIslands ? 84.0 : 100.0}, {2, 16.0}})) << withIslands;
    }
}

// The direct exports used to answer true whatever the store did with the
// features: a layer that refuses them now gives false.
TEST_F(DataTopologyFilterTest, DirectExportsReportARefusedInsert)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    FilterPtr filter = filterOver({{kLeft, kRight}});
    filter->cacBoundaryIslands();
    const std::string path = m_folder + "/refusing.shp";
    // The file is written by path first and then opened again as a store; that reopened store is
    // the one expected to refuse new features.
    ASSERT_TRUE(filter->exportValidData(path.c_str()));
    DataStore* readOnly = static_cast<DataStore*>(
        OverlayOps::DataStoreImport::importDataStore(path.c_str(), nullptr, DatastoreType_SHP, Encoding_UTF8, false));
    ASSERT_NE(readOnly, nullptr);
    m_stores.push_back(readOnly);
    EXPECT_FALSE(filter->exportValidData(readOnly));

    DataTopologyMerge merge;
    merge.addOriginDataStore(filter->getOriginDataStore(0));
    merge.buildTopology();
    merge.cacBoundaryIslands();
    // Makes sure there is something to write, so the false answer below comes from the refused
    // insert and not from an empty list of islands.
    ASSERT_FALSE(merge.getBoundaryIslands().empty());
    EXPECT_FALSE(merge.exportBoundaryData(readOnly, true));
    // The same islands go into a fresh result layer, which shows that the refusal lies with the
    // target and not with the merge.
    EXPECT_TRUE(merge.exportBoundaryData(resultLayer(), true));
}

} // namespace
} // namespace GeometryOutputTests
