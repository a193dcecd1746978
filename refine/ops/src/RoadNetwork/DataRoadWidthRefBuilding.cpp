/*
 * Estimates the width of each road arc from the buildings around it and writes the arcs with that
 * width as text. process builds the topology, measures arc by arc with a buffer and the kernel,
 * optionally spreads the widths along each road, and exports. m_widths links these steps: it is
 * keyed by the topology's arc pointers and holds only widths above 0, so a missing entry means
 * that no width was found. The order is fixed, because the entries are only good for the topology
 * they were measured on.
 */
#include <RefineOps/RoadNetwork/DataRoadWidthRefBuilding.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include "../Frame/DataOperatorWrite.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <RefineKernel/RoadNetwork/RoadWidthRefBuilding.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <new>
#include <set>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Geometry;
using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

const char* const kRoadWidthStep = "road widths from buildings";
const unsigned char kRoadWidthPropagate = 0x01;

// The width of the first spoke at the node, other than the arc, that
// belongs to the entity's arcs with a width.
bool roadWidthAtNode(const TopoNode* node, const TopoArc* arc, const std::set<const TopoArc*>& measured,
                     const DataRoadWidthRefBuilding::ArcWidths& widths, double& width)
{
    if (node == nullptr)
        return false;
    // Only arcs in measured count, so a crossing road with a known width does not pass it on. With
    // several candidates the first spoke in the node's order wins; they are not averaged.
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke == arc || measured.count(spoke) == 0)
            continue;
        // The lookup cannot fail, because propagateWidths fills measured only with arcs that have
        // an entry in widths.
        width = widths.at(spoke);
        return true;
    }
    return false;
}

} // namespace

DataRoadWidthRefBuilding::DataRoadWidthRefBuilding() : m_kernel(RefineKernel::RoadWidthRefBuilding::create()) {}

DataRoadWidthRefBuilding::~DataRoadWidthRefBuilding()
{
    reset();
}

DataRoadWidthRefBuilding* DataRoadWidthRefBuilding::create()
{
    // Unlike a missing operator, a missing kernel is not a failure here: process tries to create
    // it again.
    return new (std::nothrow) DataRoadWidthRefBuilding();
}

void DataRoadWidthRefBuilding::destroy(DataRoadWidthRefBuilding*& op)
{
    delete op;
    op = nullptr;
}

void DataRoadWidthRefBuilding::reset()
{
    m_frame.emptyReader();
    if (m_kernel != nullptr)
        m_kernel->reset();
    m_flagFields.clear();
    m_buildings.clear();
    m_widths.clear();
}

void DataRoadWidthRefBuilding::addLineSourceLayer(DataStore* store)
{
    if (store == nullptr)
        return;
    // The reader needs the store to build the topology, and the export needs m_sources to name the
    // source layers, so both get it.
    m_frame.addSourceLayer(store);
    m_sources.push_back(store);
}

void DataRoadWidthRefBuilding::addBuildingLayer(DataStore* store)
{
    if (store != nullptr)
        m_buildings.push_back(store);
}

void DataRoadWidthRefBuilding::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

void DataRoadWidthRefBuilding::addFlagField(const char* name)
{
    // Empty names are ignored along with null ones, so each stored entry is a usable string for
    // the export.
    if (name != nullptr && *name != '\0')
        m_flagFields.emplace_back(name);
}

// Each expansion forwards its value to the reader's method of the same name. The value is lost if
// there is no reader at that moment.
#define VEL_ROAD_WIDTH_READER_SETTER(name, type)                                                               \
    void DataRoadWidthRefBuilding::name(type value)                                                            \
    {                                                                                                          \
        if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())                                           \
            check->name(value);                                                                                \
    }
VEL_ROAD_WIDTH_READER_SETTER(setMemeoryLinkFIDs, bool)
VEL_ROAD_WIDTH_READER_SETTER(setLinkArcStyle, unsigned char)
VEL_ROAD_WIDTH_READER_SETTER(setTopoProcessType, int)
VEL_ROAD_WIDTH_READER_SETTER(addNameFields, const char*)
VEL_ROAD_WIDTH_READER_SETTER(setImportTopoConnectionString, const char*)
VEL_ROAD_WIDTH_READER_SETTER(setExportTopoConnectionString, const char*)
#undef VEL_ROAD_WIDTH_READER_SETTER

void DataRoadWidthRefBuilding::buildTopology()
{
    m_frame.roadBuild(m_tolerances);
}

bool DataRoadWidthRefBuilding::process()
{
    LastError::clear();
    // Written as a negation so that NaN is refused too; a test for <= 0 would let it pass.
    if (!(m_maxBufferWidth > 0))
        return LastError::fail(kRoadWidthStep, "the max buffer width " + numberText(m_maxBufferWidth)
                                                   + " is not above 0");
    // The build is requested on every run, and its outcome is judged by whether a topology exists
    // afterwards. LastError was cleared above, so any text found now comes from this run.
    buildTopology();
    Algorithm::Topology* topology = m_frame.getTopology();
    if (topology == nullptr)
        return LastError::fail(kRoadWidthStep, LastError::has() ? LastError::text()
                                                                 : std::string("no road topology could be built"));
    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::RoadWidthRefBuilding::create());
    if (m_kernel == nullptr)
        return LastError::fail(kRoadWidthStep, "no memory for the kernel");
    m_kernel->setDensityThreshold(m_densityThreshold);
    m_kernel->setMaxBufferWidth(m_maxBufferWidth);
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> buffer(CartoKernel::GeometryUtilBufferNormalize::create());
    if (buffer == nullptr)
        return LastError::fail(kRoadWidthStep, "no memory for the buffer maker");
    // The buffer maker works with the topology's own tolerances, so the zones are made with the
    // same precision as the arcs.
    buffer->setFuzzyTolerance(topology->getFuzzyTolerance());
    buffer->setIntersectionEpsilon(topology->getIntersectionEpsilon());
    buffer->setRedundancyVertexTolerance(topology->getRedundancyVertexTolerance());

    // Widths from an earlier run must go, since their keys may point to arcs that no longer exist.
    m_widths.clear();
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        const double width = measureArc(arc, *buffer);
        // Arcs with no width are left out and not stored as 0. Propagation takes a missing entry
        // as open and would treat a stored 0 as a measured width.
        if (width > 0)
            m_widths[arc] = width;
    }
    // Only the lowest bit matters: a style of 3 propagates and a style of 2 does not. With no
    // measured arc there is nothing to spread.
    if ((m_modeStyle & kRoadWidthPropagate) != 0 && !m_widths.empty())
        propagateWidths(topology, m_widths);
    return exportResultData();
}

double DataRoadWidthRefBuilding::measureArc(TopoArc* arc, CartoKernel::GeometryUtilBufferNormalize& buffer)
{
    // The zone around the arc, made with the max buffer width, selects the candidate buildings. An
    // arc without a zone counts as having no width.
    OperatorGeometryPtr zone(buffer.getBuffer(arc->getLineString(), m_maxBufferWidth));
    if (zone == nullptr)
        return 0;
    std::vector<Geometries::Polygon*> polygons;
    for (DataStore* layer : m_buildings) {
        StoreCoreVectorT<int> fids = StoreTools::DataStoreFilter::spatialFilterQuery(
            layer, zone.get(), StoreCore::SpatialOperations_Intersects, false);
        if (fids.empty())
            continue;
        OperatorFetchedFeatures fetched;
        layer->GetFeature(fids, fetched.list);
        for (Feature* feature : fetched.list) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<const Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(feature->GetGeometry(), parts);
            for (const Geometry* part : parts)
                if (part != nullptr && part->getGeometryType() == Geometries::GeometryType_Polygon)
                    polygons.push_back(static_cast<Geometries::Polygon*>(part->clone()));
        }
    }
    zone.reset();
    // Returning here leaves the kernel untouched, and no clones exist that would need freeing.
    if (polygons.empty())
        return 0;
    // The kernel destroys a line it takes: the arc's own line stays the
    // topology's.
    m_kernel->setLineString(arc->getLineString(), false);
    // The flag is true here, in contrast to the line above: the clones have no other owner, and
    // this method does not free them.
    for (Geometries::Polygon* polygon : polygons)
        m_kernel->addBuildingPolygon(polygon, true);
    double width = 0;
    // A kernel that fails leaves the width at 0, which process treats as not measured.
    if (m_kernel->process())
        width = m_kernel->getRoadWidth();
    // The width is read before the reset, which also clears this arc's line and buildings for the
    // next call.
    m_kernel->reset();
    return width;
}

void DataRoadWidthRefBuilding::propagateWidths(Algorithm::Topology* topology, ArcWidths& widths)
{
    if (topology == nullptr)
        return;
    KernelPtr<RefineKernel::TopologyArcFilter> index(RefineKernel::TopologyArcFilter::create());
    // Without the index the step is skipped, and the measured widths are exported as they are.
    if (index == nullptr)
        return;
    index->reset();
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            index->addTopoArc(arc);
    // Arcs are grouped into roads by name ID together with layer ID, so equal name IDs from two
    // layers do not share widths. Both switches must be set before the groups are built.
    index->setIdentityWithNameID(true);
    index->setIdentityWithNameIDRefLayerID(true);
    index->buildEntityArcInfo();
    for (std::uint64_t e = 0; e < index->getEntityCount(); ++e) {
        int id = 0;
        int layerId = 0;
        RefineKernel::TopologyArcFilter::TopoArcVector arcs;
        index->getEntityInfo(e, id, layerId, arcs);
        // Every pass assigns at least one arc, so the passes end after as
        // many as the road has arcs.
        for (std::size_t pass = 0; pass <= arcs.size(); ++pass) {
            // Both lists are made anew in each pass, so arcs that got a width in the last pass now
            // serve as sources for their neighbours.
            std::set<const TopoArc*> measured;
            std::vector<TopoArc*> open;
            for (TopoArc* arc : arcs) {
                if (arc == nullptr)
                    continue;
                if (widths.count(arc) != 0)
                    measured.insert(arc);
                else
                    open.push_back(arc);
            }
            // A road without any measured arc stays without widths, and a road without open arcs
            // is finished.
            if (measured.empty() || open.empty())
                break;
            // New widths are held back until the pass is over, so the order of the arcs does not
            // matter. In a chain with widths 6, open, open, 10, the first pass gives 6 and 10 to
            // the middle arcs; writing at once would let the second one average 6 and 10 to 8.
            std::vector<std::pair<const TopoArc*, double>> assigned;
            for (TopoArc* arc : open) {
                double atStart = 0;
                double atEnd = 0;
                const bool start = roadWidthAtNode(arc->getStartNode(), arc, measured, widths, atStart);
                const bool end = roadWidthAtNode(arc->getEndNode(), arc, measured, widths, atEnd);
                // Known widths at both ends are averaged, so an open arc between 6 and 10 gets 8.
                // With only one known end its width is taken over.
                if (start && end)
                    assigned.emplace_back(arc, (atStart + atEnd) / 2);
                else if (start || end)
                    assigned.emplace_back(arc, start ? atStart : atEnd);
            }
            // The remaining open arcs touch no measured arc of their road, and further passes
            // could not change that.
            if (assigned.empty())
                break;
            for (const auto& entry : assigned)
                widths[entry.first] = entry.second;
        }
    }
}

bool DataRoadWidthRefBuilding::exportResultData()
{
    if (m_sources.empty())
        return LastError::fail(kRoadWidthStep, "no line source layer was given");
    if (m_outputs.empty())
        return LastError::fail(kRoadWidthStep, "no output layer was given");
    Algorithm::Topology* topology = m_frame.getTopology();
    if (topology == nullptr)
        return LastError::fail(kRoadWidthStep, "no road topology has been built");
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    // Writing the topology itself is optional and depends on an export connection string being
    // set. If it fails, no arcs are written.
    if (check != nullptr && *check->getExportTopoConnectionString() != '\0' && !check->exportTopology(true, false))
        return LastError::fail(kRoadWidthStep, LastError::has() ? LastError::text()
                                                                 : std::string("the topology cannot be written"));
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_sources);
    builder.setResultLayers(m_outputs);
    builder.setTopology(topology);
    for (const std::string& field : m_flagFields)
        builder.addFlagField(field.c_str());
    // Arcs without a width are flagged as well, with the text for 0, so the output also holds the
    // roads that have no buildings near them.
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const auto width = m_widths.find(arc);
        const std::string text = numberText(width != m_widths.end() ? width->second : 0.0);
        builder.addFlagArc(arc);
        builder.addFlagArcContent(arc, text.c_str());
    }
    builder.setIdentityWithNameID(false);
    builder.setRestuctEntity(false);
    builder.setArcEntityStyle(1);
    const bool ok = builder.restructGeometry();
    // The layer list is taken back from the builder before the result is tested, so m_outputs
    // follows the builder even when the write failed.
    m_outputs = builder.getResultLayers();
    if (!ok)
        return LastError::fail(kRoadWidthStep, LastError::has() ? LastError::text()
                                                                 : std::string("the arcs cannot be written"));
    return true;
}

} // namespace RefineOps
} // namespace Vel
