/*
 * Builds topologies and stores for tests and turns them into values that can be compared. Two
 * topologies are matched through list positions, because their nodes, arcs and polygons lie at
 * different addresses even when the content is equal. Stores, folders and databases are read into
 * maps of plain strings and numbers, which stay valid after the features and connections behind
 * them are gone. The fixture records the stores it imports in a shared list, so a test uses the
 * pointers without releasing them.
 */
#pragma once

// A private folder with a provider registry naming the SQLite and the
// shapefile providers, polygon layers made through the store facades, and
// topologies built from polygons.

#include "OverlayTestSupport.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/FeatureClassDef.h>
#include <StoreCore/FeatureClassSchema.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/TopologyStoreCore.h>
#include <StoreTools/StagedOutput.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TopologyStoreTests {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;

// Lets a unique_ptr free a topology through destroyTopology instead of delete. The unique_ptr does
// not call it for a null pointer.
struct TopologyDeleter {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
using TopologyPtr = std::unique_ptr<Algorithm::Topology, TopologyDeleter>;

// One polygon feature: its geometry and the CODE and NAME values.
struct PolygonRow {
    std::string wkt;
    int code;
    std::string name;
};

// Maps each entity pointer to its index in the list, so that a link can be compared as a number.
// For a list holding p and q the result is p to 0 and q to 1. Were a pointer listed twice, the
// later index would stand.
template <class T>
inline std::map<const T*, int> positions(Algorithm::AlgorithmVectorT<T*>& list)
{
    std::map<const T*, int> result;
    for (std::size_t i = 0; i < list.size(); ++i)
        result[list[i]] = static_cast<int>(i);
    return result;
}

// Gives the list position of a linked entity, or -1 if the map does not hold it. A null link also
// gives -1, so two topologies agree where both lack the link, while a link present on one side
// only compares as, say, 3 against -1.
template <class T>
inline int at(const std::map<const T*, int>& map, const T* entity)
{
    auto found = map.find(entity);
    return found != map.end() ? found->second : -1;
}

// Copies the numbers into a std::vector<int>, which compares element by element in order, so the
// same ids in another sequence count as a difference.
template <class T>
inline std::vector<int> listOf(const Algorithm::AlgorithmVectorT<T>& list)
{
    return std::vector<int>(list.begin(), list.end());
}

// Every entity and link of a, by list position, equals that of b.
inline void expectSameTopology(Algorithm::Topology& a, Algorithm::Topology& b)
{
    // The loops below take their bounds from a and index b with them, so unequal sizes must end
    // the comparison here. A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(a.getTopoNodesSize(), b.getTopoNodesSize());
    ASSERT_EQ(a.getTopoArcsSize(), b.getTopoArcsSize());
    ASSERT_EQ(a.getNetPolygonsSize(), b.getNetPolygonsSize());
    ASSERT_EQ(a.getIslandPolygonsSize(), b.getIslandPolygonsSize());
    // Each topology gets its own maps, since a pointer of one is never found in the maps of the
    // other.
    const auto nodesA = positions(a.getTopoNodes()), nodesB = positions(b.getTopoNodes());
    const auto arcsA = positions(a.getTopoArcs()), arcsB = positions(b.getTopoArcs());
    const auto netsA = positions(a.getNetPolygons()), netsB = positions(b.getNetPolygons());
    const auto islandsA = positions(a.getIslandPolygons()), islandsB = positions(b.getIslandPolygons());
    for (std::size_t i = 0; i < a.getTopoNodesSize(); ++i) {
        const Algorithm::TopoNode* x = a.getTopoNode(i);
        const Algorithm::TopoNode* y = b.getTopoNode(i);
        EXPECT_EQ(x->getPoint(), y->getPoint());
        // Spokes are compared one by one in their stored order, so arcs 3, 5, 7 around a node do
        // not match 5, 7, 3. The size check keeps k within the spokes of y.
        ASSERT_EQ(x->getArcSpokeSize(), y->getArcSpokeSize()) << "node " << i;
        for (std::size_t k = 0; k < x->getArcSpokeSize(); ++k)
            EXPECT_EQ(at(arcsA, static_cast<const Algorithm::TopoArc*>(x->getSpoke(k))),
                      at(arcsB, static_cast<const Algorithm::TopoArc*>(y->getSpoke(k))));
    }
    for (std::size_t i = 0; i < a.getTopoArcsSize(); ++i) {
        const Algorithm::TopoArc* x = a.getTopoArc(i);
        const Algorithm::TopoArc* y = b.getTopoArc(i);
        SCOPED_TRACE("arc " + std::to_string(i));
        EXPECT_EQ(at(nodesA, static_cast<const Algorithm::TopoNode*>(x->getStartNode())),
                  at(nodesB, static_cast<const Algorithm::TopoNode*>(y->getStartNode())));
        EXPECT_EQ(at(nodesA, static_cast<const Algorithm::TopoNode*>(x->getEndNode())),
                  at(nodesB, static_cast<const Algorithm::TopoNode*>(y->getEndNode())));
        // An arc may have no polygon on a side; that gives -1 and must then be so in both
        // topologies.
        EXPECT_EQ(at(netsA, static_cast<const Algorithm::NetPolygon*>(x->getLeftPolygon())),
                  at(netsB, static_cast<const Algorithm::NetPolygon*>(y->getLeftPolygon())));
        EXPECT_EQ(at(netsA, static_cast<const Algorithm::NetPolygon*>(x->getRightPolygon())),
                  at(netsB, static_cast<const Algorithm::NetPolygon*>(y->getRightPolygon())));
        // Ids and attributes are compared as stored values, not as positions, so a renumbered arc
        // fails even if its links agree.
        EXPECT_EQ(x->getID(), y->getID());
        EXPECT_EQ(x->getLayerID(), y->getLayerID());
        EXPECT_EQ(x->getNameID(), y->getNameID());
        EXPECT_EQ(x->getAttribute(), y->getAttribute());
        EXPECT_EQ(listOf(x->getCommonFIDs()), listOf(y->getCommonFIDs()));
        EXPECT_EQ(listOf(x->getLinkFIDs()), listOf(y->getLinkFIDs()));
        EXPECT_EQ(listOf(x->getSharedNameIDs()), listOf(y->getSharedNameIDs()));
        ASSERT_EQ(x->getPointsCount(), y->getPointsCount());
        for (std::size_t k = 0; k < x->getPointsCount(); ++k)
            EXPECT_EQ(x->getPoint(k), y->getPoint(k));
    }
    // Turns the arcs of a polygon into their positions, keeping the order. A ring that starts at
    // another arc therefore differs: 0, 1, 2 is not 1, 2, 0. It takes a TopoPolygon, so net and
    // island polygons share it.
    auto arcPositions = [](const Algorithm::TopoPolygon* polygon,
                           const std::map<const Algorithm::TopoArc*, int>& arcs) {
        std::vector<int> list;
        for (const Algorithm::TopoArc* arc : polygon->getTopoArcs())
            list.push_back(at(arcs, arc));
        return list;
    };
    for (std::size_t i = 0; i < a.getNetPolygonsSize(); ++i) {
        const Algorithm::NetPolygon* x = a.getNetPolygon(i);
        const Algorithm::NetPolygon* y = b.getNetPolygon(i);
        EXPECT_EQ(arcPositions(x, arcsA), arcPositions(y, arcsB));
        ASSERT_EQ(x->getIslandPolygonSize(), y->getIslandPolygonSize());
        for (std::size_t k = 0; k < x->getIslandPolygonSize(); ++k)
            EXPECT_EQ(at(islandsA, static_cast<const Algorithm::IslandPolygon*>(x->getIslandPolygons()[k])),
                      at(islandsB, static_cast<const Algorithm::IslandPolygon*>(y->getIslandPolygons()[k])));
    }
    // The loop above follows the links from a net polygon to its islands; this one also checks the
    // link back from each island to its outer polygon.
    for (std::size_t i = 0; i < a.getIslandPolygonsSize(); ++i) {
        const Algorithm::IslandPolygon* x = a.getIslandPolygon(i);
        const Algorithm::IslandPolygon* y = b.getIslandPolygon(i);
        EXPECT_EQ(arcPositions(x, arcsA), arcPositions(y, arcsB));
        EXPECT_EQ(at(netsA, static_cast<const Algorithm::NetPolygon*>(x->getOuterPolygon())),
                  at(netsB, static_cast<const Algorithm::NetPolygon*>(y->getOuterPolygon())));
    }
}

class TopologyStoreTest : public ProviderFolderTest {
protected:
    TopologyStoreTest() : ProviderFolderTest("topostore", true) {}

    // A new SQLite layer in data.sqlite, released at the end of the test.
    DataStore* layer(const char* name, Geometries::GeometryType type = Geometries::GeometryType_Polygon)
    {
        // The unique_ptr deletes the schema when this method returns, after sqliteLayer has used
        // it through a plain pointer.
        std::unique_ptr<FeatureSchema> layerSchema(codeNameSchema(type));
        return sqliteLayer(name, layerSchema.get(), "", SpatialReferenceType_Uknown, false);
    }

    static void fill(DataStore* store, const std::vector<PolygonRow>& rows)
    {
        for (const PolygonRow& row : rows) {
            Feature feature(-1, "", store->GetFeatureSchema());
            // CODE goes to attribute key 1 and NAME to key 2, so the store's schema must hold them
            // under these keys.
            feature.AddAttribute(1, Variant(row.code));
            feature.AddAttribute(2, Variant(row.name.c_str()));
            // release() gives up the smart pointer's ownership, so the geometry is handed over to
            // the feature.
            feature.SetGeometry(wkt(row.wkt).release(), true);
            // A negative result counts as a failed insert and ends the fill, leaving the remaining
            // rows out.
            ASSERT_GE(store->InsertFeature(&feature), 0);
        }
        // Rewinds the store so that the next read starts at the first feature.
        store->ResetReading();
    }

    // Opens the topology layers of a shapefile export ("<folder>/<name>.shp"),
    // for update when asked; they are released at the end of the test.
    bool openShapefileLayers(const std::string& path, const char* name, Encoding encoding, bool update,
                             DataStore* (&stores)[5])
    {
        // The result is kept until the stores are recorded, because returning at once on failure
        // would skip that step. An entry the import does not set is recorded with the value the
        // caller gave it.
        const bool opened = OverlayOps::TopologyStoreCore::importTopologyDataStore(
            path.c_str(), name, DatastoreType_SHP, encoding, update, false, stores[0], stores[1], stores[2], stores[3],
            stores[4]);
        for (DataStore* store : stores)
            m_stores.push_back(store);
        return opened;
    }

    // A topology of the polygons, layer by layer, with feature ids from 1
    // as the SQLite layers number them; cleaned and with faces built.
    static TopologyPtr topologyOf(const std::vector<std::vector<std::string> >& layers)
    {
        TopologyPtr topology(Algorithm::Topology::createTopology());
        for (std::size_t layerId = 0; layerId < layers.size(); ++layerId) {
            for (std::size_t i = 0; i < layers[layerId].size(); ++i) {
                GeometryPtr geometry = wkt(layers[layerId][i]);
                // The second polygon of the first layer gets feature id 2 and layer id 0: feature
                // ids start again at 1 in each layer, layer ids start at 0.
                topology->addGeometry(geometry.get(), static_cast<int>(i) + 1, static_cast<int>(layerId), 0, -1);
            }
        }
        // Runs once, after all layers are added, so that arcs from different layers are worked on
        // together.
        topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces);
        return topology;
    }
};

// Each feature of the store as the texts of its fields by name: a text
// field's text, a number field's decimal value, "" for a missing value.
inline std::vector<std::map<std::string, std::string> > tableTexts(DataStore* store)
{
    std::vector<std::map<std::string, std::string> > rows;
    // The store may have been read part of the way; without the rewind those features would be
    // missing from the rows.
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        std::map<std::string, std::string> row;
        const FeatureSchema* schema = feature->GetFeatureSchema();
        const AttributeMap& values = feature->Attributemap();
        for (std::uint64_t key = 0; key <= schema->GetMaxKey(); ++key) {
            const Field* field = schema->GetField(key);
            // Keys may have gaps, which show as a null field. Geometry fields are left out, as the
            // rows hold only text and numbers.
            if (field == nullptr || field->Datatype() == DataType_Geometry)
                continue;
            std::string text;
            // A field without a value still gets an entry, with empty text, so rows of one schema
            // have the same names.
            if (values.find(static_cast<int>(key))) {
                const Variant& value = values.at(static_cast<int>(key));
                // A null text is turned into "", since a std::string must not be built from a null
                // pointer. Other types pass through toInt64 and so appear as whole numbers, 12 as
                // "12".
                const char* chars = value.type() == DataType_String ? value.toString() : nullptr;
                text = value.type() == DataType_String ? (chars != nullptr ? chars : "")
                                                       : std::to_string(value.toInt64());
            }
            row[field->Name()] = text;
        }
        rows.push_back(std::move(row));
        // The row holds its own copies of the texts, so the feature can be destroyed before the
        // next one is read.
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return rows;
}

// Every regular file of the folder with its bytes; staging leftovers apart
// when asked.
inline std::map<std::string, std::string> folderBytes(const std::string& folder, bool withStaging = true)
{
    std::map<std::string, std::string> files;
    // Goes through the folder itself without entering subfolders, so the bare file name is enough
    // as a key.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || (!withStaging && StoreTools::StagedOutput::isStagingName(name)))
            continue;
        // Binary mode keeps the bytes as they are on disk, without newline conversion on platforms
        // that do it.
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// The layers of a SQLite database with their feature counts.
inline std::map<std::string, int> databaseLayers(const std::string& database)
{
    std::map<std::string, int> layers;
    char* provider = DataDriverManager::getProvider(DatastoreType_Sqlite);
    Connection* connection = DataDriverManager::createConnection(provider, database.c_str(), false);
    // The provider name is freed only after createConnection has used it, and before the early
    // return, so both paths release it.
    DataDriverManager::freeString(provider);
    // A failed connection gives an empty map, the same result as a database without layers.
    if (connection == nullptr)
        return layers;
    const FeatureClassSchema* classes = connection->GetFeatureClassSchema();
    for (uint64_t i = 0; classes != nullptr && i < classes->GetClassCount(); ++i)
        layers[classes->GetClass(i)->GetName()] = 0;
    // The names are collected first, then each layer is opened on the same connection to be
    // counted. A layer that cannot be opened stays listed with count 0.
    for (auto& layer : layers) {
        DataStore* store = OverlayOps::DataStoreImport::importDataStore(connection, layer.first.c_str());
        if (store != nullptr)
            layer.second = static_cast<int>(store->GetFeatureCount(true));
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, false);
    }
    // The connection serves all the layers, so it is released once, after the last store.
    DataDriverManager::releaseConnection(connection);
    return layers;
}

} // namespace TopologyStoreTests
