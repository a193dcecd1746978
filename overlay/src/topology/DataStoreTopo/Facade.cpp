// DataStoreTopo: the topology-store forwarders, inserting store features
// into a topology and building a topology over several stores.

#include <OverlayOps/topology/DataStoreTopo.h>

#include "StoreTopoSupport.h"

#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/TopologyStoreCore.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <GeosBridge/GeometryAlgo.h>
#include <IO/StringConvert.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>

#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryType;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::StoreCoreVectorT;

namespace {

// Features are fetched this many at a time.
const std::size_t kFetchBlock = 512;

// The layer mask of the topology store: node, arc, net and island polygon
// layers, and with it the simple-node layer.
const unsigned char kFourLayers = 15;
// The value 31 is 15 with the bit of value 16 added, so the five-layer mask keeps each bit of the
// four-layer mask.
const unsigned char kFiveLayers = 31;

// The kind a clipped feature keeps: 1 points, 2 lines, 4 polygons, 0 none
// (rings, collections and Z types add nothing when clipped).
int clipKindOf(GeometryType type)
{
    // Single and multi types share one kind on purpose. A polygon that the clip splits in two
    // comes back as a multipolygon, and it must still compare equal to the kind of its source.
    switch (type) {
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_MultiPoint:
        return 1;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_MultiLineString:
        return 2;
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
        return 4;
    default:
        return 0;
    }
}

// Adds one feature's geometry, whole when there is no clip, otherwise just the parts of the
// intersection that keep the source's kind. Each part added carries the same fid, layerId,
// attribute and nameId, so one feature can lead to several addGeometry calls. A feature without
// geometry adds nothing.
void addFeatureToTopology(Topology* topology, const Feature* feature, int layerId, std::uint64_t attribute,
                          int nameId, const Geometry* clip)
{
    const Geometry* geometry = feature->GetGeometry();
    if (geometry == nullptr)
        return;
    const int fid = feature->FID();
    if (clip == nullptr) {
        topology->addGeometry(geometry, fid, layerId, attribute, nameId);
        return;
    }
    // The kind is taken from the source geometry before cutting, as the later tests compare the
    // result against it. Kind 0 leaves here, which also saves the intersection call and keeps 0
    // from matching 0 further down.
    const int kind = clipKindOf(geometry->getGeometryType());
    if (kind == 0)
        return;
    StoreTopoSupport::GeometryHolder cut(GeosBridge::GeometryAlgo::intersection(clip, geometry));
    if (!cut)
        return;
    const GeometryType cutType = cut->getGeometryType();
    // An unsplit or evenly split result goes in as one geometry. For example, a line cut into two
    // pieces gives a multi-line, kind 2 like its source, and is added in a single call.
    if (clipKindOf(cutType) == kind) {
        topology->addGeometry(cut.get(), fid, layerId, attribute, nameId);
        return;
    }
    // A result of another kind that is not a collection is dropped: a polygon that meets the clip
    // just along an edge yields a line, kind 2 against 4.
    if (cutType != Geometries::GeometryType_GeometryCollection)
        return;
    const auto* members = static_cast<const Geometries::GeometryCollection*>(cut.get());
    // A mixed result is filtered member by member. If a polygon source gives a collection of one
    // polygon and one line, the polygon is added and the line is left out. A nested collection has
    // kind 0, so it is skipped and not searched.
    for (std::uint64_t i = 0; i < members->getCount(); ++i) {
        const Geometry* member = members->getGeometry(i);
        if (member != nullptr && clipKindOf(member->getGeometryType()) == kind)
            topology->addGeometry(member, fid, layerId, attribute, nameId);
    }
}

// Decides which features to insert. An empty fids list means no restriction by id, not "insert
// nothing"; a null clip means no restriction by area. With both given, the ids must satisfy both.
StoreCoreVectorT<int> fidsToInsert(DataStore* store, const StoreCoreVectorT<int>& fids, const Geometry* clip)
{
    if (clip == nullptr) {
        if (!fids.empty())
            return fids;
        // Neither ids nor a clip were given, so the store is queried with no criteria and no
        // geometry to obtain its ids.
        return store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    }
    StoreCoreVectorT<int> found =
        DataStoreExtract::spatialFilterQuery(store, clip, StoreCore::SpatialOperations_Intersects, false);
    if (fids.empty())
        return found;
    StoreCoreVectorT<int> given = fids;
    StoreCoreVectorT<int> both;
    StoreTools::AggregateType type = StoreTools::AggregateType_Intersection;
    // Keeps the ids present in both lists: given 1, 2, 3 and found 2, 3, 9 leave 2 and 3. If
    // nothing is shared the result is empty and the caller inserts nothing, which differs from
    // passing empty fids in.
    DataStoreExtract::aggregateOperate(given, found, both, type);
    return both;
}

// Common body of both insertTopologyData overloads and of the multi-store build. It picks the ids,
// fetches them in blocks and adds each feature, with an optional number for its combined name
// fields. It returns false for a null store or topology, and true otherwise, even when no feature
// was chosen.
bool insertStoreIntoTopology(Topology* topology, DataStore* store, const StoreCoreVectorT<int>& fids,
                             const StoreCoreVectorT<const char*>& nameFields, int layerId, std::uint64_t attribute,
                             const Geometry* clip)
{
    if (store == nullptr)
        return StoreCore::LastError::fail("topology insertion", "no store was given");
    if (topology == nullptr)
        return StoreCore::LastError::fail("topology insertion", "no topology was given");

    StoreTopoSupport::IgnoredAttributes ignored(store);
    std::vector<int> nameKeys;
    for (const char* name : nameFields) {
        const int key = ignored.readField(name);
        // Names for which readField gives a negative key are passed over without an error. If no
        // name yields a key, the features are inserted as though no name fields had been asked
        // for.
        if (key >= 0)
            nameKeys.push_back(key);
    }

    StoreCoreVectorT<int> chosen = fidsToInsert(store, fids, clip);
    std::map<std::string, int> nameIds;
    // Working in blocks bounds how many fetched features exist at once. With 1200 ids the blocks
    // hold 512, 512 and 176.
    for (std::size_t begin = 0; begin < chosen.size(); begin += kFetchBlock) {
        StoreCoreVectorT<int> block;
        for (std::size_t i = begin; i < chosen.size() && i < begin + kFetchBlock; ++i)
            block.push_back(chosen[i]);
        StoreCoreVectorT<Feature*> features;
        store->GetFeature(block, features);
        for (Feature* feature : features) {
            if (feature == nullptr)
                continue;
            // The value -1 marks a feature without a name number, and it stays so whenever
            // nameKeys is empty.
            int nameId = -1;
            if (!nameKeys.empty()) {
                const std::string key = StoreTopoSupport::nameKeyOf(feature, nameKeys);
                auto found = nameIds.find(key);
                // A new key gets the map's size before insertion as its number, so distinct keys
                // are numbered 0, 1, 2 in order of first appearance and a repeated key reuses its
                // number. The map lives for one call, so numbering restarts at 0 for the next
                // store and equal numbers from two calls need not mean equal names.
                if (found == nameIds.end())
                    found = nameIds.emplace(key, static_cast<int>(nameIds.size())).first;
                nameId = found->second;
            }
            addFeatureToTopology(topology, feature, layerId, attribute, nameId, clip);
            // The fetched features are released here, one by one, after the geometry and name key
            // have been used. Any early exit added to this loop must release the feature too.
            Feature::DestroyFeature(feature);
        }
    }
    return true;
}

// Checks both list lengths before copyTolerances and runSteps index into them by fixed positions
// without checks of their own. Both buildTopologyData overloads call this before changing the
// topology.
bool listsMeasured(const StoreCoreVectorT<double>& tolerances, const StoreCoreVectorT<char>& steps)
{
    if (tolerances.size() != DataStoreTopo::kToleranceCount)
        return StoreCore::LastError::fail("topology build", "the tolerance list holds " +
                                                                std::to_string(tolerances.size()) +
                                                                " entries, not 5");
    if (steps.size() != DataStoreTopo::kStepCount)
        return StoreCore::LastError::fail("topology build",
                                          "the step list holds " + std::to_string(steps.size()) + " entries, not 9");
    return true;
}

void copyTolerances(Topology* topology, const StoreCoreVectorT<double>& tolerances)
{
    topology->setRedundancyVertexTolerance(tolerances[DataStoreTopo::kRedundancyVertexTolerance]);
    topology->setFuzzyTolerance(tolerances[DataStoreTopo::kFuzzyTolerance]);
    topology->setShortDangleArcTolerance(tolerances[DataStoreTopo::kShortDangleTolerance]);
    topology->setLongDangleArcTolerance(tolerances[DataStoreTopo::kLongDangleTolerance]);
    topology->setIntersectionEpsilon(tolerances[DataStoreTopo::kIntersectionEpsilon]);
}

// Runs the selected operations in the order written here, whatever their positions in the list.
// Each works on what the earlier ones left behind, so moving a line can change the result;
// polygons are built last, from the arcs as finally cleaned.
void runSteps(Topology* topology, const StoreCoreVectorT<char>& steps)
{
    // A step is selected by the numeric value 1 exactly. Any other non-zero value leaves it off,
    // including the character '1', which is 49 in ASCII.
    auto selected = [&steps](int index) { return steps[static_cast<std::size_t>(index)] == 1; };
    if (selected(DataStoreTopo::kStepArcSelfIntersection))
        topology->dealArcSelfIntersection();
    if (selected(DataStoreTopo::kStepArcsIntersection))
        topology->dealArcsIntersection();
    if (selected(DataStoreTopo::kStepRedundancyVertex))
        topology->dealRedundancyVertex();
    if (selected(DataStoreTopo::kStepNodeFitting))
        topology->dealNodeFitting();
    if (selected(DataStoreTopo::kStepDuplicateArcs))
        topology->dealDuplicateArcs();
    if (selected(DataStoreTopo::kStepPseudoNode))
        topology->dealPsudoNode();
    if (selected(DataStoreTopo::kStepLongDangleExtend))
        topology->dealLongDangleArcExtend();
    if (selected(DataStoreTopo::kStepShortDangle))
        topology->dealShortDangleArc(true);
    if (selected(DataStoreTopo::kStepTopoPolygon))
        topology->buildTopoPolygon();
}

} // namespace

// ---- Topology stores ------------------------------------------------------------

bool DataStoreTopo::createTopologyDataStore(const char* connection, const char* layerName,
                                            StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                            bool shared, const char* spatialRef,
                                            StoreCore::SpatialReferenceType spatialRefType, DataStore*& node,
                                            DataStore*& arc, DataStore*& netPolygon, DataStore*& islandPolygon,
                                            DataStore*& simpleNode, bool simpleNodeLayer)
{
    // The store pointers are references passed straight through, so whatever the core call assigns
    // reaches the caller's variables. The flag just chooses the mask, 31 with the simple-node
    // layer or 15 without.
    return TopologyStoreCore::createTopologyDataStore(connection, layerName, type, encoding, update, shared,
                                                      spatialRef, spatialRefType, node, arc, netPolygon,
                                                      islandPolygon, simpleNode,
                                                      simpleNodeLayer ? kFiveLayers : kFourLayers);
}

bool DataStoreTopo::importTopologyDataStore(const char* connection, const char* layerName,
                                            StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                            bool shared, DataStore*& node, DataStore*& arc, DataStore*& netPolygon,
                                            DataStore*& islandPolygon, DataStore*& simpleNode)
{
    return TopologyStoreCore::importTopologyDataStore(connection, layerName, type, encoding, update, shared, node,
                                                      arc, netPolygon, islandPolygon, simpleNode);
}

bool DataStoreTopo::topologyExport(const Topology* topology, DataStore* node, DataStore* arc, DataStore* netPolygon,
                                   DataStore* islandPolygon, DataStore* simpleNode, bool exportNetPolygonWithIsland,
                                   bool exportZeroPolygon)
{
    return TopologyStoreCore::topologyExport(topology, node, arc, netPolygon, islandPolygon, simpleNode,
                                             exportNetPolygonWithIsland, exportZeroPolygon);
}

bool DataStoreTopo::topologyImport(Topology* topology, DataStore* node, DataStore* arc, DataStore* netPolygon,
                                   DataStore* islandPolygon, DataStore* simpleNode)
{
    return TopologyStoreCore::topologyImport(topology, node, arc, netPolygon, islandPolygon, simpleNode);
}

// ---- Stores into a topology ------------------------------------------------------

bool DataStoreTopo::insertTopologyData(Topology* topology, DataStore* store, const StoreCoreVectorT<int>& fids,
                                       int layerId, std::uint64_t attribute, const Geometry* clip)
{
    // The empty name list makes each feature go in with name number -1.
    return insertStoreIntoTopology(topology, store, fids, StoreCoreVectorT<const char*>(), layerId, attribute, clip);
}

bool DataStoreTopo::insertTopologyData(Topology* topology, DataStore* store, const StoreCoreVectorT<int>& fids,
                                       const StoreCoreVectorT<const char*>& nameFields, int layerId,
                                       std::uint64_t attribute, const Geometry* clip)
{
    return insertStoreIntoTopology(topology, store, fids, nameFields, layerId, attribute, clip);
}

// Works on a topology that is already filled. The bits of mode choose whether tolerances are
// copied, steps are run, or both; with neither bit set the call changes nothing and returns true.
// Both lists must have full length even when mode uses just one.
bool DataStoreTopo::buildTopologyData(Topology* topology, const StoreCoreVectorT<double>& tolerances,
                                      const StoreCoreVectorT<char>& steps, char mode)
{
    if (topology == nullptr)
        return StoreCore::LastError::fail("topology build", "no topology was given");
    if (!listsMeasured(tolerances, steps))
        return false;
    // Tolerances go first so that steps run in the same call see the new values.
    if ((mode & kModeTolerances) != 0)
        copyTolerances(topology, tolerances);
    if ((mode & kModeSteps) != 0)
        runSteps(topology, steps);
    return true;
}

// Fills the topology from several stores and then builds it. Tolerances are set before any
// insertion, and the steps run once at the end.
bool DataStoreTopo::buildTopologyData(Topology* topology, const StoreCoreVectorT<DataStore*>& stores,
                                      const StoreCoreVectorT<double>& tolerances,
                                      const StoreCoreVectorT<char>& steps, bool layerIds)
{
    if (topology == nullptr)
        return StoreCore::LastError::fail("topology build", "no topology was given");
    if (stores.empty())
        return StoreCore::LastError::fail("topology build", "the store list is empty");
    if (!listsMeasured(tolerances, steps))
        return false;
    copyTolerances(topology, tolerances);
    // An empty id list together with the null clip below selects the whole of each store.
    const StoreCoreVectorT<int> all;
    const StoreCoreVectorT<const char*> noNames;
    for (std::size_t index = 0; index < stores.size(); ++index) {
        if (stores[index] == nullptr)
            continue;
        // The layer number is the position in the list, and null entries still take up a position:
        // for A, null, B the layers are 0 and 2. Without layerIds each store gets -1. The result
        // can be ignored because the call fails just for a null store or topology, and both are
        // ruled out above.
        insertStoreIntoTopology(topology, stores[index], all, noNames, layerIds ? static_cast<int>(index) : -1, 0,
                                nullptr);
    }
    // Running the steps after the loop lets them treat arcs from different stores together; inside
    // it, early stores would be processed before later ones were present.
    runSteps(topology, steps);
    return true;
}

} // namespace OverlayOps
} // namespace Vel
