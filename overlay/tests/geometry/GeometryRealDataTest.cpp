// Liechtenstein's buildings and land use: every building found again through
// the layer R-tree, and the interior points of all buildings written through
// the collector into a point shapefile that GDAL reads back unchanged.

#include "GeometryOutputTestSupport.h"

#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/geometry/DataGeometryRtree.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace GeometryOutputTests {

namespace {

// The folder is fixed when the tests are compiled, through the macro VEL_SHARED_DATA_DIR.
const std::filesystem::path kGeometryRealData = std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein";

// A copy of a shapefile layer of the shared data in the folder, opened.
DataStore* geometryRealCopiedLayer(const std::string& name, const std::string& folder)
{
    // A shapefile is a set of files with one base name, so the companions are copied with it.
    // copy_file throws if one of them is missing or already in the folder, so a layer can be
    // copied only once per test folder.
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        const std::filesystem::path to = std::filesystem::path(folder) / (name + extension);
        std::filesystem::copy_file(kGeometryRealData / (name + extension), to);
        // copy_file takes over the permissions of the source; a read-only original would otherwise
        // give a copy that cannot be opened for writing.
        std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // Null when the layer cannot be opened, which the tests check before they use it.
    return static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (folder + "/" + name + ".shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
}

// The lines of a command's output; empty when it cannot run.
std::vector<std::string> outputLines(const std::string& command)
{
    // The output is gathered whole before it is split, because a line may lie across two reads of
    // the buffer.
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The name texts of a shapefile as GDAL reads them, sorted, and the number
// of features.
std::vector<std::string> ogrNames(const std::string& path, std::size_t& features)
{
    // Set even when the command gives no output, so that 0 tells the caller that nothing could be
    // read.
    features = 0;
    std::vector<std::string> names;
    for (const std::string& line : outputLines("ogrinfo -ro -q -al -geom=NO '" + path + "' 2>/dev/null")) {
        // True only for lines that begin with the text; ogrinfo starts each feature with such a
        // line.
        if (line.rfind("OGRFeature(", 0) == 0)
            ++features;
        // The text searched for is 16 characters long, so the value starts at "at + 16". The
        // second test drops fields whose names merely end in "_name", as these contain the same
        // text.
        const std::size_t at = line.find("name (String) = ");
        if (at != std::string::npos && line.find("_name") == std::string::npos)
            names.push_back(line.substr(at + 16));
    }
    // Sorted so that two files can be compared without regard to the order of their features.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Runs the R-tree and the collector over a complete real data set; the tests are skipped where the
// data or the shapefile provider is not there.
class GeometryRealDataTest : public GeometryLayerTest {
protected:
    void SetUp() override
    {
        // The base class goes first, as the check below reads a member it provides. A skip in
        // SetUp() keeps the test body from running.
        GeometryLayerTest::SetUp();
        if (!m_haveShapefiles || !std::filesystem::exists(kGeometryRealData / "buildings.shp"))
            GTEST_SKIP() << "Liechtenstein data or the shapefile provider missing";
    }
};

// Each building's envelope finds the building itself, recorded as (its FID,
// layer 0), in one tree over buildings and land use.
TEST_F(GeometryRealDataTest, FindsEveryBuildingByItsEnvelope)
{
    DataStore* buildings = geometryRealCopiedLayer("buildings", m_folder);
    DataStore* landuse = geometryRealCopiedLayer("landuse", m_folder);
    ASSERT_NE(buildings, nullptr);
    ASSERT_NE(landuse, nullptr);
    m_stores.push_back(buildings);
    m_stores.push_back(landuse);
    // The deleter passes the object to destroy() even when a failed ASSERT leaves the test early.
    std::unique_ptr<OverlayOps::DataGeometryRtree, void (*)(OverlayOps::DataGeometryRtree*)> rtree(
        OverlayOps::DataGeometryRtree::create(),
        [](OverlayOps::DataGeometryRtree* r) { OverlayOps::DataGeometryRtree::destroy(r); });
    // The order of these calls sets the layer index: buildings get 0, which the search below
    // relies on, and land use gets 1.
    rtree->addSourceLayer(buildings);
    rtree->addSourceLayer(landuse);
    rtree->buildGeometryRtree();
    CartoKernel::GeometryRTree* tree = rtree->getGeometryRtree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(rtree->getGeometryCount(), 3723u + 180u);

    int buildingsSeen = 0, found = 0;
    buildings->ResetReading();
    while (Feature* feature = buildings->GetNextFeature()) {
        ++buildingsSeen;
        CartoKernel::GeometryRTree::GeometryList hits;
        // An envelope search also returns neighbours and land use areas whose envelopes meet that
        // of the building, so the hits have to be looked through for the building itself.
        tree->search(feature->GetGeometry()->getEnvelope(), hits);
        for (Geometries::Geometry* hit : hits) {
            int fid = -1, layerIndex = -1;
            // The second search turns a hit back into its feature id and layer. The id alone would
            // not do, since a land use area can have the same one. Leaving the loop at the match
            // counts each building once at most.
            if (tree->search(hit, fid, layerIndex) && fid == feature->FID() && layerIndex == 0) {
                ++found;
                break;
            }
        }
        Feature::DestroyFeature(feature);
    }
    EXPECT_EQ(buildingsSeen, 3723);
    EXPECT_EQ(found, 3723);
}

// The interior point of every building, written with the building's
// attributes into a new point shapefile: GDAL reads 3,723 features whose
// name texts are those of the buildings (umlauts intact).
TEST_F(GeometryRealDataTest, WritesInteriorPointsOfAllBuildingsWithTheirNames)
{
    DataStore* buildings = geometryRealCopiedLayer("buildings", m_folder);
    ASSERT_NE(buildings, nullptr);
    m_stores.push_back(buildings);
    // The clone keeps all attribute fields of the buildings; only the geometry type is changed,
    // and the buildings' own schema stays as it is.
    std::unique_ptr<FeatureSchema> schema(buildings->GetFeatureSchema()->Clone());
    schema->SetGeomType(Geometries::GeometryType_Point);
    const std::string outPath = m_folder + "/points.shp";
    DataStore* points = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        buildings, outPath.c_str(), "points", DatastoreType_SHP, true, false, schema.get());
    ASSERT_NE(points, nullptr) << LastError::text();
    m_stores.push_back(points);

    OverlayOps::DataGeometryOutput output;
    output.addSourceLayer(buildings);
    output.addResultLayer(points);
    // Keeps the points alive until outPutGeometry() has run, and its size gives the number of
    // points made.
    std::vector<GeometryPtr> made;
    buildings->ResetReading();
    while (Feature* feature = buildings->GetNextFeature()) {
        GeometryPtr point(Algorithm::GeometryInteriorPointExtractor::extractInteriorPoint(feature->GetGeometry()));
        Geometries::GeoVectorT<Geometries::Geometry*> members;
        Algorithm::GeometryUtil::getSingleGeometry(point.get(), members);
        // When the extractor returns a collection, its first member is used. That member belongs
        // to the collection, so it is cloned before reset() deletes the collection; a plain point
        // is its own member and stays.
        if (!members.empty() && members[0] != point.get())
            point.reset(members[0]->clone());
        EXPECT_NE(point, nullptr) << "building " << feature->FID();
        if (point != nullptr) {
            // The id and the 0 name the feature the attributes come from: buildings is the only
            // source layer and so has index 0.
            output.addGeometry(point.get(), feature->FID(), 0);
            made.push_back(std::move(point));
        }
        Feature::DestroyFeature(feature);
    }
    ASSERT_EQ(made.size(), 3723u);
    ASSERT_TRUE(output.outPutGeometry()) << LastError::text();
    // The new layer is released before ogrinfo reads its files. It was added last, so it is at the
    // back of the list, and it is taken off so that the list does not keep a released store.
    ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(m_stores.back(), true));
    m_stores.pop_back();

    std::size_t sourceCount = 0, writtenCount = 0;
    const std::vector<std::string> sourceNames = ogrNames(m_folder + "/buildings.shp", sourceCount);
    const std::vector<std::string> writtenNames = ogrNames(outPath, writtenCount);
    // The source file is known to hold features, so a count of 0 means that ogrinfo gave nothing
    // to compare with. The skip comes this late so that making and writing the points is tested
    // even without the tool.
    if (sourceCount == 0)
        GTEST_SKIP() << "ogrinfo is not available";
    EXPECT_EQ(writtenCount, 3723u);
    EXPECT_EQ(writtenNames, sourceNames);
    // Looks for the UTF-8 bytes of ü, ä and ö. Equal lists alone would not show that any such name
    // took part in the comparison.
    EXPECT_TRUE(std::any_of(writtenNames.begin(), writtenNames.end(), [](const std::string& name) {
        return name.find("\xC3\xBC") != std::string::npos || name.find("\xC3\xA4") != std::string::npos
            || name.find("\xC3\xB6") != std::string::npos;
    })) << "some names carry umlauts";
}

} // namespace GeometryOutputTests
