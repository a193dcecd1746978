/*
 * Cleans a line network held in a topology by removing short arcs and closing small gaps, then
 * writes the target layers out. The instance methods share m_topology, which is built on first use
 * from the target layers followed by the reference layers, so a layer's position in that list is
 * its id. They change it in place, so each step works on what the one before left. The overloads
 * that take a topology do the same work on the caller's object and use no member state. Exporting
 * does not build a topology, so it has to come after a build, a cleaning step or setTopology.
 */
#include <CartoOps/roadnet/LineSelectNormal.h>

#include <ArcCalc/TopoHelper.h>
#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <CartoKernel/index/LineSegmentRTree.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/topology/DataStoreTopo.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <limits>
#include <new>
#include <set>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using ArcCalc::TopoHelper;
using Geometries::Envelope;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// Joins the three kinds into one mask, so a single pass removes them all under one length.
constexpr int kLineSelectIslandAloneMask = TopoHelper::IslandPure | TopoHelper::IslandLink | TopoHelper::Alone;

void lineSelectAppend(LineSelectNormal::StoreList& into, const LineSelectNormal::StoreList& stores)
{
    // Null entries are dropped and the later stores move up. The position here later becomes the
    // layer id.
    for (DataStore* store : stores)
        if (store != nullptr)
            into.push_back(store);
}

// Whether the arc or any feature sharing or linked to it lies in one of the
// layers.
bool lineSelectInLayers(const TopoArc& arc, const std::set<int>& layers)
{
    if (layers.count(arc.getLayerID()) != 0)
        return true;
    // Both lists are flat pairs with the layer id first: for 3, 17, 5, 40 only 3 and 5 are tested.
    // The bound i + 1 ignores an incomplete pair at the end.
    for (const Algorithm::AlgorithmVectorT<int>* pairs : {&arc.getCommonFIDs(), &arc.getLinkFIDs()})
        for (std::size_t i = 0; i + 1 < pairs->size(); i += 2)
            if (layers.count((*pairs)[i]) != 0)
                return true;
    return false;
}

// The nearest point of the lines to the node's point, from the pair GEOS
// gives (a single point as it stands, else the member closest to the node
// that is not the node itself); false when there is none.
bool lineSelectNearestPoint(const Point& node, const std::vector<TopoArc*>& arcs, Point& found)
{
    Geometries::MultiLineString* lines = Geometries::GeometryFactory::createMultiLineString();
    for (TopoArc* arc : arcs)
        if (arc->getLineString() != nullptr)
            lines->addLineString(*arc->getLineString());
    Point origin(node);
    Geometries::Geometry* nearest = GeosBridge::GeometryAlgo::nearestPoints(&origin, lines);
    // The collection is needed only for the query. The result is a separate geometry and is
    // released at the end, after its point has been assigned to found.
    Geometries::GeometryFactory::destoryGeometry(lines);
    bool have = false;
    if (const auto* point = dynamic_cast<const Point*>(nearest)) {
        found = *point;
        have = true;
    } else if (const auto* points = dynamic_cast<const Geometries::MultiPoint*>(nearest)) {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < points->getCount(); ++i) {
            const Point& member = points->getPoint(i);
            // One member of the pair is the node's own side. If no member differs from the node,
            // nothing is found and the node stays where it is.
            if (member == node)
                continue;
            // The squared distance is enough here, as it only ranks the members.
            const double d = Point::Distance(member, node, false);
            if (d < best) {
                best = d;
                found = member;
                have = true;
            }
        }
    }
    Geometries::GeometryFactory::destoryGeometry(nearest);
    return have;
}

// Whether the straight move crosses an indexed segment inside both.
bool lineSelectMoveCrosses(LineSegmentRTree& segments, const LineSegment& move, double fuzzy, double epsilon)
{
    // Widening by the tolerance also brings in segments that lie just beside the move.
    Envelope window = move.getEnvelope();
    window.expandBy(fuzzy);
    LineSegmentRTree::ItemList hits;
    segments.search(window, hits);
    for (LineSegmentRTree::ItemId id : hits) {
        LineString* line = nullptr;
        std::uint64_t vertex = 0;
        // vertex is the first point of the indexed segment, so the one after it must exist before
        // both are read.
        if (!segments.getSearchInfo(id, line, vertex) || line == nullptr || vertex + 1 >= line->getPointsCount())
            continue;
        const LineSegment indexed(line->getPoint(vertex), line->getPoint(vertex + 1));
        const LineSegment::IntersectionInfo info =
            LineSegment::IntersectionWithInformation(move, indexed, fuzzy, epsilon, 0);
        // The move starts at the end of its own arc and finishes on the target line, so contact at
        // its ends is expected and does not count. Only a point inside both segments is a
        // crossing.
        if (info.first.first == LineSegment::InsideSegment && info.first.second == LineSegment::InsideSegment)
            return true;
    }
    return false;
}

} // namespace

void LineSelectNormal::TopologyRelease::operator()(Topology* topology) const
{
    // Topologies are made by Topology::createTopology and have to be released by its counterpart.
    Topology::destroyTopology(topology);
}

LineSelectNormal::LineSelectNormal() = default;

LineSelectNormal::~LineSelectNormal() = default;

LineSelectNormal* LineSelectNormal::create()
{
    return new (std::nothrow) LineSelectNormal();
}

void LineSelectNormal::destroy(LineSelectNormal*& op)
{
    delete op;
    op = nullptr;
}

void LineSelectNormal::addReferenceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_references.push_back(store);
}

void LineSelectNormal::addReferenceDataStore(StoreList& stores)
{
    lineSelectAppend(m_references, stores);
}

void LineSelectNormal::addTargetDataStore(DataStore* store)
{
    if (store != nullptr)
        m_targets.push_back(store);
}

void LineSelectNormal::addTargetDataStore(StoreList& stores)
{
    lineSelectAppend(m_targets, stores);
}

void LineSelectNormal::setTopology(Topology* topology)
{
    // The object takes over the topology and releases the one it held. Without the test, passing
    // the current one again would destroy it while it is still in use. Passing null drops the
    // topology, and the next cleaning step builds a new one.
    if (topology != m_topology.get())
        m_topology.reset(topology);
}

Topology* LineSelectNormal::buildTopology(const StoreList& stores, double fuzzyTolerance, double intersectionEpsilon,
                                          double redundancyVertexTolerance, bool buildPolygons,
                                          unsigned char linkArcStyle, bool memoryLinkFIDs, bool mainIDNormalize,
                                          int processType)
{
    // Without layers the result is null, so m_topology can still be empty after ensureTopology.
    if (stores.empty())
        return nullptr;
    Topology* topology = Topology::createTopology();
    if (topology == nullptr)
        return nullptr;
    // Tolerances and link settings come before the first insert, so that every layer is added
    // under the same ones.
    topology->setFuzzyTolerance(fuzzyTolerance);
    topology->setIntersectionEpsilon(intersectionEpsilon);
    topology->setRedundancyVertexTolerance(redundancyVertexTolerance);
    topology->setLinkArcStyle(linkArcStyle);
    topology->setMemeoryLinkFIDs(memoryLinkFIDs);
    topology->setMainIDNormalize(mainIDNormalize);
    const StoreCore::StoreCoreVectorT<int> everyFeature;
    for (std::size_t i = 0; i < stores.size(); ++i)
        OverlayOps::DataStoreTopo::insertTopologyData(topology, stores[i], everyFeature, static_cast<int>(i), 0,
                                                      nullptr);
    // Runs once after all layers are in, so that lines of different layers can meet in shared
    // nodes. The cast keeps 16 bits, so a process type above 65535 would lose its upper part.
    topology->dealNodeArcTopology(static_cast<std::uint16_t>(processType));
    // Polygons are formed from arcs, so this has to follow the node and arc step.
    if (buildPolygons)
        topology->buildTopoPolygon();
    return topology;
}

void LineSelectNormal::buildTopology(bool buildPolygons)
{
    StoreList stores;
    // Filled afresh on each build, or ids from an earlier layer list would remain.
    m_referenceLayerIds.clear();
    lineSelectAppend(stores, m_targets);
    for (DataStore* store : m_references) {
        // The id is taken before the store is added. With two targets, the first reference gets id
        // 2, and the targets keep 0 and 1.
        m_referenceLayerIds.push_back(static_cast<int>(stores.size()));
        stores.push_back(store);
    }
    // The new topology is complete before reset releases the previous one, and all edits made to
    // the old one are lost with it.
    m_topology.reset(buildTopology(stores, m_fuzzyTolerance, m_intersectTolerance, m_redundancyVertexTolerance,
                                   buildPolygons, m_linkArcStyle, m_memoryLinkFIDs, m_mainIDNormalize,
                                   m_topoProcessType));
}

void LineSelectNormal::ensureTopology()
{
    // Only a missing topology is built, with polygons. Layers or tolerances changed later take
    // effect only after an explicit buildTopology.
    if (!m_topology)
        buildTopology(true);
}

// The flag is not read here.
int LineSelectNormal::removeIslandPureArc(bool)
{
    ensureTopology();
    // Zero or less switches this step off, and written this way the test also catches a NaN. The
    // topology has been built by then, so a step that is switched off still leaves one ready for
    // export.
    if (!(m_islandPureArcTolerance > 0.0))
        return 0;
    return TopoHelper::RemoveTopoArc_IslandPure(m_topology.get(), m_islandPureArcTolerance);
}

int LineSelectNormal::removeIslandLinkArc(bool mergePseudoNodes)
{
    ensureTopology();
    if (!(m_islandLinkArcTolerance > 0.0))
        return 0;
    return TopoHelper::RemoveTopoArc_IslandLink(m_topology.get(), m_islandLinkArcTolerance, mergePseudoNodes);
}

int LineSelectNormal::removeAloneArc(bool)
{
    // Works like removeIslandPureArc, with its own tolerance and the flag unused.
    ensureTopology();
    if (!(m_aloneArcTolerance > 0.0))
        return 0;
    return TopoHelper::RemoveTopoArc_Alone(m_topology.get(), m_aloneArcTolerance);
}

int LineSelectNormal::removeBrokenArc(bool mergePseudoNodes)
{
    ensureTopology();
    if (!(m_brokenArcTolerance > 0.0))
        return 0;
    return TopoHelper::RemoveTopoArc_Broken(m_topology.get(), m_brokenArcTolerance, mergePseudoNodes);
}

void LineSelectNormal::extendArc(double distance)
{
    ensureTopology();
    // The reference ids go in as the layers to leave out, so reference lines are not extended.
    TopoHelper::LongArcExtend(m_topology.get(), distance, m_referenceLayerIds);
}

void LineSelectNormal::fittingNode(double distance)
{
    ensureTopology();
    TopoHelper::TopoArcNodeFitting(m_topology.get(), distance);
}

void LineSelectNormal::extendArcOfNearestPoint(double distance)
{
    ensureTopology();
    Topology* topology = m_topology.get();
    if (topology == nullptr)
        return;
    const std::set<int> references(m_referenceLayerIds.begin(), m_referenceLayerIds.end());
    // The index lets each planned move be tested against nearby segments only, instead of against
    // all lines.
    std::unique_ptr<LineSegmentRTree, void (*)(LineSegmentRTree*)> segments(
        LineSegmentRTree::create(), [](LineSegmentRTree* index) { LineSegmentRTree::destroy(index); });
    if (!segments)
        return;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            segments->insertLineString(arc->getLineString());
    const double fuzzy = topology->getFuzzyTolerance();
    const double epsilon = topology->getIntersectionEpsilon();
    for (TopoNode* node : topology->getTopoNodes()) {
        // A node with one spoke is a free end, the only kind that is moved.
        if (node == nullptr || node->getArcSpokes().size() != 1)
            continue;
        TopoArc* arc = node->getArcSpokes()[0];
        // On a closed arc the first and last point share a node, so moving one end alone would
        // break the ring.
        if (arc == nullptr || arc->getLineString() == nullptr || arc->getStartNode() == arc->getEndNode())
            continue;
        // Arcs that touch a reference layer stay in place, but they remain among the candidates
        // other ends can be moved to.
        if (lineSelectInLayers(*arc, references))
            continue;
        const Point at = node->getPoint();
        // The window is a square, wider than the wanted circle. With a distance of 10, a point 9
        // across and 9 up is inside it but about 12.7 away, and the distance test below turns it
        // down.
        Envelope window;
        window.expandToInclude(at);
        window.expandBy(distance);
        std::vector<TopoArc*> found;
        topology->searchTopoArcs(window, found);
        // The search normally returns the node's own arc too, so a single hit means there is no
        // neighbour.
        if (found.size() <= 1)
            continue;
        Algorithm::AlgorithmVectorT<TopoArc*> falseDangle;
        // Arcs reported here for this node are no valid targets and are taken out of the
        // candidates.
        TopoArcDelete::getFalseDangleArc(arc, node, falseDangle);
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](TopoArc* candidate) {
                                       return candidate == nullptr
                                           || std::find(falseDangle.begin(), falseDangle.end(), candidate)
                                                  != falseDangle.end();
                                   }),
                    found.end());
        if (found.empty())
            continue;
        Point target;
        if (!lineSelectNearestPoint(at, found, target))
            continue;
        // Strictly nearer than the distance: an arc exactly at it stays apart.
        if (!(Point::Distance(target, at, false) < distance * distance))
            continue;
        // An end is not moved if the straight path to its target would cut through another line.
        if (lineSelectMoveCrosses(*segments, LineSegment(at, target), fuzzy, epsilon))
            continue;
        node->setPoint(target);
        LineString& line = *arc->getLineString();
        // The node and the line's end point must move together, or the arc would no longer end at
        // its node. With closed arcs ruled out, a node that is not the end is the start.
        line.getPoint(arc->getEndNode() == node ? line.getPointsCount() - 1 : 0) = target;
    }
    // The index was filled from the arcs' lines, so it is released before the steps below may
    // change them.
    segments.reset();
    topology->normalize();
    // So far only coordinates have moved. Nodes and arcs are worked out again once after all
    // moves, with the same process type as in the build.
    topology->dealNodeArcTopology(static_cast<std::uint16_t>(m_topoProcessType));
}

bool LineSelectNormal::outputTargetResult(StoreList& results)
{
    // Reported as an error instead of building here, since a fresh topology would only write the
    // lines back without any cleaning step.
    if (!m_topology)
        return LastError::fail("line cleaning export", "no topology has been built");
    if (results.empty())
        return LastError::fail("line cleaning export", "no result layer");
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_targets);
    builder.setResultLayers(results);
    builder.setTopology(m_topology.get());
    builder.setRestuctEntity(m_restructEntity);
    // Only target ids get an output layer. Reference ids start at m_targets.size() and are not
    // registered, so the references take part in the cleaning without being given a result.
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        builder.addTopoInOutLayerID(static_cast<int>(i), static_cast<int>(i));
    if (!builder.restructGeometry())
        return LastError::fail("line cleaning export", LastError::has() ? LastError::text()
                                                                        : std::string("the result layers were not written"));
    return true;
}

int LineSelectNormal::removeArc_Island_Alone(Topology* topology, double length, bool mergePseudoNodes)
{
    // A null topology counts as nothing removed. The functions below pass theirs straight on to
    // TopoHelper.
    if (topology == nullptr)
        return 0;
    return TopoHelper::RemoveTopoArc(topology, kLineSelectIslandAloneMask, length, mergePseudoNodes);
}

int LineSelectNormal::removeTopoArc_Main_ByExtention(Topology* topology, double maxLength, double angleTolerance,
                                                     bool mergePseudoNodes)
{
    return TopoHelper::RemoveTopoArc_Main_ByExtention(topology, maxLength, angleTolerance, mergePseudoNodes);
}

int LineSelectNormal::removeTopoArc_Main_ByNetPolygonArea(Topology* topology, double maxArea, double angleTolerance,
                                                          bool onlyWithoutExtention, bool mergePseudoNodes)
{
    return TopoHelper::RemoveTopoArc_Main_ByNetPolygonArea(topology, maxArea, angleTolerance, onlyWithoutExtention,
                                                           mergePseudoNodes);
}

int LineSelectNormal::removeTreeArc(Topology* topology, double maxDistance, double maxLength, bool mergePseudoNodes)
{
    return TopoHelper::RemoveTreeArc(topology, maxDistance, maxLength, mergePseudoNodes);
}

void LineSelectNormal::extendArc(Topology* topology, double distance)
{
    // An empty list leaves no layer out, in contrast to the instance method, which passes its
    // reference layers.
    const Algorithm::AlgorithmVectorT<int> none;
    TopoHelper::LongArcExtend(topology, distance, none);
}

void LineSelectNormal::extendArc(Topology* topology, double distance, Algorithm::AlgorithmVectorT<int>& excludedLayerIds)
{
    TopoHelper::LongArcExtend(topology, distance, excludedLayerIds);
}

void LineSelectNormal::fittingNode(Topology* topology, double distance)
{
    TopoHelper::TopoArcNodeFitting(topology, distance);
}

bool LineSelectNormal::outputTargetResult(Topology* topology, StoreList& results, StoreList& sources)
{
    if (topology == nullptr)
        return LastError::fail("line topology export", "no topology");
    if (results.empty())
        return LastError::fail("line topology export", "no result layer");
    // The counts must match exactly, because no layer ids are registered below and the pairing
    // rests on the two lists alone.
    if (results.size() != sources.size())
        return LastError::fail("line topology export", "the result and source layer counts differ");
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(sources);
    builder.setResultLayers(results);
    builder.setTopology(topology);
    // The builder's verdict, not success whatever it wrote.
    if (!builder.restructGeometry())
        return LastError::fail("line topology export", LastError::has() ? LastError::text()
                                                                        : std::string("the result layers were not written"));
    return true;
}

} // namespace CartoKernel
} // namespace Vel
