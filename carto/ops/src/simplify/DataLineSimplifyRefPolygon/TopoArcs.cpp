/*
 * Simplifies source lines as arcs of one topology that also holds the reference polygon layers.
 * Work runs in two passes: arcs lying in a reference polygon go through the kernel with that
 * polygon, and the remaining arcs are simplified against whatever arcs run close by. Both passes
 * read the topology as it was built and only collect replacement lines; these are put in together
 * afterwards, and the features are then rebuilt from their arcs. The layer index of an arc ties
 * the steps together, since it selects the store, tolerance and method and tells source arcs from
 * polygon arcs.
 */
#include <CartoOps/simplify/DataLineSimplifyRefPolygon.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineSimplifyRefPolygon.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

using Algorithm::TopoArc;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

const char* const kTopoArcsSubject = "line simplification on topology arcs";
// Self-intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes; no polygons.
constexpr std::uint64_t kTopoArcsBuildSteps = 63;
constexpr unsigned char kTopoArcsLinkStyle = 7;
// This value includes the in-polygon bit. The neighbour pass instead takes the caller's mode with
// that bit removed, so a caller's 0x11 becomes 0x10 there.
constexpr unsigned char kTopoArcsPolygonPassMode = 0x11;
constexpr unsigned char kTopoArcsInPolygonBit = 0x01;

// A store without a schema counts as no polygon layer, so the polygon pass skips it. The store
// itself must not be null.
bool topoArcsIsPolygonLayer(DataStore* store)
{
    const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
    return schema != nullptr
        && (schema->GetGeomType() == Geometries::GeometryType_Polygon
            || schema->GetGeomType() == Geometries::GeometryType_MultiPolygon);
}

// The single line-string result of a kernel run, taken out of its list;
// null for none, several or another type.
LineString* topoArcsTakeSingleLine(LineSimplifyRefPolygon& kernel)
{
    Geometries::GeoVectorT<Geometry*>& results = kernel.getResultLine();
    if (results.size() != 1 || results[0] == nullptr
        || results[0]->getGeometryType() != Geometries::GeometryType_LineString)
        return nullptr;
    auto* line = static_cast<LineString*>(results[0]);
    // Emptying the slot leaves the caller as the only holder of the line, because the kernel is
    // reset right after the result is taken.
    results[0] = nullptr;
    return line;
}

} // namespace

// Success means that a topology exists, not that every feature was read: a build that reports
// failure but leaves a topology is accepted, with the reason kept in LastError. When an earlier
// topology is reused, the layers and tolerances below are not applied again.
bool DataLineSimplifyRefPolygon::buildTopology()
{
    if (m_spatialCheck == nullptr)
        m_spatialCheck = OverlayOps::DataSpatialCheck::create();
    // A topology of an earlier run is used again.
    if (m_spatialCheck->getTopology() != nullptr)
        return true;
    // Source layers must be added before polygon layers, because processTopoArcs uses an arc's
    // layer index directly as a position in m_sourceLayers. With two source layers and one polygon
    // layer, indices 0 and 1 are sources and 2 is the polygon layer.
    for (DataStore* source : m_sourceLayers)
        m_spatialCheck->addOriginDataStore(source);
    for (DataStore* polygons : m_polygonLayers)
        m_spatialCheck->addOriginDataStore(polygons);
    m_spatialCheck->setFuzzyTolerance(m_fuzzyTolerance);
    m_spatialCheck->setIntersectionEpsilon(m_intersectionEpsilon);
    m_spatialCheck->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_spatialCheck->setTopoProcessType(kTopoArcsBuildSteps);
    m_spatialCheck->setMemeoryLinkFIDs(true);
    m_spatialCheck->setLinkArcStyle(kTopoArcsLinkStyle);
    if (!m_spatialCheck->buildTopology(nullptr, false))
        StoreCore::LastError::setIfNone("topology build", "some source features could not be read");
    return m_spatialCheck->getTopology() != nullptr;
}

// Needs the topology from buildTopology. The result layers are read back from the builder before
// success is checked, so m_resultLayers follows the builder's list even when writing fails.
bool DataLineSimplifyRefPolygon::exportResultData()
{
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_sourceLayers);
    builder.setResultLayers(m_resultLayers);
    builder.setRestuctEntity(true);
    builder.setTopology(m_spatialCheck->getTopology());
    const bool written = builder.restructGeometry();
    m_resultLayers = builder.getResultLayers();
    if (!written)
        return StoreCore::LastError::fail(kTopoArcsSubject,
            StoreCore::LastError::has() ? StoreCore::LastError::text()
                                        : std::string("the lines were not rebuilt from their arcs"));
    return true;
}

// Replacement lines belong to newLines until an arc takes them over. An arc for which no single
// line string comes back keeps its present line and is still written.
bool DataLineSimplifyRefPolygon::processTopoArcs()
{
    if (!layersUsable("topology-arc mode"))
        return false;
    if (!buildTopology())
        return StoreCore::LastError::fail(kTopoArcsSubject, "no topology was built");
    Algorithm::Topology* topology = m_spatialCheck->getTopology();
    if (topology->getTopoArcsSize() == 0)
        return StoreCore::LastError::fail(kTopoArcsSubject, "the topology has no arc");

    RefineKernel::TopologyArcFilter filter;
    filter.setIdentityWithNameID(false);
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc != nullptr)
            filter.addTopoArc(arc);
    }
    // The arcs must all be registered before this call, as the neighbour pass then asks the filter
    // for them layer by layer.
    filter.buildEntityArcInfo();

    const int sourceCount = static_cast<int>(m_sourceLayers.size());
    const unsigned char mode = m_kernel->getSimplifyMode();
    // Arcs claimed by the polygon pass. An arc stays claimed even if the kernel gives no usable
    // line for it, so the neighbour pass does not try it again.
    std::set<TopoArc*> done;
    std::vector<std::pair<TopoArc*, LineString*>> newLines;
    auto releaseNewLines = [&newLines]() {
        for (auto& entry : newLines)
            GeometryFactory::destoryGeometry(entry.second);
        newLines.clear();
    };

    if ((mode & kTopoArcsInPolygonBit) != 0) {
        m_kernel->setSimplifyMode(kTopoArcsPolygonPassMode);
        for (DataStore* polygonLayer : m_polygonLayers) {
            if (!topoArcsIsPolygonLayer(polygonLayer))
                continue;
            StoreCoreVectorT<Feature*> block;
            StoreTools::DataStoreRead reader;
            reader.setDataStore(polygonLayer);
            reader.resetReading(true);
            StoreCoreVectorT<int> blockIds;
            while (reader.getNextBlock(blockIds, block)) {
                for (Feature* feature : block) {
                    if (feature == nullptr || feature->GetGeometry() == nullptr)
                        continue;
                    Geometries::GeoVectorT<Geometry*> parts;
                    // Multi-part polygons are tested part by part, so the kernel gets just the
                    // part that contains the arc, not the whole feature.
                    Algorithm::GeometryAlgorithm::geometryMulti2SingleAry(feature->GetGeometry(), parts);
                    for (Geometry* part : parts) {
                        if (part == nullptr)
                            continue;
                        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(part);
                        std::vector<TopoArc*> inside;
                        // The envelope search only narrows the candidates; the containment test
                        // below decides. Arcs with a layer index of sourceCount or more come from
                        // polygon layers and are not simplified.
                        for (TopoArc* arc : topology->searchTopoArcs(part->getEnvelope())) {
                            if (arc == nullptr || arc->getLayerID() >= sourceCount || arc->getLineString() == nullptr)
                                continue;
                            Geometries::GeoVectorT<Geometries::Point> middles;
                            Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(arc->getLineString(),
                                middles);
                            if (middles.empty() || prepared == nullptr)
                                continue;
                            Geometries::Point* middle = GeometryFactory::createPoint(middles[0]);
                            // One middle point stands for the whole arc, so an arc that leaves the
                            // polygon near its ends still counts as inside if its middle is
                            // contained.
                            if (GeosBridge::GeometryPreparedAlgo::preparedcontains(prepared, middle))
                                inside.push_back(arc);
                            GeometryFactory::destoryGeometry(middle);
                        }
                        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
                        done.insert(inside.begin(), inside.end());
                        for (TopoArc* arc : inside) {
                            DataStore* source = m_sourceLayers[arc->getLayerID()];
                            m_kernel->setSimplifyType(typeOf(source));
                            m_kernel->setSimplifyEpsilon(epsilonOf(source));
                            // The kernel works on a clone, so the arc's own line stays unchanged
                            // for the other searches and tests until all replacements are known.
                            m_kernel->addOriginalLine(arc->getLineString()->clone(), arc->getLayerID(), arc->getID());
                            m_kernel->setOriginalInPolygon(part);
                            if (m_kernel->process()) {
                                if (LineString* line = topoArcsTakeSingleLine(*m_kernel))
                                    newLines.emplace_back(arc, line);
                            }
                            // The part is only lent to the kernel, so it is withdrawn before the
                            // reset.
                            m_kernel->setOriginalInPolygon(nullptr);
                            m_kernel->reset();
                        }
                    }
                }
            }
        }
    }

    GeometryUtilBufferNormalize buffers;
    buffers.setFuzzyTolerance(m_fuzzyTolerance);
    buffers.setIntersectionEpsilon(m_intersectionEpsilon);
    buffers.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    const unsigned char neighbourMode = static_cast<unsigned char>(mode & ~kTopoArcsInPolygonBit);
    m_kernel->setSimplifyMode(neighbourMode);
    // The search distance comes from the operator's general tolerance, not from the layer's own
    // one: a tolerance of 5.0 looks for neighbours within a buffer of 10.0.
    const double band = 2.0 * m_simplifyEpsilon;
    for (int i = 0; i < sourceCount; ++i) {
        DataStore* source = m_sourceLayers[i];
        RefineKernel::TopologyArcFilter::TopoArcVector arcs;
        filter.searchTopoArcs(i, arcs);
        for (TopoArc* arc : arcs) {
            if (arc == nullptr || done.count(arc) != 0 || arc->getLineString() == nullptr)
                continue;
            const LineString* line = arc->getLineString();
            std::vector<LineString*> neighbours;
            // Without a buffer the neighbour list stays empty and the arc is simplified on its own
            // further down.
            if (Geometry* buffer = buffers.getBuffer(line, band)) {
                GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(buffer);
                for (TopoArc* other : topology->searchTopoArcs(buffer->getEnvelope())) {
                    // The arc has to be left out itself, since it lies in its own buffer and would
                    // otherwise be its own neighbour. Arcs of polygon layers are let through, so
                    // polygon borders act as neighbours too.
                    if (other == nullptr || other == arc || other->getLineString() == nullptr || prepared == nullptr)
                        continue;
                    if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, other->getLineString()))
                        neighbours.push_back(other->getLineString());
                }
                GeosBridge::GeometryPreparedAlgo::destroy(prepared);
                GeometryFactory::destoryGeometry(buffer);
            }
            const unsigned char type = typeOf(source);
            const double epsilon = epsilonOf(source);
            if (neighbours.empty()) {
                // Marks a closed arc that starts and ends at one node where more than one spoke
                // meets. The point count is tested first, so isClosed is not asked of an empty
                // line.
                const bool ring = line->getPointsCount() > 0 && line->isClosed()
                    && arc->getStartNode() != nullptr && arc->getStartNode() == arc->getEndNode()
                    && arc->getStartNode()->getArcSpokeSize() > 1;
                Geometry* simplified = LineStringSimplifier::simplifyGeometryGeneral(line, epsilon, type, true, false,
                    ring, topology->getFuzzyTolerance(), topology->getIntersectionEpsilon());
                // The result is either handed to newLines or destroyed here; a result of another
                // type leaves the arc as it was.
                if (simplified != nullptr && simplified->getGeometryType() == Geometries::GeometryType_LineString)
                    newLines.emplace_back(arc, static_cast<LineString*>(simplified));
                else
                    GeometryFactory::destoryGeometry(simplified);
                continue;
            }
            m_kernel->setSimplifyType(type);
            m_kernel->setSimplifyEpsilon(epsilon);
            m_kernel->addOriginalLine(line->clone(), arc->getLayerID(), arc->getID());
            // The neighbours' lines are lent to the kernel, not copied: the
            // reference is taken back before the reset releases it.
            Geometries::GeoVectorT<LineString*> lent;
            for (LineString* neighbour : neighbours)
                lent.push_back(neighbour);
            Geometries::MultiLineString* reference = GeometryFactory::createMultiLineString(lent, true);
            m_kernel->setOriginalPolygon(reference);
            if (m_kernel->process()) {
                if (LineString* simplified = topoArcsTakeSingleLine(*m_kernel))
                    newLines.emplace_back(arc, simplified);
            }
            // Emptying the collection without releasing its members has to come first, because the
            // lines still belong to arcs of the topology and must outlive the collection destroyed
            // next.
            reference->clear(false);
            GeometryFactory::destoryGeometry(reference);
            m_kernel->setOriginalPolygon(nullptr);
            m_kernel->reset();
        }
    }

    for (auto& entry : newLines) {
        // Entries are applied in the order they were found. An arc contained in two overlapping
        // polygons has two entries, and the later line is the one that stays.
        entry.first->setLineString(entry.second, true);
        // The arc holds the line now; clearing the entry keeps releaseNewLines from destroying it.
        entry.second = nullptr;
    }
    // This has to be read before releaseNewLines empties the list.
    const bool changed = !newLines.empty();
    releaseNewLines();
    if (changed) {
        // Moved lines can meet in new places, so the topology is normalized and built again before
        // export. With no new line both steps are skipped, and the features are still exported.
        topology->normalize();
        m_spatialCheck->buildUserTopo();
    }
    return exportResultData();
}

} // namespace CartoKernel
} // namespace Vel
