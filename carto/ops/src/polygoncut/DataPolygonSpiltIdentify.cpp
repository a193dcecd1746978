#include <CartoOps/polygoncut/DataPolygonSpiltIdentify.h>

#include "../polygonselect/SelectionRules.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kSplitIdentifyOperation = "identification of polygons to split";
// Reference features within this distance (units of the data) are put into
// the polygon's topology.
constexpr double kSplitCandidateDistance = 1.0;
// Every build step up to net and island polygons.
constexpr std::uint16_t kSplitIdentifyBuildSteps = 511;
constexpr int kSplitIdentifyQuadrantSegments = 16;
constexpr int kSplitIdentifySquareCap = 3;
constexpr int kSplitIdentifyRoundJoin = 1;
// The polygon's own id in its topology; the candidates follow from 1.
constexpr int kSplitPolygonId = 0;

struct SplitTopologyRelease {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};

struct SplitGeometryRelease {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};

// Whether the arc also runs along a reference feature: one of its entities
// other than the polygon itself.
bool carriesReference(const Algorithm::TopoArc* arc)
{
    for (const RefineKernel::TopologyArcFilter::LayerIdPair& entity :
        RefineKernel::TopologyArcFilter::getTopoArcInfo(arc, false))
        if (entity.second > kSplitPolygonId)
            return true;
    return false;
}

} // namespace

DataPolygonSpiltIdentify* DataPolygonSpiltIdentify::create()
{
    return new (std::nothrow) DataPolygonSpiltIdentify();
}

void DataPolygonSpiltIdentify::destroy(DataPolygonSpiltIdentify*& identify)
{
    delete identify;
    identify = nullptr;
}

void DataPolygonSpiltIdentify::reset()
{
    m_source = nullptr;
    m_reference = nullptr;
    m_output = nullptr;
}

double DataPolygonSpiltIdentify::commonShare(
    const Geometries::Polygon& polygon, GeometryUtilBufferNormalize& buffer) const
{
    std::unique_ptr<Geometries::Geometry, SplitGeometryRelease> near(
        buffer.getBuffer(&polygon, kSplitCandidateDistance));
    if (!near)
        return 0.0;
    StoreCore::StoreCoreVectorT<int> fids = StoreTools::DataStoreFilter::spatialFilterQuery(
        m_reference, near.get(), StoreCore::SpatialOperations_Intersects, false);
    if (fids.size() == 0)
        return 0.0;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> candidates;
    m_reference->GetFeature(fids, candidates);

    std::unique_ptr<Algorithm::Topology, SplitTopologyRelease> topology(Algorithm::Topology::createTopology());
    topology->setFuzzyTolerance(m_fuzzyTolerance);
    topology->setIntersectionEpsilon(m_intersectionEpsilon);
    topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    topology->addGeometry(&polygon, kSplitPolygonId, 0, 0, -1);
    int id = kSplitPolygonId;
    bool anyCandidate = false;
    for (StoreCore::Feature* candidate : candidates) {
        ++id;
        if (candidate != nullptr && candidate->GetGeometry() != nullptr) {
            topology->addGeometry(candidate->GetGeometry(), id, 0, 0, -1);
            anyCandidate = true;
        }
        StoreCore::Feature::DestroyFeature(candidate);
    }
    if (!anyCandidate)
        return 0.0;
    topology->dealNodeArcTopology(kSplitIdentifyBuildSteps);

    RefineKernel::TopologyArcFilter filter;
    filter.addTopoArc(topology->getTopoArcs());
    filter.buildEntityArcInfo();
    RefineKernel::TopologyArcFilter::TopoArcVector boundary;
    filter.searchTopoArcs(kSplitPolygonId, 0, boundary);
    double total = 0.0;
    double common = 0.0;
    for (const Algorithm::TopoArc* arc : boundary) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        const double length = arc->getLineString()->getLength();
        total += length;
        if (carriesReference(arc))
            common += length;
    }
    return total > 0.0 ? common / total : 0.0;
}

bool DataPolygonSpiltIdentify::process()
{
    if (m_source == nullptr || m_output == nullptr || m_reference == nullptr)
        return StoreCore::LastError::fail(kSplitIdentifyOperation, "needs source, reference and output layers");
    if (!(m_lengthRate > 0.0))
        return StoreCore::LastError::fail(kSplitIdentifyOperation, "the length rate is not positive");
    if (m_lengthRate > 1.0)
        m_lengthRate = 1.0;
    GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(m_reference));
    buffer.setQuadrantSegments(kSplitIdentifyQuadrantSegments);
    buffer.setEndCapStyle(kSplitIdentifySquareCap);
    buffer.setJoinStyle(kSplitIdentifyRoundJoin);

    m_output->SetUpdateSpatialIndex(false);
    // The block lists outlive the reader, which releases its last block.
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(m_source);
    reader.resetReading(false);
    bool ok = true;
    while (ok && reader.getNextBlock(fids, features)) {
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> kept;
        for (StoreCore::Feature* feature : features) {
            const Geometries::Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr || geometry->getGeometryType() != Geometries::GeometryType_Polygon)
                continue;
            if (m_lengthRate < commonShare(*static_cast<const Geometries::Polygon*>(geometry), buffer))
                kept.push_back(feature->Clone());
        }
        if (kept.size() > 0 && !m_output->InsertFeature(kept))
            ok = StoreCore::LastError::fail(std::string(kSplitIdentifyOperation) + " output layer "
                    + selectionLayerName(m_output), "refused the selected polygons");
        for (StoreCore::Feature* feature : kept)
            StoreCore::Feature::DestroyFeature(feature);
    }
    m_output->SetUpdateSpatialIndex(true);
    m_output->ResetReading();
    return ok;
}

} // namespace CartoKernel
} // namespace Vel
