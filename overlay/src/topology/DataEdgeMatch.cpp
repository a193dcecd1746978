/*
 * Joins features that were cut apart at sheet edges. The edge lines are buffered into a zone, and
 * the origin features that intersect it go into one topology, where lines are linked by equal
 * identity and polygons lose the arcs inside the zone. dealMatchEdge must run before
 * exportMatchResult, which reads the topology and the matched list it leaves behind. A layer's
 * index in the origin list is its layer id throughout, so that order must not change between the
 * two calls.
 */
#include <OverlayOps/topology/DataEdgeMatch.h>

#include <OverlayOps/DataStoreExtract.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/topology/TopologyNetPolygonBuilder.h>

#include "DataStoreTopo/StoreTopoSupport.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <Geometries/Envelope.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryType;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

namespace {

// A zone of width 0 would select nothing; the smallest zone still catches
// the features that touch an edge line.
constexpr double kSmallestEdgeBuffer = 1e-10;
// Far from the origin 1e-10 is below the spacing of representable numbers
// (about 1e-9 at 5e6, projected northings): the buffer of a closed edge line
// then loses its hole and the zone fills the whole sheet. The smallest zone
// grows with the coordinates to stay some thousand spacings wide.
constexpr double kSmallestEdgeBufferPerUnit = 1e-13;

// The largest absolute coordinate of the edge lines.
template <class Lines>
double largestCoordinate(const Lines& lines)
{
    // 0 is also the answer for no lines or only empty ones; buildEdgeZone then uses the fixed
    // smallest width.
    double largest = 0;
    for (const auto& line : lines) {
        const Geometries::Envelope envelope = line->getEnvelope();
        if (!envelope.isValid())
            continue;
        for (double value : {envelope.getMinX(), envelope.getMinY(), envelope.getMaxX(), envelope.getMaxY()})
            largest = std::max(largest, std::fabs(value));
    }
    return largest;
}

// Every cleaning and building step up to the faces: node fitting snaps the
// line ends of both sheets within the point tolerance, the pseudo-node step
// links the pieces whose name ids agree.
constexpr std::uint16_t kMatchSteps = Algorithm::kStepsArcs | Algorithm::kStepFaces;

// Two arcs meeting at a node of degree two are linked only when their name
// ids are equal.
constexpr unsigned char kLinkByNameId = 2;

constexpr StoreTools::AggregateType kDifference = StoreTools::AggregateType_Difference;

bool isLineKind(GeometryType type)
{
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_MultiLineString;
}

bool isPolygonKind(GeometryType type)
{
    return type == Geometries::GeometryType_Polygon || type == Geometries::GeometryType_MultiPolygon;
}

struct PreparedDeleter {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }
};

} // namespace

void DataEdgeMatch::GeometryDeleter::operator()(Geometry* geometry) const
{
    Geometries::GeometryFactory::destoryGeometry(geometry);
}

void DataEdgeMatch::TopologyDeleter::operator()(Algorithm::Topology* topology) const
{
    Algorithm::Topology::destroyTopology(topology);
}

DataEdgeMatch::DataEdgeMatch()
    : m_matchEdgeStore(nullptr), m_matchEdgeBuffer(0), m_pointTolerance(0), m_polygonMode(false)
{
}

DataEdgeMatch::~DataEdgeMatch() = default;

DataEdgeMatch* DataEdgeMatch::create()
{
    return new (std::nothrow) DataEdgeMatch();
}

void DataEdgeMatch::destroy(DataEdgeMatch*& match)
{
    delete match;
    match = nullptr;
}

// Stores are kept by pointer and not owned, so they must outlive the matching and the export. A
// store's position here becomes its layer id in the topology.
void DataEdgeMatch::addOriginDataStore(DataStore* store)
{
    if (store != nullptr)
        m_originStores.push_back(store);
}

DataStore* DataEdgeMatch::getOriginDataStore(std::uint64_t index) const
{
    return index < m_originStores.size() ? m_originStores[index] : nullptr;
}

void DataEdgeMatch::addEdgeLine(Geometry* line)
{
    if (line != nullptr)
        m_edgeLines.emplace_back(line);
}

void DataEdgeMatch::addMatchEdgeGeometry(Geometry* geometry, bool take)
{
    if (geometry == nullptr)
        return;
    // Destroys a handed-over geometry on return unless release passes it on. A taken polygon is
    // thus freed once its outlines are collected, and a taken point without adding anything.
    GeometryHolder taken(take ? geometry : nullptr);
    const GeometryType type = geometry->getGeometryType();
    if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing
        || type == Geometries::GeometryType_MultiLineString) {
        addEdgeLine(take ? taken.release() : geometry->clone());
    } else if (isPolygonKind(type)) {
        Geometries::GeoVectorT<Geometry*> outlines;
        collectPolygonBoundaries(geometry, outlines);
        for (Geometry* outline : outlines)
            addEdgeLine(outline);
    }
}

void DataEdgeMatch::addMatchEdgeSegment(const Geometries::Point& from, const Geometries::Point& to)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    points.push_back(from);
    points.push_back(to);
    addEdgeLine(Geometries::GeometryFactory::createLineString(points));
}

// Emptying the list also lets the next dealMatchEdge read the edge store again, because that read
// happens only while no lines are held.
void DataEdgeMatch::clearMatchEdgeGeometry()
{
    m_edgeLines.clear();
}

void DataEdgeMatch::addIdentityField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_identityFields.emplace_back(name);
}

void DataEdgeMatch::readEdgeLinesFromStore()
{
    // Lines already present win over the edge store, whether the caller added them or an earlier
    // run read them. Without this test a second dealMatchEdge would add the stored lines twice.
    if (!m_edgeLines.empty() || m_matchEdgeStore == nullptr)
        return;
    DataStore* store = m_matchEdgeStore;
    // Geometries only; the schema's flags come back at the end.
    StoreTopoSupport::IgnoredAttributes ignored(store);
    store->ResetReading();
    store->SetAttributeFilter(nullptr);
    store->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    while (Feature* next = store->GetNextFeature()) {
        StoreTopoSupport::FeatureHolder feature(next);
        const Geometry* geometry = feature->GetGeometry();
        if (geometry == nullptr)
            continue;
        const GeometryType type = geometry->getGeometryType();
        // The geometry belongs to the feature, which is held for one turn only, so lines are
        // cloned and polygons passed without handing them over.
        if (isLineKind(type))
            addEdgeLine(geometry->clone());
        else if (isPolygonKind(type))
            addMatchEdgeGeometry(const_cast<Geometry*>(geometry), false);
    }
    store->ResetReading();
}

// Returns the area that decides which features take part and which polygon arcs may go. Null means
// that no feature will be matched.
DataEdgeMatch::GeometryHolder DataEdgeMatch::buildEdgeZone() const
{
    if (m_edgeLines.empty())
        return nullptr;
    CartoKernel::GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(DataStoreSetup::isDataStoreGeographic(m_originStores[0]));
    // A buffer other than 0 is used as given. For 0 the two smallest widths meet at coordinate
    // 1000: with a largest coordinate of 500000 the product is 5e-8 and wins over 1e-10, while at
    // 200 it is 2e-11 and the fixed 1e-10 holds.
    const double distance =
        m_matchEdgeBuffer == 0
            ? std::max(kSmallestEdgeBuffer, largestCoordinate(m_edgeLines) * kSmallestEdgeBufferPerUnit)
            : m_matchEdgeBuffer;
    // buffers owns the polygons and pieces only borrows them. A line whose buffer fails leaves a
    // null in buffers and nothing in pieces.
    std::vector<GeometryHolder> buffers;
    Geometries::GeoVectorT<Geometry*> pieces;
    for (const GeometryHolder& line : m_edgeLines) {
        buffers.emplace_back(buffer.getBuffer(line.get(), distance));
        if (buffers.back())
            pieces.push_back(buffers.back().get());
    }
    GeometryHolder gathered(Algorithm::GeometryUtil::getPureGeometry(pieces, Geometries::GeometryType_Polygon));
    if (!gathered)
        return nullptr;
    // The union dissolves overlaps where edge lines meet, so an arc running from one line's buffer
    // into the next can still pass the containment test in mergePolygonsAcrossEdges.
    return GeometryHolder(GeosBridge::GeometryAlgo::unaryUnion(gathered.get()));
}

// Adds the layer's features that intersect the zone to the topology and records them as matched.
// Matched means only that a feature touched the zone, not that a partner was found across the
// edge; the plain copy of mode 1 leaves such features out.
void DataEdgeMatch::addLayerToTopology(std::size_t layerIndex, const Geometry* zone,
                                       std::map<std::string, int>& nameContents)
{
    DataStore* store = m_originStores[layerIndex];
    const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr)
        return;
    const GeometryType type = schema->GetGeomType();
    std::vector<int> identityKeys;
    for (const std::string& field : m_identityFields) {
        const int key = StoreTopoSupport::fieldKeyOf(schema, field.c_str());
        if (key >= 0)
            identityKeys.push_back(key);
    }
    // Set before the zone is tested, and the last layer with a schema decides. The origin layers
    // therefore need to share one geometry kind.
    m_polygonMode = isPolygonKind(type);
    if (zone == nullptr)
        return;
    const StoreCoreVectorT<int> fids =
        DataStoreExtract::spatialFilterQuery(store, zone, StoreCore::SpatialOperations_Intersects, false);
    if (fids.empty())
        return;
    // Name ids go to line layers alone, and only if the layer has at least one identity field.
    // Other features keep -1, which unifyLineIdentities passes over.
    const bool named = !identityKeys.empty() && isLineKind(type);
    const int layerId = static_cast<int>(layerIndex);
    StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(store);
    reader.setFilterSelection(fids);
    reader.resetReading(false);
    StoreCoreVectorT<int> blockFids;
    while (reader.getNextBlock(blockFids, features)) {
        for (Feature* feature : features) {
            const Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            int nameId = -1;
            if (named) {
                // Equal contents get equal ids, also across layers, since the map is shared. With
                // contents A, B, A read in turn, the map's size before each insertion gives 0 and
                // 1, and the third feature finds 0 again.
                const std::string content = StoreTopoSupport::nameKeyOf(feature, identityKeys);
                auto found = nameContents.find(content);
                if (found == nameContents.end())
                    found = nameContents.emplace(content, static_cast<int>(nameContents.size())).first;
                nameId = found->second;
            }
            m_topology->addGeometry(geometry, feature->FID(), layerId, 0, nameId);
            m_matchedFeatures.emplace_back(layerId, feature->FID());
        }
    }
}

void DataEdgeMatch::mergePolygonsAcrossEdges(const Geometry* zone)
{
    if (zone == nullptr)
        return;
    std::unique_ptr<GeosBridge::PreparedGeometry, PreparedDeleter> prepared(
        GeosBridge::GeometryPreparedAlgo::create(zone));
    if (!prepared)
        return;
    // Each deletion merges two faces and may free further arcs; a pass that
    // deletes nothing ends the loop, and every pass deletes at least one arc
    // of a finite list, so the loop ends.
    bool deleted = true;
    while (deleted) {
        deleted = false;
        // A copy of the list, so that the walk does not depend on what a deletion does to the
        // topology's own list.
        Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> arcs = m_topology->getTopoArcs();
        for (Algorithm::TopoArc* arc : arcs) {
            // A deletion merges the faces on both sides, so an arc with a face on one side only,
            // such as one on the outer border, is kept.
            if (arc == nullptr || arc->getLineString() == nullptr || arc->getLeftPolygon() == nullptr
                || arc->getRightPolygon() == nullptr)
                continue;
            // The arc must lie in the zone as a whole: a boundary that merely crosses the sheet
            // edge still separates two features and has to stay.
            if (!GeosBridge::GeometryPreparedAlgo::preparedcontains(prepared.get(), arc->getLineString()))
                continue;
            m_topology->updateDeleteArc(arc, true);
            deleted = true;
            // The faces round the other arcs have changed: start a new pass.
            break;
        }
    }
}

// Can be run repeatedly, since the topology is emptied and the matched list cleared each time. The
// topology is made even when the zone is null; an export then finds nothing matched, and mode 1
// copies the layers as they are.
void DataEdgeMatch::dealMatchEdge()
{
    if (m_originStores.empty())
        return;
    readEdgeLinesFromStore();
    GeometryHolder zone = buildEdgeZone();

    if (!m_topology)
        m_topology.reset(Algorithm::Topology::createTopology());
    else
        m_topology->clear(true);
    m_topology->setFuzzyTolerance(m_pointTolerance);
    m_topology->setLinkArcStyle(kLinkByNameId);
    m_topology->setMemeoryLinkFIDs(true);
    m_matchedFeatures.clear();

    m_polygonMode = false;
    // Ids of identity contents in order of first appearance, across layers.
    std::map<std::string, int> nameContents;
    for (std::size_t i = 0; i < m_originStores.size(); ++i)
        if (m_originStores[i] != nullptr)
            addLayerToTopology(i, zone.get(), nameContents);

    // Runs after the last layer is in, since line ends from different sheets can only be snapped
    // together within one topology.
    m_topology->dealNodeArcTopology(kMatchSteps);
    if (m_polygonMode)
        mergePolygonsAcrossEdges(zone.get());
    else
        unifyLineIdentities();
}

void DataEdgeMatch::unifyLineIdentities()
{
    // The arcs of one joined line may come from several sheets and stay
    // apart where other lines cross them. The arcs of a name id that are
    // connected through nodes form one line: each takes the (layer id,
    // feature id) of the first of its pieces, so that the rebuild writes
    // them as one feature with that piece's attributes instead of one
    // feature per sheet. Pieces that do not meet keep their own identity.
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs = m_topology->getTopoArcs();
    // Union-find over arc positions: parent[i] leads towards the root of i's group, and an arc
    // starts as a group of its own.
    std::vector<std::size_t> parent(arcs.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = i;
    auto root = [&parent](std::size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    std::map<std::pair<int, std::uint64_t>, std::size_t> atNode;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const Algorithm::TopoArc* arc = arcs[i];
        if (arc == nullptr || arc->getNameID() < 0)
            continue;
        for (const Algorithm::TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr)
                continue;
            // Keeps the first arc seen for a name at a node; later ones join its group. If arcs 0
            // and 2 carry name 5 and meet at node 7, arc 0 is stored under (5, 7), arc 2 finds it
            // and parent[2] becomes 0. Name 6 at that node has another key.
            auto found = atNode.emplace(std::make_pair(arc->getNameID(), node->getSerial()), i).first;
            const std::size_t a = root(i);
            const std::size_t b = root(found->second);
            // The smaller position becomes the root, so parents never point upwards and no cycle
            // can form.
            if (a != b)
                parent[std::max(a, b)] = std::min(a, b);
        }
    }
    std::map<std::size_t, std::pair<int, int> > first;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (arcs[i] == nullptr || arcs[i]->getNameID() < 0)
            continue;
        const std::pair<int, int> identity(arcs[i]->getLayerID(), arcs[i]->getID());
        // Pairs compare by layer first, then by feature id: among (1, 4), (0, 12) and (0, 9) the
        // group takes (0, 9), so the layer added earliest wins.
        auto found = first.emplace(root(i), identity).first;
        if (identity < found->second)
            found->second = identity;
    }
    // A separate pass, because a group's smallest identity is known only once the loop above has
    // ended. That loop entered the same roots, so the lookup here inserts nothing.
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (arcs[i] == nullptr || arcs[i]->getNameID() < 0)
            continue;
        const std::pair<int, int>& identity = first[root(i)];
        arcs[i]->setLayerID(identity.first);
        arcs[i]->setID(identity.second);
    }
}

StoreCoreVectorT<int> DataEdgeMatch::matchedFidsOf(int layerIndex) const
{
    StoreCoreVectorT<int> fids;
    for (const std::pair<int, int>& matched : m_matchedFeatures)
        if (matched.first == layerIndex)
            fids.push_back(matched.second);
    return fids;
}

// Copies what the edges did not touch, for mode 1. A refused block makes the return false, but
// copying goes on with the next.
bool DataEdgeMatch::copyUntouchedFeatures(DataStore* result)
{
    bool ok = true;
    StoreTopoSupport::IndexUpdatesOff updatesOff(result);
    for (std::size_t i = 0; i < m_originStores.size(); ++i) {
        DataStore* store = m_originStores[i];
        if (store == nullptr)
            continue;
        StoreCoreVectorT<int> all = store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        StoreCoreVectorT<int> matched = matchedFidsOf(static_cast<int>(i));
        StoreCoreVectorT<int> remaining;
        // With ids 1, 2, 3, 4 in the layer and 2, 3 matched, the difference leaves 1 and 4. With
        // nothing matched the whole list is taken directly.
        if (matched.empty()) {
            remaining = all;
        } else {
            StoreTools::AggregateType type = kDifference;
            DataStoreExtract::aggregateOperate(all, matched, remaining, type);
        }
        if (remaining.empty())
            continue;
        StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(store);
        reader.setFilterSelection(remaining);
        reader.resetReading(true);
        StoreCoreVectorT<int> blockFids;
        while (reader.getNextBlock(blockFids, features)) {
            StoreCoreVectorT<Feature*> block;
            for (Feature* feature : features) {
                if (feature == nullptr)
                    continue;
                // Sheets copied into one result can use the same ids, so the source id is dropped
                // before the insert.
                feature->SetFID(-1);
                block.push_back(feature);
            }
            if (!block.empty() && !result->InsertFeature(block)) {
                ok = false;
                StoreCore::LastError::setIfNone("edge matching",
                                                "the result " + StoreTopoSupport::storeName(result) +
                                                    " refused the features copied from " +
                                                    StoreTopoSupport::storeName(store));
            }
        }
    }
    return ok;
}

bool DataEdgeMatch::writeJoinedLines(DataStore*& result)
{
    TopologyArcBuilder builder;
    builder.setSourceLayers(m_originStores);
    builder.addResultLayer(result);
    builder.setTopology(m_topology.get());
    builder.setIdentityWithNameID(true);
    // A feature that crossings with other matched lines split into several
    // arcs is written back as one feature.
    builder.setRestuctEntity(true);
    const bool ok = builder.restructGeometry();
    // result refers to the caller's pointer, so a layer the builder holds in place of the given
    // one reaches the caller. Both polygon writers hand it back likewise.
    if (!builder.getResultLayers().empty())
        result = builder.getResultLayers()[0];
    return ok;
}

bool DataEdgeMatch::writeJoinedPolygonsByIdentity(DataStore*& result)
{
    TopologyNetPolygonBuilder builder;
    builder.setSourceLayers(m_originStores);
    builder.addResultLayer(result);
    builder.setTopology(m_topology.get());
    builder.setUnCertaintyLayerIDRule(0);
    const bool ok = builder.restructGeometry();
    if (!builder.getResultLayers().empty())
        result = builder.getResultLayers()[0];
    return ok;
}

// Used when no identity field was named: a valid face that lies over a source feature becomes one
// polygon of the result.
bool DataEdgeMatch::writeJoinedPolygonsByCover(DataStore*& result)
{
    Algorithm::TopologyStandardize standardize;
    standardize.setTopology(m_topology.get());
    standardize.findBoundaryIslands();
    standardize.mapIslandPolygonAndNetPolygon();
    Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> valid;
    Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> second;
    standardize.getValidNetPolygons(valid, second);

    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> arcs;
    Geometries::GeoVectorT<Geometry*> polygons;
    for (Algorithm::NetPolygon* polygon : valid) {
        if (polygon == nullptr || polygon->getArcsSize() == 0)
            continue;
        const Geometries::Polygon* shape = polygon->getPolygonWithIsland();
        if (shape == nullptr)
            continue;
        // The point must lie inside the face. A centroid could fall into an island or outside a
        // bent face and give a wrong answer about coverage.
        GeometryHolder point(GeosBridge::GeometryAlgo::getInteriorPoint(shape));
        if (!point)
            continue;
        // Faces that are gaps between features lie under no source feature.
        bool covered = false;
        for (DataStore* store : m_originStores) {
            if (store != nullptr
                && !DataStoreExtract::spatialFilterQuery(store, point.get(), StoreCore::SpatialOperations_Intersects,
                                                         false)
                        .empty()) {
                covered = true;
                break;
            }
        }
        Algorithm::TopoArc* arc = polygon->getActiveArc(0);
        if (!covered || arc == nullptr)
            continue;
        // Entry k of one list belongs to entry k of the other, so both are filled together, after
        // the last test that can skip a face. The clone leaves the face its own shape.
        arcs.push_back(arc);
        polygons.push_back(shape->clone());
    }
    if (arcs.empty())
        return true;
    TopologyArcBuilder builder;
    builder.setSourceLayers(m_originStores);
    builder.addResultLayer(result);
    builder.setProcessedArcs(arcs, polygons, true);
    const bool ok = builder.restructGeometry();
    if (!builder.getResultLayers().empty())
        result = builder.getResultLayers()[0];
    return ok;
}

bool DataEdgeMatch::writeJoinedFeatures(DataStore*& result)
{
    // Nothing met the edges: there is nothing to rebuild.
    if (m_matchedFeatures.empty())
        return true;
    if (!m_polygonMode)
        return writeJoinedLines(result);
    if (!m_identityFields.empty())
        return writeJoinedPolygonsByIdentity(result);
    return writeJoinedPolygonsByCover(result);
}

// Mode 1 writes the untouched and the joined features, mode 2 edits a single origin layer in
// place, and other values except 0 write the joined features alone. A failed write is remembered
// in ok while later steps still run, so false can mean a partly written result.
bool DataEdgeMatch::exportMatchResult(DataStore*& result, char mode)
{
    if (result == nullptr)
        return StoreCore::LastError::fail("edge matching", "no result layer was given");
    if (mode == 0)
        return StoreCore::LastError::fail("edge matching", "mode 0 writes nothing");
    if (!m_topology)
        return StoreCore::LastError::fail("edge matching", "the edges have not been matched yet");
    bool ok = true;
    if (mode == 1)
        ok = copyUntouchedFeatures(result);
    if (!writeJoinedFeatures(result)) {
        ok = false;
        StoreCore::LastError::setIfNone("edge matching",
                                        "the joined features could not all be written to " +
                                            StoreTopoSupport::storeName(result));
    }
    if (mode == 2) {
        if (m_originStores.size() != 1)
            return StoreCore::LastError::fail("edge matching", "editing in place takes exactly one origin layer, not " +
                                                                   std::to_string(m_originStores.size()));
        // The originals go only after the joined features are written, since the rebuild is given
        // the source layers and, in place, the result is that same layer. Index 0 is the only
        // origin layer here.
        StoreCoreVectorT<int> matched = matchedFidsOf(0);
        if (!matched.empty() && !result->DeleteFeature(matched)) {
            ok = false;
            StoreCore::LastError::setIfNone("edge matching", "the matched features could not be deleted from " +
                                                                 StoreTopoSupport::storeName(result));
        }
        result->ResetReading();
    }
    return ok;
}

} // namespace OverlayOps
} // namespace Vel
