/*
 * Selects bridges by the length of line they share with other features, and writes the shared
 * stretches to the result layers. Road and bridge layers enter one check, so process() can read
 * from each topology arc which features run along it. It gathers the shared arcs per bridge, drops
 * bridges whose total does not exceed m_limitLength, and merges the arcs of the others into one
 * geometry each. Bridge layer j writes to result layer j, and tolerances must be set before the
 * topology is built.
 */
#include <CartoOps/roadfeature/BridgeSelect.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/geometry/DataGeometryOutput.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

constexpr const char* kBridgeSelect = "bridge selection";
// Self-intersections, arc intersections, redundant vertices, node fitting
// and duplicate arcs: bridges and roads share arcs, split at every node.
constexpr int kBridgeProcessType = 31;
constexpr unsigned char kBridgeLinkArcStyle = 7;

} // namespace

void BridgeSelect::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

BridgeSelect::BridgeSelect() : m_check(OverlayOps::DataSpatialCheck::create()) {}

// The topology and the store list are cleared before the check itself is released. m_check is null
// here when create() gives up on an object whose check could not be made.
BridgeSelect::~BridgeSelect()
{
    if (m_check) {
        m_check->clearTopology(false);
        m_check->clearDataStores();
    }
}

// Returns null if either the object or its check cannot be created, so the other methods can use
// m_check untested.
BridgeSelect* BridgeSelect::create()
{
    BridgeSelect* op = new (std::nothrow) BridgeSelect();
    if (op != nullptr && !op->m_check) {
        delete op;
        return nullptr;
    }
    return op;
}

void BridgeSelect::destroy(BridgeSelect*& op)
{
    delete op;
    op = nullptr;
}

// The check needs the roads for the topology; the list kept here serves process() only to tell
// road layers from bridge layers.
void BridgeSelect::addSrsDataStores(DataStore* store)
{
    if (store == nullptr)
        return;
    m_check->addOriginDataStore(store);
    m_roadStores.push_back(store);
}

// Roads and bridges may be added in any mixture, as process() works out each bridge layer's
// position from the store and not from the order of the calls.
void BridgeSelect::addSrsBridgeDataStores(DataStore* store)
{
    if (store == nullptr)
        return;
    m_check->addOriginDataStore(store);
    m_bridgeStores.push_back(store);
}

void BridgeSelect::addTarBridgeDataStores(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

void BridgeSelect::setFuzzyTolerance(double value)
{
    m_check->setFuzzyTolerance(value);
}

void BridgeSelect::setIntersectionEpsilon(double value)
{
    m_check->setIntersectionEpsilon(value);
}

void BridgeSelect::setRedundancyVertexTolerance(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}

void BridgeSelect::setSplitArcCheckDuplicate(bool value)
{
    m_check->setSplitArcCheckDuplicate(value);
}

void BridgeSelect::setPrecision(int value)
{
    m_check->setPrecision(value);
}

Topology* BridgeSelect::getTopology() const
{
    return m_check->getTopology();
}

// Returns at once if a topology exists; the three settings below only count for a build that
// follows them.
void BridgeSelect::buildTopology()
{
    if (m_check->getTopology() != nullptr)
        return;
    m_check->setTopoProcessType(kBridgeProcessType);
    m_check->setMemeoryLinkFIDs(true);
    m_check->setLinkArcStyle(kBridgeLinkArcStyle);
    m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
}

void BridgeSelect::reset()
{
    m_check->clearTopology(false);
    m_check->clearDataStores();
    m_resultStores.clear();
}

// Needs bridge and result layers, but does not insist on a road layer. Returns false with
// LastError set when layers are lacking or no topology could be built.
bool BridgeSelect::process()
{
    if (m_bridgeStores.empty() || m_resultStores.empty())
        return LastError::fail(kBridgeSelect, "no bridge or result layer set");
    // Checked before anything is written: bridge layer j writes result j.
    if (m_resultStores.size() < m_bridgeStores.size())
        return LastError::fail(kBridgeSelect, "fewer result layers than bridge layers");
    buildTopology();
    Topology* topology = m_check->getTopology();
    if (topology == nullptr)
        return LastError::fail(kBridgeSelect, LastError::has() ? LastError::text()
                                                               : std::string("the topology was not built"));

    // Origin index to position in the bridge list, -1 for road layers.
    const StoreList& origins = m_check->getOriginDataStores();
    // Example: origins road, bridge, road, bridge give -1, 0, -1, 1.
    std::vector<long> bridgePosition(origins.size(), -1);
    for (std::size_t i = 0; i < origins.size(); ++i) {
        const auto found = std::find(m_bridgeStores.begin(), m_bridgeStores.end(), origins[i]);
        // A store registered both as road and as bridge is treated as a road.
        if (found != m_bridgeStores.end()
            && std::find(m_roadStores.begin(), m_roadStores.end(), origins[i]) == m_roadStores.end())
            bridgePosition[i] = static_cast<long>(found - m_bridgeStores.begin());
    }
    // The range is tested first because the result is used as an index, and ids also come from the
    // arcs' common lists.
    const auto isBridgeLayer = [&](long layer) {
        return layer >= 0 && static_cast<std::size_t>(layer) < origins.size()
            && bridgePosition[static_cast<std::size_t>(layer)] >= 0;
    };

    // Every shared arc of each bridge feature, in topology order; the map
    // keeps the bridges in (layer, FID) order.
    std::map<std::pair<long, int>, std::vector<const TopoArc*>> shared;
    for (const TopoArc* arc : topology->getTopoArcs()) {
        // An arc without common FIDs belongs to no second feature, so it adds nothing to a shared
        // length.
        if (arc == nullptr || arc->getLineString() == nullptr || arc->getCommonFIDs().empty())
            continue;
        std::vector<std::pair<long, int>> carried;
        // The arc's own feature is one carrier; the common list names the others.
        if (isBridgeLayer(arc->getLayerID()))
            carried.emplace_back(arc->getLayerID(), arc->getID());
        const auto& common = arc->getCommonFIDs();
        // The list is flat, with layer and FID in turn: 2, 17, 0, 5 means FID 17 of layer 2 and
        // FID 5 of layer 0. The k + 1 test keeps a lone last value from being read as a pair.
        for (std::size_t k = 0; k + 1 < common.size(); k += 2)
            if (isBridgeLayer(common[k]))
                carried.emplace_back(common[k], common[k + 1]);
        for (const auto& bridge : carried) {
            std::vector<const TopoArc*>& arcs = shared[bridge];
            // A bridge may be named more than once for the same arc; the arc must enter its length
            // only once.
            if (std::find(arcs.begin(), arcs.end(), arc) == arcs.end())
                arcs.push_back(arc);
        }
    }

    // Owns the geometries until the output has run, since addGeometry() is given bare pointers.
    std::vector<Geometry*> kept;
    OverlayOps::DataGeometryOutput output;
    output.setSourceLayers(m_bridgeStores);
    StoreList results;
    for (std::size_t j = 0; j < m_bridgeStores.size(); ++j)
        results.push_back(m_resultStores[j]);
    output.setResultLayers(results);
    for (const auto& entry : shared) {
        double length = 0.0;
        Geometries::MultiLineString* pieces = Geometries::GeometryFactory::createMultiLineString();
        for (const TopoArc* arc : entry.second) {
            length += arc->getLineString()->getLength();
            pieces->addLineString(*arc->getLineString());
        }
        // The limit itself is not enough: arcs of 12 and 9 make 21, which passes a limit of 20 but
        // not one of 21. Written this way, the test also drops a length that is not a number.
        if (!(length > m_limitLength)) {
            Geometries::GeometryFactory::destoryGeometry(pieces);
            continue;
        }
        // If merging yields nothing, the unmerged pieces are written instead. In both cases
        // exactly one geometry is left to release.
        Geometry* piece = GeosBridge::GeometryAlgo::lineMerge(pieces);
        if (piece != nullptr)
            Geometries::GeometryFactory::destoryGeometry(pieces);
        else
            piece = pieces;
        kept.push_back(piece);
        // The target is the position among the bridge layers, not the origin index: in the example
        // above, origin 3 writes to result 1.
        output.addGeometry(piece, entry.first.second,
                           static_cast<int32_t>(bridgePosition[static_cast<std::size_t>(entry.first.first)]));
    }
    // A run that keeps no bridge has nothing to write and did its work.
    const bool written = kept.empty() || output.outPutGeometry();
    // Runs after a failed output too, so the pieces are released either way.
    for (Geometry* piece : kept)
        Geometries::GeometryFactory::destoryGeometry(piece);
    return written;
}

} // namespace CartoKernel
} // namespace Vel
