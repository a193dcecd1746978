// Real cadastral parcels read into a topology and their faces written back:
// every parcel comes back once, with its own attributes and area.

#include "../TopologyStoreTestSupport.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topology/TopologyNetPolygonBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace TopologyStoreTests {

using OverlayOps::DataSpatialCheck;
using OverlayOps::TopologyNetPolygonBuilder;

namespace {

// Area by the Id attribute, and how many features carried each Id.
struct ById {
    // Sums the areas of features sharing an Id, so a parcel split in two could still match by
    // area; the count beside it reveals the split.
    std::map<long long, double> area;
    std::map<long long, int> count;
    // Counts features without geometry too, which add no entry to the area map.
    int features = 0;
};

ById byId(DataStore* store)
{
    ById result;
    // The field is looked up by name in each store, so the source and the written layer need not
    // keep it at the same position.
    const int key = store->GetFeatureSchema()->GetFieldIndex("Id");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const AttributeMap& values = feature->Attributemap();
        // Features without a usable Id are gathered under -1 instead of being dropped, so they
        // still count.
        const long long id = key >= 0 && values.find(key) ? values.at(key).toInt64() : -1;
        ++result.features;
        ++result.count[id];
        if (feature->GetGeometry() != nullptr)
            result.area[id] += Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry());
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return result;
}

// Face serial to source feature id, as filterValidTopoPolygon assigns them.
std::map<std::uint64_t, int> assignment(TopologyNetPolygonBuilder& builder)
{
    // The outputs run in parallel: face layerPolygons[l][k] goes to feature layerFids[l][k] of
    // layer layerIds[l]. The builders used here have one source layer, so the feature id alone is
    // enough as the map's value.
    TopologyNetPolygonBuilder::TopoPolygonVector polygons;
    Algorithm::AlgorithmVectorT<TopologyNetPolygonBuilder::TopoPolygonVector> layerPolygons;
    Algorithm::AlgorithmVectorT<int> layerIds;
    StoreCoreVectorT<StoreCoreVectorT<int> > layerFids;
    std::map<std::uint64_t, int> result;
    // A failed assignment gives an empty map, which the caller's check for 644 entries then
    // catches.
    if (!builder.filterValidTopoPolygon(polygons, layerPolygons, layerIds, layerFids))
        return result;
    for (std::size_t l = 0; l < layerIds.size(); ++l)
        for (std::size_t k = 0; k < layerPolygons[l].size(); ++k)
            result[layerPolygons[l][k]->getSerial()] = layerFids[l][k];
    return result;
}

} // namespace

TEST_F(TopologyStoreTest, RealParcelsAreWrittenBackFromTheirFaces)
{
    const std::filesystem::path data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz";
    // Without the data or the driver the test is skipped, not failed.
    if (!m_haveShapefiles || !std::filesystem::exists(data / "parcely.shp"))
        GTEST_SKIP() << "parcel data or the shapefile provider missing";
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        const std::filesystem::path to = std::filesystem::path(m_folder) / (std::string("parcely") + extension);
        // Works on copies in the test's own folder, so the shared data set is never opened by the
        // test.
        std::filesystem::copy_file(data / (std::string("parcely") + extension), to);
        // A copy can inherit read-only permissions from its original; the owner is given read and
        // write access to it.
        std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    DataStore* source = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (m_folder + "/parcely.shp").c_str(), false, false, DatastoreType_SHP, Encoding_ASCII));
    ASSERT_NE(source, nullptr);
    m_stores.push_back(source);

    // The object comes from a create function and has to go back through destroy, hence the custom
    // deleter. It is kept to the end of the test because the topology taken from it below serves
    // all three builders.
    std::unique_ptr<DataSpatialCheck, void (*)(DataSpatialCheck*)> check(
        DataSpatialCheck::create(), [](DataSpatialCheck* c) { DataSpatialCheck::destroy(c); });
    check->addOriginDataStore(source);
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    Algorithm::Topology* topology = check->getTopology();
    ASSERT_NE(topology, nullptr);

    DataStore* faces = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        source, (m_folder + "/faces.sqlite").c_str(), "faces", DatastoreType_Sqlite, true, false, nullptr);
    ASSERT_NE(faces, nullptr);
    m_stores.push_back(faces);
    TopologyNetPolygonBuilder builder;
    builder.addSourceLayer(source);
    builder.addResultLayer(faces);
    builder.setTopology(topology);
    ASSERT_TRUE(builder.restructGeometry());

    const ById expected = byId(source);
    const ById actual = byId(faces);
    // Checks the input first: with another number of parcels the comparisons below would mean
    // little, so the test stops here.
    ASSERT_EQ(expected.features, 644);
    EXPECT_EQ(actual.features, 644);
    // With equally many Ids on both sides, finding each expected Id in the loop also proves that
    // no foreign Id was written.
    ASSERT_EQ(actual.area.size(), expected.area.size());
    int differing = 0;
    for (const auto& entry : expected.area) {
        auto found = actual.area.find(entry.first);
        ASSERT_NE(found, actual.area.end()) << "parcel " << entry.first;
        EXPECT_EQ(actual.count.at(entry.first), 1) << "parcel " << entry.first;
        // The tolerance is relative to the parcel: an area of 5000 may differ by 0.000005. The
        // absolute value keeps the bound positive whatever the sign of the area.
        if (std::fabs(found->second - entry.second) > 1e-9 * std::fabs(entry.second)) {
            ++differing;
            // Records the failure and goes on, so one run lists every parcel whose area changed.
            ADD_FAILURE() << "parcel " << entry.first << ": " << entry.second << " became " << found->second;
        }
    }
    EXPECT_EQ(differing, 0);

    // Every face handed over as uncertain, decided by delegate points and
    // shares alone, goes to the same parcel.
    TopologyNetPolygonBuilder certain;
    certain.addSourceLayer(source);
    certain.setTopology(topology);
    const std::map<std::uint64_t, int> byArcs = assignment(certain);
    EXPECT_EQ(byArcs.size(), 644u);

    TopologyNetPolygonBuilder::TopoPolygonVector all;
    // The list of faces may hold null entries, which must not be handed to the builder.
    for (Algorithm::NetPolygon* face : topology->getNetPolygons())
        if (face != nullptr)
            all.push_back(face);
    TopologyNetPolygonBuilder uncertain;
    uncertain.addSourceLayer(source);
    uncertain.setTopology(topology);
    uncertain.setUnCertaintyTopoPolygons(all);
    // Rule 0 sets no rule bits, so the entities recorded on a face's arcs do not decide by
    // themselves.
    uncertain.setUnCertaintyLayerIDRule(0);
    // Both maps use the serials of the same topology's faces as keys, so equality means the same
    // faces were assigned and each went to the same parcel.
    EXPECT_EQ(assignment(uncertain), byArcs);
}

} // namespace TopologyStoreTests
