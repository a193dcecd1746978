/*
 * Finds faces of a polygon layer that repair lines run into and draws centre lines through them.
 * The source layers are built into a topology, whose faces are filtered by layer id; each accepted
 * face is cloned together with the repair arcs touching it, and the skeleton lines of the clone
 * are collected in m_centerLines. The calls have to come in this order: layers and settings,
 * buildTopology(), dealRepairProcess(), exportResultData(). m_polygonLayerId and
 * m_repairLineLayerId decide which arcs count as polygon boundary and which as repair lines.
 */
#include <RefineOps/LineEdit/TopoLineRepair.h>

#include <CartoKernel/split/PolygonSplit.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <new>

namespace Vel {
namespace RefineOps {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using StoreCore::LastError;

namespace {

struct RepairTopologyDeleter {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// An arc shared by several layers carries one layer id itself and the others as pairs, so both
// places are searched. With common ids {3, 17, 5, 8} the loop compares 3 and 5; 17 and 8 are
// feature ids and could give false matches if k advanced by 1.
bool repairSharesLayer(const TopoArc* arc, int layerId)
{
    if (arc->getLayerID() == layerId)
        return true;
    // Pairs of (layer id, feature id).
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    for (std::size_t k = 0; k < common.size(); k += 2)
        if (common[k] == layerId)
            return true;
    return false;
}

} // namespace

TopoLineRepair::~TopoLineRepair()
{
    reset();
}

TopoLineRepair* TopoLineRepair::create()
{
    return new (std::nothrow) TopoLineRepair();
}

void TopoLineRepair::destroy(TopoLineRepair*& op)
{
    delete op;
    op = nullptr;
}

// m_centerLines owns its geometries: they are clones made in dealRepairProcess(), so they are
// destroyed before the list is emptied.
void TopoLineRepair::clearCenterLines()
{
    for (Geometries::Geometry*& line : m_centerLines)
        Geometries::GeometryFactory::destoryGeometry(line);
    m_centerLines.clear();
}

void TopoLineRepair::reset()
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->reset(false);
    clearCenterLines();
}

void TopoLineRepair::addOriginDataStore(StoreCore::DataStore* store)
{
    m_frame.addSourceLayer(store);
}

void TopoLineRepair::setFuzzyTolerance(double value)
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->setFuzzyTolerance(value);
}

void TopoLineRepair::setIntersectionEpsilon(double value)
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->setIntersectionEpsilon(value);
}

void TopoLineRepair::setRedundancyVertexTolerance(double value)
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->setRedundancyVertexTolerance(value);
}

void TopoLineRepair::setTesselationMode(bool value)
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->setTesselationMode(value);
}

void TopoLineRepair::setPrecision(int value)
{
    if (auto* check = m_frame.getDataSpatialCheck())
        check->setPrecision(value);
}

// Returns true whenever a topology exists, even if some features could not be read. In that case
// LastError still holds a message, so a caller has to go by the return value to tell failure from
// a partial build.
bool TopoLineRepair::buildTopology()
{
    LastError::clear();
    OverlayOps::DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("line repair", "the operator has no topology reader");
    if (check->getOriginDataStoreCount() == 0)
        return LastError::fail("line repair", "no layer was given");
    check->setTopoProcessType(511);
    // What could be read is built.
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some source features could not be read");
    return check->getTopology() != nullptr;
}

// True when each non-null arc of the boundary belongs to the polygon layer, alone or shared. One
// arc that comes from a repair line only is enough to reject the face.
bool TopoLineRepair::isNetPolygonRight(const NetPolygon* polygon) const
{
    for (const TopoArc* arc : polygon->getTopoArcs())
        if (arc != nullptr && !repairSharesLayer(arc, m_polygonLayerId))
            return false;
    return true;
}

// Tests one interior point of the face instead of the whole face. The point is taken from the
// polygon with its islands, so that it does not fall into a hole. m_polygonLayerId serves as the
// index of the source layer, hence the range check; if the store, the face or the point cannot be
// had, the answer is false.
bool TopoLineRepair::isInPolygonLayer(const NetPolygon* polygon) const
{
    OverlayOps::DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr || m_polygonLayerId < 0
        || static_cast<std::size_t>(m_polygonLayerId) >= check->getOriginDataStoreCount())
        return false;
    StoreCore::DataStore* store = check->getOriginDataStore(static_cast<std::uint64_t>(m_polygonLayerId));
    const Geometries::Polygon* face = polygon->getPolygonWithIsland();
    if (store == nullptr || face == nullptr)
        return false;
    std::unique_ptr<Geometries::Geometry, void (*)(const Geometries::Geometry*)> inside(
        GeosBridge::GeometryAlgo::getInteriorPoint(face), Geometries::GeometryFactory::destoryGeometry);
    if (inside == nullptr)
        return false;
    StoreCore::StoreCoreVectorT<int> ids =
        store->CriteriaQuery(nullptr, inside.get(), StoreCore::SpatialOperations_Intersects);
    bool found = false;
    if (!ids.empty()) {
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        store->GetFeature(ids, features);
        // The query result is tested again against each feature's own geometry. The loop runs on
        // after a hit because it also destroys the fetched features.
        for (StoreCore::Feature* feature : features) {
            if (!found && feature != nullptr && feature->GetGeometry() != nullptr
                && GeosBridge::GeometryAlgo::intersects(feature->GetGeometry(), inside.get()))
                found = true;
            StoreCore::Feature::DestroyFeature(feature);
        }
    }
    store->ResetReading();
    return found;
}

bool TopoLineRepair::isRepairArc(const TopoArc* arc) const
{
    return repairSharesLayer(arc, m_repairLineLayerId);
}

bool TopoLineRepair::dealRepairProcess()
{
    clearCenterLines();
    Topology* topology = m_frame.getTopology();
    if (topology == nullptr)
        return LastError::fail("line repair", "no topology has been built");
    for (NetPolygon* polygon : topology->getNetPolygons()) {
        if (polygon == nullptr || !isNetPolygonRight(polygon))
            continue;
        // Holds each arc once, while met below counts meetings. A repair line with both ends on
        // the face gives met = 2 and one entry here, and so passes the count test; a lone line
        // with one end on it gives 1 and the face is skipped.
        Algorithm::TopoSerialSet<TopoArc> gathered;
        for (TopoArc* arc : polygon->getTopoArcs())
            if (arc != nullptr)
                gathered.insert(arc);
        // An arc met at two nodes counts twice.
        std::size_t met = 0;
        for (TopoNode* node : polygon->getTopoNodes()) {
            if (node == nullptr)
                continue;
            for (TopoArc* arc : node->getArcSpokes()) {
                if (arc == nullptr || !isRepairArc(arc))
                    continue;
                ++met;
                gathered.insert(arc);
            }
        }
        // A gap that polygons of the layer close around is bounded by the
        // layer as well, but a centre line there would run outside it.
        if (met < 2 || !isInPolygonLayer(polygon))
            continue;
        Algorithm::AlgorithmVectorT<TopoArc*> arcs;
        for (TopoArc* arc : gathered)
            arcs.push_back(arc);
        // The clone is worked on apart from the main topology, which dealPsudoNode() would
        // otherwise change while its faces are being walked.
        std::unique_ptr<Topology, RepairTopologyDeleter> face(RefineKernel::TopologyFilter::clone(arcs, true));
        if (face == nullptr)
            continue;
        face->setLinkArcStyle(0);
        face->dealPsudoNode();
        for (NetPolygon* part : face->getNetPolygons()) {
            if (part == nullptr || !isNetPolygonRight(part) || part->getTopoNodes().size() < 2)
                continue;
            CartoKernel::PolygonSplit split;
            split.setSourcePolygon(part);
            split.calcSkeletonLines();
            // split goes away at the end of this iteration, so its lines are cloned.
            for (const Geometries::Geometry* line : split.getSkeletonLines())
                if (line != nullptr)
                    m_centerLines.push_back(line->clone());
        }
    }
    return true;
}

bool TopoLineRepair::exportResultData()
{
    LastError::clear();
    if (m_result == nullptr)
        return LastError::fail("line repair", "no result layer was given");
    StoreCore::Feature templateFeature(-1, "", m_result->GetFeatureSchema());
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> block;
    auto release = [&block]() {
        for (StoreCore::Feature* feature : block)
            StoreCore::Feature::DestroyFeature(feature);
        block.clear();
    };
    bool ok = true;
    // Index updates are held back during the inserts and switched on again below, whether or not
    // an insert failed; a return from inside the loop would leave them off.
    m_result->SetUpdateSpatialIndex(false);
    for (std::size_t i = 0; i < m_centerLines.size() && ok; ++i) {
        templateFeature.SetFID(-1);
        templateFeature.SetGeometry(m_centerLines[i]->clone(), true);
        block.push_back(templateFeature.Clone());
        if (block.size() == kInsertBlock || i + 1 == m_centerLines.size()) {
            ok = m_result->InsertFeature(block);
            release();
        }
    }
    release();
    m_result->SetUpdateSpatialIndex(true);
    m_result->ResetReading();
    if (!ok)
        return LastError::fail("line repair", "the result layer refused the centre lines");
    return true;
}

} // namespace RefineOps
} // namespace Vel
