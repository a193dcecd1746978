/*
 * Turns pairs of lines into polygons that carry the attributes of the source feature bounding most
 * of their outline. Source layers are added first, then buildTopology() makes a topology in the
 * frame, process() hands it to the kernel, and exportResultData() repairs its arcs, forms polygons
 * and writes those touched by a linking arc. The frame holds the layers and the topology, while
 * the kernel holds the linking settings, so each setter passes its value to one of the two.
 */
#include <RefineOps/DoubleLine/DataDoublePolylineEntity.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/DoubleLine/DoublePolylineEntity.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using RefineKernel::DoublePolylineEntity;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// The layer id a linking arc of the kernel carries.
constexpr int kDoublePolylineLinkLayer = -1;

using DoublePolylinePair = std::pair<int, int>;

// The (layer, feature) pair that bounds the polygon with the most arcs (the
// lower layer, then the lower FID, on a tie); false when no linking arc
// touches the polygon or no source pair bounds it.
bool doublePolylineOwner(const Algorithm::NetPolygon& polygon, DoublePolylinePair& owner)
{
    // Linking arcs only prove that the polygon lies between linked lines. They are never counted
    // for an owner, because their layer id names no source layer.
    bool linked = false;
    std::map<DoublePolylinePair, std::size_t> arcsOf;
    for (const TopoArc* arc : polygon.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        std::vector<DoublePolylinePair> pairs{{arc->getLayerID(), arc->getID()}};
        // A flat list of layer and feature numbers in turn: 0, 5, 1, 7 stands for the pairs (0, 5)
        // and (1, 7). A single number left at the end is ignored.
        const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
        for (std::size_t k = 0; k + 1 < common.size(); k += 2)
            pairs.emplace_back(common[k], common[k + 1]);
        // An arc may name the same pair as its own and as a shared one. Removing repeats makes it
        // count once per pair.
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        for (const DoublePolylinePair& pair : pairs) {
            if (pair.first == kDoublePolylineLinkLayer)
                linked = true;
            else if (pair.first >= 0 && pair.second >= 0)
                ++arcsOf[pair];
        }
    }
    if (!linked || arcsOf.empty())
        return false;
    // The map walks pairs in ascending order, so the first with the most
    // arcs wins the ties.
    std::size_t most = 0;
    // If (0, 5) and (1, 2) both bound two arcs, the strict comparison keeps (0, 5).
    for (const auto& entry : arcsOf)
        if (entry.second > most) {
            most = entry.second;
            owner = entry.first;
        }
    return true;
}

} // namespace

DataDoublePolylineEntity* DataDoublePolylineEntity::create()
{
    return new DataDoublePolylineEntity();
}

void DataDoublePolylineEntity::destroy(DataDoublePolylineEntity*& operation)
{
    delete operation;
    operation = nullptr;
}

DataDoublePolylineEntity::DataDoublePolylineEntity() : m_kernel(DoublePolylineEntity::create()) {}

DataDoublePolylineEntity::~DataDoublePolylineEntity()
{
    reset();
}

void DataDoublePolylineEntity::addSourceLayer(DataStore* store)
{
    m_frame.addSourceLayer(store);
}

void DataDoublePolylineEntity::setDistanceEpsilon(double value) { m_kernel->setDistanceEpsilon(value); }
void DataDoublePolylineEntity::setFuzzyTolerance(double value) { m_kernel->setFuzzyTolerance(value); }
void DataDoublePolylineEntity::setIntersectionEpsilon(double value) { m_kernel->setIntersectionEpsilon(value); }
void DataDoublePolylineEntity::setRedundancyVertexTolerance(double value)
{
    m_kernel->setRedundancyVertexTolerance(value);
}
void DataDoublePolylineEntity::setLinkArcStyle(unsigned char value) { m_kernel->setLinkArcStyle(value); }
void DataDoublePolylineEntity::setAngleEpsilon(double value) { m_kernel->setAngleEpsilon(value); }
void DataDoublePolylineEntity::setIsCutMode(bool value) { m_kernel->isCutMode(value); }
// The setters ending in _Source act on the spatial check of the frame, whereas those of the same
// name without it act on the kernel.
void DataDoublePolylineEntity::setFuzzyTolerance_Source(double value)
{
    m_frame.getDataSpatialCheck()->setFuzzyTolerance(value);
}
void DataDoublePolylineEntity::setIntersectionEpsilon_Source(double value)
{
    m_frame.getDataSpatialCheck()->setIntersectionEpsilon(value);
}
void DataDoublePolylineEntity::setRedundancyVertexTolerance_Source(double value)
{
    m_frame.getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}
void DataDoublePolylineEntity::setPrecision(int precision) { m_frame.getDataSpatialCheck()->setPrecision(precision); }
void DataDoublePolylineEntity::setTesselationMode(bool value)
{
    m_frame.getDataSpatialCheck()->setTesselationMode(value);
}

Algorithm::Topology* DataDoublePolylineEntity::getTopology() const
{
    return m_kernel->getTopology();
}

// The link style is read from the kernel, so frame and kernel start from the same value. A style
// set after this call reaches the kernel alone.
bool DataDoublePolylineEntity::buildTopology()
{
    TopologyOperatorFrame::BuildSettings settings;
    settings.memoryLinkFIDs = m_memoryLinkFIDs;
    settings.linkArcStyle = m_kernel->getLinkArcStyle();
    if (!m_frame.standardBuild(settings))
        return LastError::fail("double polylines to entities", "no source layer to build a topology from");
    return true;
}

bool DataDoublePolylineEntity::process()
{
    Algorithm::Topology* topology = m_frame.getTopology();
    if (topology == nullptr)
        return LastError::fail("double polylines to entities", "no topology has been built");
    // The kernel works on the frame's topology itself, and the export later asks the kernel for
    // it. Hence buildTopology() has to come before this and process() before the export.
    m_kernel->setTopology(topology);
    m_kernel->process();
    return true;
}

// Writes to the first result layer only and leaves the error layers untouched. The topology is
// changed by the repairs, so it is not the same after an export as before.
bool DataDoublePolylineEntity::exportResultData(StoreCore::StoreCoreVectorT<DataStore*>& results,
                                                StoreCore::StoreCoreVectorT<DataStore*>&)
{
    const StoreCore::StoreCoreVectorT<DataStore*> origins = m_frame.getOriginDataStores();
    Algorithm::Topology* topology = m_kernel->getTopology();
    if (origins.empty())
        return LastError::fail("double polylines to entities", "no source layer");
    if (results.empty() || results[0] == nullptr)
        return LastError::fail("double polylines to entities", "no result layer");
    if (topology == nullptr)
        return LastError::fail("double polylines to entities", "no topology has been built");

    topology->dealArcSelfIntersection();
    topology->dealArcsIntersection();
    topology->dealRedundancyVertex();
    topology->dealNodeFitting();
    topology->dealDuplicateArcs();
    topology->dealPsudoNode();
    topology->dealLongDangleArcExtend();
    topology->dealShortDangleArc(true);
    // Comes last, because the polygons are to be formed from the arcs as the steps above leave
    // them.
    topology->buildTopoPolygon();

    OverlayOps::ResultWriter writer(results[0]);
    for (Algorithm::NetPolygon* polygon : topology->getNetPolygons()) {
        DoublePolylinePair owner;
        // The layer number of the owner is used as an index into the source layers, so it is
        // checked against their count. It cannot be negative, as such pairs are never counted.
        if (polygon == nullptr || !doublePolylineOwner(*polygon, owner)
            || static_cast<std::size_t>(owner.first) >= origins.size() || origins[owner.first] == nullptr)
            continue;
        const Geometries::Polygon* ring = polygon->getPolygon();
        // The fetched feature has to be destroyed on both ways out: when the polygon has no ring,
        // and after it has been added to the writer.
        StoreCore::Feature* feature = origins[owner.first]->GetFeature(owner.second);
        if (ring == nullptr || feature == nullptr) {
            if (feature != nullptr)
                StoreCore::Feature::DestroyFeature(feature);
            continue;
        }
        // Attributes come from the owner and the shape from the polygon. The ring is cloned
        // because the original stays with the topology's polygon.
        writer.add(*feature, ring->clone());
        StoreCore::Feature::DestroyFeature(feature);
    }
    // The stored error text is passed on if there is one, so a general message appears only when
    // no cause was recorded.
    if (!writer.flush())
        return LastError::fail("double polylines to entities", LastError::has() ? LastError::text()
                                                                                : std::string("a polygon was refused"));
    return true;
}

// The frame supplies the layers for the given paths, and the callback fills them through the
// overload above, so both ways of exporting share the same steps.
bool DataDoublePolylineEntity::exportResultData(StoreCore::StoreCoreVectorT<const char*>& resultPaths,
                                                StoreCore::StoreCoreVectorT<const char*>& errorPaths)
{
    return m_frame.exportToPaths(resultPaths, &errorPaths, m_frame.getOriginDataStores(), true,
                                 [this](StoreCore::StoreCoreVectorT<DataStore*>& results,
                                        StoreCore::StoreCoreVectorT<DataStore*>& errors) {
                                     return exportResultData(results, errors);
                                 },
                                 Geometries::GeometryType_Polygon);
}

void DataDoublePolylineEntity::reset()
{
    m_frame.emptyReader();
    m_kernel->reset();
}

} // namespace RefineOps
} // namespace Vel
