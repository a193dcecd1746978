/*
 * Runs the seam split as a layer operator: it builds a topology from the source layers, lets the
 * kernel work on it and exports the outcome through the edit frame. The expected sequence is
 * layers and settings, buildTopology, splitSeam, exportResultData, then reset before another run.
 * Settings are not kept here but forwarded to the spatial check or the kernel. In splitSeam the
 * kernel first reports prepared arcs; source features they touch are read in and the topology is
 * built again before the kernel finishes. The position of a store in m_sources ties it to its
 * lists of feature ids.
 */
#include <CartoOps/boundary/DataBoundarySplitSeam.h>

#include <CartoKernel/split/BoundarySplitSeam.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>
#include <StoreTools/DataStoreFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::Topology;
using OverlayOps::TopologyPartBuilder;
using StoreCore::DataStore;
using StoreCore::LastError;

// The kernel comes from BoundarySplitSeam::create(), so it goes back through the matching destroy
// and not through delete.
void DataBoundarySplitSeam::KernelDeleter::operator()(BoundarySplitSeam* kernel) const
{
    BoundarySplitSeam::destroy(kernel);
}

void DataBoundarySplitSeam::GeometryDeleter::operator()(Geometries::Geometry* geometry) const
{
    Geometries::GeometryFactory::destoryGeometry(geometry);
}

DataBoundarySplitSeam::DataBoundarySplitSeam() : m_kernel(BoundarySplitSeam::create())
{
    m_frame.setIsOnlyArcBuilder(false);
}

DataBoundarySplitSeam::~DataBoundarySplitSeam()
{
    reset();
}

// Gives null both when memory runs out and when the kernel could not be made, so an operator from
// here has a kernel and the setters use it unchecked.
DataBoundarySplitSeam* DataBoundarySplitSeam::create()
{
    DataBoundarySplitSeam* op = new (std::nothrow) DataBoundarySplitSeam();
    // Deleting this half-made operator runs reset() from the destructor, which is why reset()
    // tests the kernel for null.
    if (op != nullptr && op->m_kernel == nullptr) {
        delete op;
        return nullptr;
    }
    return op;
}

void DataBoundarySplitSeam::destroy(DataBoundarySplitSeam*& op)
{
    delete op;
    op = nullptr;
}

// The new operator starts from defaults: layers, tolerances and kernel settings of this one are
// not carried over.
DataBoundarySplitSeam* DataBoundarySplitSeam::clone() const
{
    return create();
}

// Only for an operator made with new, and nothing may touch it after this call.
void DataBoundarySplitSeam::dispose()
{
    delete this;
}

// Adds to the sources already present and does not replace them; calling it twice with the same
// list registers each store twice.
void DataBoundarySplitSeam::setSourceLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addSourceLayer(store);
}

// The store is registered with the spatial check for the build and also remembered here, for the
// statistics query in widenAndRebuild and for registering it again in reset.
void DataBoundarySplitSeam::addSourceLayer(DataStore* store)
{
    getDataSpatialCheck()->addOriginDataStore(store);
    m_sources.push_back(store);
}

void DataBoundarySplitSeam::setResultLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        m_frame.addResultLayer(store);
}

void DataBoundarySplitSeam::addResultLayer(DataStore* store)
{
    m_frame.addResultLayer(store);
}

void DataBoundarySplitSeam::setResultErrorLayers(const StoreList& stores)
{
    m_errorLayers.insert(m_errorLayers.end(), stores.begin(), stores.end());
}

void DataBoundarySplitSeam::addResultErrorLayer(DataStore* store)
{
    m_errorLayers.push_back(store);
}

void DataBoundarySplitSeam::setFuzzyTolerance(double value)
{
    getDataSpatialCheck()->setFuzzyTolerance(value);
}

void DataBoundarySplitSeam::setIntersectionEpsilon(double value)
{
    getDataSpatialCheck()->setIntersectionEpsilon(value);
}

void DataBoundarySplitSeam::setRedundancyVertexTolerance(double value)
{
    getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

void DataBoundarySplitSeam::setLinkArcStyle(unsigned char style)
{
    getDataSpatialCheck()->setLinkArcStyle(style);
}

void DataBoundarySplitSeam::setMemeoryLinkFIDs(bool value)
{
    getDataSpatialCheck()->setMemeoryLinkFIDs(value);
}

void DataBoundarySplitSeam::setTesselationMode(bool value)
{
    getDataSpatialCheck()->setTesselationMode(value);
}

void DataBoundarySplitSeam::setPrecision(int precision)
{
    getDataSpatialCheck()->setPrecision(precision);
}

void DataBoundarySplitSeam::setBoundaryHorVerEpsilon(double value)
{
    m_kernel->setBoundaryHorVerEpsilon(value);
}

void DataBoundarySplitSeam::setBoundaryRelateArcInRoad(bool value)
{
    m_kernel->setBoundaryRelateArcInRoad(value);
}

void DataBoundarySplitSeam::setUpdateInsertPreparedArc(bool value)
{
    m_kernel->setUpdateInsertPreparedArc(value);
}

void DataBoundarySplitSeam::setSeamGridCount(std::uint64_t count)
{
    m_kernel->setSeamGridCount(count);
}

// Hands out whatever topology the kernel was last given: the frame's, or the one built again when
// splitSeam had to widen the input.
Topology* DataBoundarySplitSeam::getResultTopology() const
{
    return m_kernel->getTopology();
}

void DataBoundarySplitSeam::buildTopology()
{
    TopologyEditFrame::BuildSettings settings;
    // The overlay layer is optional; without it the settings go to the frame with no overlays.
    if (m_overlayLayer != nullptr) {
        TopologyEditFrame::OverlayLayer overlay;
        overlay.store = m_overlayLayer;
        settings.overlays.push_back(overlay);
    }
    m_frame.buildTopology(settings);
}

void DataBoundarySplitSeam::readRoadGeometry()
{
    // Three outcomes: null when there is no road layer or it has no features, an empty surface
    // when it has no polygons, otherwise the collected polygons, merged if asked.
    m_roadGeometry.reset();
    if (m_roadLayer == nullptr || m_roadLayer->GetFeatureCount(true) <= 0)
        return;
    // Lines and points give an empty road surface, not none: the kernel
    // then knows the roads were looked at.
    std::unique_ptr<Geometries::Geometry, GeometryDeleter> roads(Geometries::GeometryFactory::createMultiPolygon());
    Geometries::MultiPolygon* polygons = static_cast<Geometries::MultiPolygon*>(roads.get());
    // Reading goes through the layer's own cursor, so it is rewound before the loop to start at
    // the first feature and again afterwards for the next reader.
    m_roadLayer->ResetReading();
    while (StoreCore::Feature* feature = m_roadLayer->GetNextFeature()) {
        const Geometries::Geometry* geometry = feature->GetGeometry();
        if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
            polygons->addGeometry(const_cast<Geometries::Geometry*>(geometry), false);
        } else if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            // Multi polygons are taken apart so that the surface holds plain polygons only and is
            // not nested.
            for (const Geometries::Geometry* member : *static_cast<const Geometries::MultiPolygon*>(geometry))
                if (member != nullptr)
                    polygons->addGeometry(const_cast<Geometries::Geometry*>(member), false);
        }
        StoreCore::Feature::DestroyFeature(feature);
    }
    m_roadLayer->ResetReading();
    if (m_mergeRoadGeometry) {
        Geometries::Geometry* merged = GeosBridge::GeometryAlgo::unaryUnion(roads.get());
        // An empty surface has no union to make: it stays as it is.
        if (merged != nullptr)
            roads.reset(merged);
    }
    // Kept in a member because the kernel gets only a raw pointer to it, and that must stay valid
    // through postProcess.
    m_roadGeometry = std::move(roads);
}

// Expects the lines of the prepared arcs. On failure it leaves a reason in LastError and returns
// false.
bool DataBoundarySplitSeam::widenAndRebuild(const Geometries::Geometry& lines)
{
    OverlayOps::DataOverlayStatics* statics = OverlayOps::DataOverlayStatics::create();
    if (statics == nullptr)
        return LastError::fail("seam split", "the overlay statistics could not be made");
    statics->setOriginDataStores(m_sources);
    statics->setAssociationType(1);
    statics->setAreaRatio(0.1);
    statics->setLengthRatio(0);
    StoreCore::StoreCoreVectorT<StoreCore::StoreCoreVectorT<int>> touched;
    // Fills touched with one id list per source, in the order of m_sources. The list is local, so
    // the statistics object can go right after the query.
    statics->spatialFilterQuery(&lines, touched);
    OverlayOps::DataOverlayStatics::destroy(statics);

    OverlayOps::DataSpatialCheck& check = *getDataSpatialCheck();
    TopologyPartBuilder::IdLists& overlays = getPartBuilder()->getOverlays();
    // The index must stay in step across m_sources, touched and overlays, so a null source is
    // skipped but keeps its position.
    for (std::size_t i = 0; i < m_sources.size() && i < touched.size(); ++i) {
        if (m_sources[i] == nullptr)
            continue;
        // The part builder may hold fewer lists than there are sources; the missing ones are added
        // empty.
        if (overlays.size() <= i)
            overlays.resize(i + 1);
        StoreCore::StoreCoreVectorT<int> added;
        // Leaves only ids not yet in the overlay list: touched {2, 5, 9} against {2, 9} adds {5}.
        // Without this, features already read would be requested a second time.
        StoreTools::DataStoreFilter::aggregateOperate(touched[i], overlays[i], added,
                                                      StoreTools::AggregateType_Difference);
        if (added.empty())
            continue;
        check.addOriginDataStoreFilter(m_sources[i], added);
        // Read now: the part builder must not copy them unchanged as well.
        overlays[i].insert(overlays[i].end(), added.begin(), added.end());
    }
    // Built again even when no source gained an id. A reason already in LastError is reused, and
    // the general text serves only when there is none.
    if (!check.buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false))
        return LastError::fail("seam split", LastError::has() ? LastError::text()
                                                              : std::string("the topology was not built again"));
    return true;
}

void DataBoundarySplitSeam::splitSeam()
{
    // Cleared before the early return, so a call that does nothing does not keep the flag of an
    // earlier run.
    m_rebuilt = false;
    Topology* topology = m_frame.getTopology();
    // Nothing happens unless buildTopology has run and left the frame with a topology to process.
    if (!m_frame.getIsProcess() || topology == nullptr)
        return;
    BoundarySplitSeam& kernel = *m_kernel;
    kernel.setTopology(topology);
    kernel.setBoudaryBuffer(getPartBuilder()->getOverlayGeometry());
    // Reading the roads frees the surface handed to the kernel by an earlier run, so the new
    // pointer must be set before the kernel is used.
    readRoadGeometry();
    kernel.setRoadGeometry(m_roadGeometry.get());
    BoundarySplitSeam::ArcList prepared;
    kernel.preProcess(prepared);
    if (!prepared.empty()) {
        // The lines are cloned because the arcs belong to the topology that is about to be built
        // again, while the query needs them as one geometry.
        Geometries::GeoVectorT<Geometries::LineString*> copies;
        for (const TopoArc* arc : prepared)
            if (arc != nullptr && arc->getLineString() != nullptr)
                copies.push_back(static_cast<Geometries::LineString*>(arc->getLineString()->clone()));
        std::unique_ptr<Geometries::Geometry, GeometryDeleter> lines(
            Geometries::GeometryFactory::createMultiLineString(copies, true));
        if (lines && widenAndRebuild(*lines)) {
            m_rebuilt = true;
            // The kernel was working on the topology from before the rebuild, so it has to be
            // pointed at the new result before postProcess.
            kernel.setTopology(getDataSpatialCheck()->getTopology());
        }
    }
    // Runs in either case, also when no arcs were prepared and no rebuild was needed.
    kernel.postProcess();
}

bool DataBoundarySplitSeam::exportResultData()
{
    TopologyEditFrame::ExportSettings settings;
    settings.passCoorTransformResolution = true;
    return m_frame.exportResultData(settings);
}

// The overlay, road and error layers are forgotten and must be set again before the next run,
// while the sources stay.
void DataBoundarySplitSeam::reset()
{
    m_frame.reset();
    // The sources stay the operator's: they are the spatial check's first
    // origin stores again for the next build.
    for (DataStore* store : m_sources)
        getDataSpatialCheck()->addOriginDataStore(store);
    m_errorLayers.clear();
    m_overlayLayer = nullptr;
    m_roadLayer = nullptr;
    if (m_kernel != nullptr)
        m_kernel->reset();
    // Freed after the kernel's reset, since the kernel was given a raw pointer to this surface.
    m_roadGeometry.reset();
    m_rebuilt = false;
}

} // namespace CartoKernel
} // namespace Vel
