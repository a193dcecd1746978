/*
 * Merges nearly coincident borders that split polygons share with source lines, then rebuilds the
 * output layers from the corrected topology. A run builds or imports the topology, pairs border
 * arcs lying close together and removes each pair with the pure polygon arcs at its ends. It puts
 * a middle line with four short connectors in their place. The layers must be registered and the
 * settings made before process is called. The set of polygon layer ids, filled once per run,
 * decides which arcs count as borders; for an imported topology it stays empty, so nothing is
 * paired and the outputs are rebuilt from the topology as imported.
 */
#include <RefineOps/SplitMerge/DataPolygonSplitMerge.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// A chord's share over which the two lines of a pair must run side by side.
constexpr double kSplitMergeMinCoverage = 0.1;
// How far, in buffer epsilons, the far ends and the projected node may lie.
constexpr double kSplitMergeFarFactor2 = 2.25;
// The rebuild ratio the topology's insert takes.
constexpr double kSplitMergeInsertRatio = 0.2;

// The squared distance, for comparing with squared limits such as e * e; splitMergeD gives the
// real length. Mixing the two up would silently change every tolerance test below.
double splitMergeD2(const Point& a, const Point& b) { return Point::Distance(a, b, false); }
double splitMergeD(const Point& a, const Point& b) { return Point::Distance(a, b, true); }

// Where p projected onto the line of s0-s1 lies: 1 before s0, 2 beyond s1,
// 3 on the segment; foot gets the projection.
int splitMergePosition(const Point& s0, const Point& s1, const Point& p, Point& foot)
{
    // The foot is tested rather than p itself, so a point well off the line is still placed by
    // where it falls along it.
    GeometryAlgorithm::cacPrjPoint2Line(s0, s1, p, foot, GeometryAlgorithm::GeoALG_ZERO);
    return GeometryAlgorithm::cacPointLeftRightOnLine(s0, s1, foot, GeometryAlgorithm::GeoALG_ZERO);
}

// The length of s covered by the projection of t; -1 for no covered case.
double splitMergeCovered(const Point& s0, const Point& s1, const Point& t0, const Point& t1)
{
    Point f0, f1;
    const int p0 = splitMergePosition(s0, s1, t0, f0);
    const int p1 = splitMergePosition(s0, s1, t1, f1);
    // Both ends of t fall inside s, so t's own length is taken as the covered length.
    if (p0 == 3 && p1 == 3)
        return splitMergeD(t0, t1);
    if (p0 == 3 && p1 == 1)
        return splitMergeD(s0, f0);
    if (p0 == 3 && p1 == 2)
        return splitMergeD(f0, s1);
    if (p1 == 3 && p0 == 1)
        return splitMergeD(s0, f1);
    if (p1 == 3 && p0 == 2)
        return splitMergeD(s1, f1);
    // Neither end falls on s: with the ends on opposite sides t spans the whole of s, with both on
    // one side nothing is covered.
    if (p0 != 3 && p1 != 3)
        return (p0 == 1 && p1 == 2) || (p0 == 2 && p1 == 1) ? splitMergeD(s0, s1) : 0;
    return -1;
}

const TopoNode* splitMergeOtherNode(const TopoArc* arc, const TopoNode* node)
{
    // For a closed arc, whose start and end are the same node, this returns the node passed in;
    // searchMatchNode tests for that case.
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// Whether every vertex of each arc lies within the square root of limit2
// of the other. Two arcs whose ends meet may still run far apart between
// them, around the two sides of a small part lying between two neighbours;
// only copies along one border run side by side all the way.
bool splitMergeAlongside(const TopoArc* a, const TopoArc* b, double limit2)
{
    CartoKernel::LineStringDistance distance;
    distance.addLine(a->getLineString());
    distance.addLine(b->getLineString());
    // The limit arrives squared and is rooted here because the distance call takes a plain length.
    // A negative result counts as not alongside.
    const double apart = distance.calcMaxMinDis(a->getLineString(), b->getLineString(), nullptr, nullptr,
                                                std::sqrt(limit2));
    return apart >= 0 && apart * apart <= limit2;
}

} // namespace

// Works on chords, the straight lines between ends. For s from (0,0) to (10,0) and t from (8,1) to
// (12,1), the overlap is 2 long: 2 / 10 gives 0.2 for s and 2 / 4 gives 0.5 for t. Chords that
// share an end point take a separate path, since there the direction of the two free ends decides.
std::pair<double, double> splitMergeCoverage(const Point& s0, const Point& s1, const Point& t0, const Point& t1)
{
    const double ls = splitMergeD(s0, s1);
    const double lt = splitMergeD(t0, t1);
    std::pair<double, double> ratios(-1, -1);
    const Point* sEnds[2] = {&s0, &s1};
    const Point* tEnds[2] = {&t0, &t1};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const Point& shared = *sEnds[i];
            // Coordinates are compared exactly, without tolerance: ends that are merely close go
            // on to the general projection case below.
            if (shared.getX() != tEnds[j]->getX() || shared.getY() != tEnds[j]->getY())
                continue;
            const Point& p = *sEnds[1 - i];
            const Point& q = *tEnds[1 - j];
            Point foot;
            // The free end of one chord must fall on the other chord. If neither does, the chords
            // leave the shared point in different directions and both ratios become 0.
            if (splitMergePosition(s0, s1, q, foot) == 3)
                ratios = {1, lt / ls};
            else if (splitMergePosition(t0, t1, p, foot) == 3)
                ratios = {ls / lt, 1};
            else
                ratios = {0, 0};
        }
    // -1 still marks that no shared end was found; the shared case writes 0 or a positive ratio
    // and so returns here.
    if (ratios.first != -1)
        return ratios;
    ratios.first = splitMergeCovered(s0, s1, t0, t1) / ls;
    ratios.second = splitMergeCovered(t0, t1, s0, s1) / lt;
    return ratios;
}

bool DataPolygonSplitMerge::SerialLess::operator()(const TopoArc* a, const TopoArc* b) const
{
    // Ordering by serial instead of by address makes the order of removal and insertion repeatable
    // between runs. Arcs with equal serials would count as one in the sets.
    return a->getSerial() < b->getSerial();
}

bool DataPolygonSplitMerge::PairLess::operator()(const std::pair<TopoArc*, TopoArc*>& a,
                                                 const std::pair<TopoArc*, TopoArc*>& b) const
{
    // The pair is ordered by its first arc, then by its second, so replacement arcs are created in
    // the same order on each run.
    if (a.first->getSerial() != b.first->getSerial())
        return a.first->getSerial() < b.first->getSerial();
    return a.second->getSerial() < b.second->getSerial();
}

DataPolygonSplitMerge* DataPolygonSplitMerge::create()
{
    // Returns null when memory runs out or when the frame has no spatial check. The setters below
    // use that check without testing it, so they rely on this guarantee.
    auto* op = new (std::nothrow) DataPolygonSplitMerge();
    if (op != nullptr && op->m_frame.getDataSpatialCheck() == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataPolygonSplitMerge::destroy(DataPolygonSplitMerge*& op)
{
    delete op;
    op = nullptr;
}

DataPolygonSplitMerge::~DataPolygonSplitMerge() { reset(); }

void DataPolygonSplitMerge::addSourceLayer(DataStore* store)
{
    // Null layers are ignored. The list holds plain pointers that are not released here, so a
    // layer must outlive the run.
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataPolygonSplitMerge::addPolygonDataStore(DataStore* store)
{
    if (store != nullptr)
        m_polygons.push_back(store);
}

void DataPolygonSplitMerge::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

void DataPolygonSplitMerge::setLinkArcStyle(unsigned char value)
{
    m_frame.getDataSpatialCheck()->setLinkArcStyle(value);
}

void DataPolygonSplitMerge::setTopoProcessType(int value)
{
    // The int is widened with its sign before it becomes unsigned: -1 turns into a value with all
    // 64 bits set.
    m_frame.getDataSpatialCheck()->setTopoProcessType(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

void DataPolygonSplitMerge::setTesselationMode(bool value) { m_frame.getDataSpatialCheck()->setTesselationMode(value); }

void DataPolygonSplitMerge::setMemeoryLinkFIDs(bool value) { m_frame.getDataSpatialCheck()->setMemeoryLinkFIDs(value); }

void DataPolygonSplitMerge::setImportTopoConnectionString(const char* text)
{
    m_frame.getDataSpatialCheck()->setImportTopoConnectionString(text);
}

void DataPolygonSplitMerge::setExportTopoConnectionString(const char* text)
{
    m_frame.getDataSpatialCheck()->setExportTopoConnectionString(text);
}

void DataPolygonSplitMerge::reset()
{
    // Forgets the reader's content and the split polygon layers; the source and output lists are
    // left as they are.
    m_frame.emptyReader();
    m_polygons.clear();
}

bool DataPolygonSplitMerge::buildTopology()
{
    // Emptying the reader also forgets the connection strings, which were
    // handed to it before the run.
    OverlayOps::DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    // Copied into strings of their own, as they must survive the emptying of the reader two lines
    // further down.
    const std::string importFrom = check->getImportTopoConnectionString();
    const std::string exportTo = check->getExportTopoConnectionString();
    m_frame.emptyReader();
    check->setImportTopoConnectionString(importFrom.c_str());
    check->setExportTopoConnectionString(exportTo.c_str());
    // Source layers go in before polygon layers. process later finds the polygon layer ids by
    // comparing store pointers, so it doesn't depend on this order.
    for (DataStore* store : m_sources)
        m_frame.addSourceLayer(store);
    for (DataStore* store : m_polygons)
        m_frame.addSourceLayer(store);
    TopologyOperatorFrame::RoadTolerances tolerances;
    tolerances.fuzzy = m_fuzzyTolerance;
    tolerances.intersection = m_intersectionEpsilon;
    tolerances.redundancyVertex = m_redundancyVertexTolerance;
    const TopologyOperatorFrame::RoadBuildSource source = m_frame.roadBuild(tolerances);
    // Remembered because process must not derive layer ids from the given layers when the topology
    // came from elsewhere.
    m_imported = source == TopologyOperatorFrame::RoadBuildSource::imported;
    return source != TopologyOperatorFrame::RoadBuildSource::none && m_frame.getTopology() != nullptr;
}

bool DataPolygonSplitMerge::belongsToPolygonLayer(const TopoArc* arc) const
{
    if (m_polygonLayerIds.count(arc->getLayerID()) != 0)
        return true;
    // Both lists are flat runs of layer id and feature id pairs, hence the step of 2. The test on
    // k + 1 skips a leftover single entry at the end.
    for (const auto* list : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t k = 0; k + 1 < list->size(); k += 2)
            if (m_polygonLayerIds.count((*list)[k]) != 0)
                return true;
    return false;
}

bool DataPolygonSplitMerge::carriesSourceLine(const TopoArc* arc) const
{
    // The counterpart of belongsToPolygonLayer: an arc may satisfy both. process combines them to
    // pick out arcs that lie on polygon layers and on nothing else.
    if (m_polygonLayerIds.count(arc->getLayerID()) == 0)
        return true;
    for (const auto* list : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t k = 0; k + 1 < list->size(); k += 2)
            if (m_polygonLayerIds.count((*list)[k]) == 0)
                return true;
    return false;
}

bool DataPolygonSplitMerge::isBorderArc(const TopoArc* arc) const
{
    // An arc is a border when its own layer and its common features together name a split polygon
    // layer and some other layer. With polygon layer id 1, an arc of layer 1 with common ids {0,
    // 7} is a border; with {1, 9} it isn't. Link features are not considered.
    if (m_polygonLayerIds.empty() || arc->getCommonFIDs().empty())
        return false;
    bool polygon = m_polygonLayerIds.count(arc->getLayerID()) != 0;
    bool other = !polygon;
    const auto& common = arc->getCommonFIDs();
    for (std::size_t k = 0; k + 1 < common.size(); k += 2)
        (m_polygonLayerIds.count(common[k]) != 0 ? polygon : other) = true;
    return polygon && other;
}

TopoArc* DataPolygonSplitMerge::searchMatchNode(TopoArc* arc, TopoNode* node, Topology& topology,
                                                const ArcSet& visited) const
{
    const double e = m_bufferEpsilon;
    const Point& n = node->getPoint();
    const Geometries::Envelope window(n.getX() - e, n.getY() - e, n.getX() + e, n.getY() + e);
    Algorithm::AlgorithmVectorT<TopoNode*> found = topology.searchTopoNodes(window);
    // The window surrounds the node itself, so a single hit means there is no neighbour to match.
    if (found.size() == 1)
        return nullptr;
    const TopoNode* nearest = nullptr;
    double nearestD2 = 0;
    // Equally near candidates: the earlier created wins.
    for (TopoNode* candidate : found) {
        // The arc's own ends can't be its partner's node, and a node with a single arc is a loose
        // end.
        if (candidate == arc->getStartNode() || candidate == arc->getEndNode() || candidate->getArcSpokeSize() == 1)
            continue;
        const double d2 = splitMergeD2(candidate->getPoint(), n);
        // The window is square, so its corners lie beyond the buffer. With e = 2, an offset of
        // (1.8, 1.8) is in the window, but its squared distance 6.48 exceeds 4.
        if (d2 > e * e)
            continue;
        if (nearest == nullptr || d2 < nearestD2
            || (d2 == nearestD2 && candidate->getSerial() < nearest->getSerial())) {
            nearest = candidate;
            nearestD2 = d2;
        }
    }
    if (nearest == nullptr)
        return nullptr;
    // From here on just the nearest node is tried. If none of its arcs fits, the search at this
    // end fails; the second nearest node isn't looked at.
    const TopoNode* far = splitMergeOtherNode(arc, node);
    // The factor applies to squared distances, so the reach is 1.5 buffer epsilons: with e = 2 the
    // limit is 9, a distance of 3.
    const double limit2 = kSplitMergeFarFactor2 * e * e;
    TopoArc* best = nullptr;
    double bestKey = 0;
    for (TopoArc* b : nearest->getArcSpokes()) {
        if (b == nullptr || b == arc || visited.count(b) != 0 || !isBorderArc(b))
            continue;
        const TopoNode* g = splitMergeOtherNode(b, nearest);
        // A closed arc returns to the same node and has no far end to compare.
        if (g == nearest)
            continue;
        Point foot;
        if (!CartoKernel::LineStringDistance::cacNearestPoint(nearest->getPoint(), arc->getLineString(), foot, false)
            || splitMergeD2(nearest->getPoint(), foot) > limit2)
            continue;
        // Among the arcs leaving the nearest node, the one whose far end lies closest to this
        // arc's far end wins; on a tie the first found stays. The costlier test along the whole
        // line comes last.
        const double key = splitMergeD2(far->getPoint(), g->getPoint());
        if (key > limit2 || !splitMergeAlongside(arc, b, limit2))
            continue;
        if (best == nullptr || key < bestKey) {
            best = b;
            bestKey = key;
        }
    }
    return best;
}

TopoArc* DataPolygonSplitMerge::searchMatchArc(TopoArc* arc, Topology& topology, const ArcSet& visited) const
{
    // An arc already visited has had its turn or was claimed as another's partner. The end node is
    // tried when the start node gives no match.
    if (visited.count(arc) != 0)
        return nullptr;
    TopoArc* match = searchMatchNode(arc, arc->getStartNode(), topology, visited);
    return match != nullptr ? match : searchMatchNode(arc, arc->getEndNode(), topology, visited);
}

void DataPolygonSplitMerge::replacementArcs(TopoArc* a, TopoArc* b, const Topology& topology,
                                            std::vector<TopoArc*>& out) const
{
    // For A from (0,0) to (10,0) and B from (0,2) to (10,2), the midpoints are (0,1) and (10,1).
    // Four connectors join the old ends to them, and the middle line runs from (0,1) to (10,1).
    // Neighbouring arcs at the old ends thus stay connected.
    const Point a0 = a->getStartNode()->getPoint();
    const Point a1 = a->getEndNode()->getPoint();
    Point bn = b->getStartNode()->getPoint();
    Point bf = b->getEndNode()->getPoint();
    // On a tie the end node is the near one.
    if (splitMergeD2(bf, a0) <= splitMergeD2(bn, a0))
        std::swap(bn, bf);
    const Geometries::LineSegment::IntersectionInfo crossing = Geometries::LineSegment::IntersectionWithInformation(
        Geometries::LineSegment(a0, bn), Geometries::LineSegment(a1, bf), topology.getFuzzyTolerance(),
        topology.getIntersectionEpsilon(), 1);
    // Connectors that would cross are exchanged.
    if (crossing.first.first == Geometries::LineSegment::InsideSegment)
        std::swap(bn, bf);
    const Point m0 = GeometryAlgorithm::cacPointOnLine(a0, bn, 0.5);
    const Point m1 = GeometryAlgorithm::cacPointOnLine(a1, bf, 0.5);
    auto arcOf = [&](const Point& from, const Point& to, const TopoArc* source) {
        Geometries::GeoVectorT<Point> points;
        points.push_back(from);
        points.push_back(to);
        TopoArc* made = TopoArc::createArc(Geometries::GeometryFactory::createLineString(points), true);
        if (made != nullptr) {
            // A connector takes its properties from the line whose end it extends, so it keeps
            // that line's identity in the rebuilt output.
            made->setProperty(source, true, false);
            out.push_back(made);
        }
        return made;
    };
    arcOf(a0, m0, a);
    arcOf(a1, m1, a);
    arcOf(bn, m0, b);
    arcOf(bf, m1, b);
    // The middle line keeps the shape of the border: each inner vertex of A
    // goes halfway to its nearest point on B. A straight line between the
    // two midpoints would cut across every bend of a long border.
    Geometries::GeoVectorT<Point> middlePoints;
    middlePoints.push_back(m0);
    const Geometries::LineString* lineA = a->getLineString();
    // Inner vertices are visited from A's start to its end, which matches the way from m0 to m1. A
    // line of two points has none and gives a straight middle line.
    for (std::uint64_t k = 1; k + 1 < lineA->getPointsCount(); ++k) {
        Point foot;
        if (CartoKernel::LineStringDistance::cacNearestPoint(lineA->getPoint(k), b->getLineString(), foot, false))
            middlePoints.push_back(GeometryAlgorithm::cacPointOnLine(lineA->getPoint(k), foot, 0.5));
    }
    middlePoints.push_back(m1);
    TopoArc* middle = TopoArc::createArc(Geometries::GeometryFactory::createLineString(middlePoints), true);
    if (middle != nullptr) {
        // The middle line stands for both borders: it takes A's properties, and B's features are
        // appended as common ones.
        middle->setProperty(a, true, false);
        out.push_back(middle);
        const auto& common = b->getCommonFIDs();
        // Starts at 2, so the first pair of B's list is not copied; B's own layer and id are
        // appended after the rest.
        for (std::size_t k = 2; k < common.size(); ++k)
            middle->getCommonFIDs().push_back(common[k]);
        middle->getCommonFIDs().push_back(b->getLayerID());
        middle->getCommonFIDs().push_back(b->getID());
    }
}

bool DataPolygonSplitMerge::process()
{
    // Must come first: a message left over from earlier work would otherwise be reported as the
    // reason for a failed build.
    LastError::clear();
    if (m_sources.empty() || m_outputs.empty() || m_polygons.empty())
        return LastError::fail("split-border merge", "no source, output or split polygon layer was given");
    if (!buildTopology())
        return LastError::fail("split-border merge", LastError::has() ? LastError::text() : "no topology was built");
    Topology& topology = *m_frame.getTopology();
    OverlayOps::DataSpatialCheck* check = m_frame.getDataSpatialCheck();

    m_polygonLayerIds.clear();
    // An imported topology was not built from the layers given here: its
    // layer ids say nothing about which arcs lie on split polygons.
    for (std::uint64_t i = 0; !m_imported && i < check->getOriginDataStoreCount(); ++i)
        if (std::find(m_polygons.begin(), m_polygons.end(), check->getOriginDataStore(i)) != m_polygons.end())
            m_polygonLayerIds.insert(static_cast<int>(i));

    ArcSet visited;
    std::set<std::pair<TopoArc*, TopoArc*>, PairLess> pairs;
    // The arcs are collected once, and the topology stays unchanged until all pairs are known.
    const std::vector<TopoArc*> arcs(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
            continue;
        if (isBorderArc(arc)) {
            if (TopoArc* match = searchMatchArc(arc, topology, visited)) {
                // The partner is claimed even if the coverage test below rejects the pair, so it
                // can't be matched again.
                visited.insert(match);
                const auto ratios = splitMergeCoverage(arc->getLineString()->getStart(), arc->getLineString()->getEnd(),
                                                       match->getLineString()->getStart(),
                                                       match->getLineString()->getEnd());
                // One sufficient ratio is enough, as a short line may lie along a small part of a
                // long one. Ratios of 0.05 and 0.5 pass; 0.05 and 0.08 don't.
                if (ratios.first > kSplitMergeMinCoverage || ratios.second > kSplitMergeMinCoverage)
                    pairs.insert({arc, match});
            }
        }
        // Marked after the search, since searchMatchArc refuses a visited arc. Together with the
        // claim on the partner, this keeps an arc from entering two pairs.
        visited.insert(arc);
    }

    ArcSet removal;
    std::vector<TopoArc*> insertion;
    for (const auto& pair : pairs) {
        removal.insert(pair.first);
        removal.insert(pair.second);
        // Arcs on polygon layers alone that meet the pair's ends go too; arcs that also carry a
        // source line stay. As a set, removal takes an arc reached from several nodes once.
        for (const TopoArc* arc : {pair.first, pair.second})
            for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
                for (TopoArc* spoke : node->getArcSpokes())
                    if (spoke != nullptr && belongsToPolygonLayer(spoke) && !carriesSourceLine(spoke))
                        removal.insert(spoke);
        // The new arcs read ends, shape and properties from the old ones, so they are made before
        // the removal below.
        replacementArcs(pair.first, pair.second, topology, insertion);
    }
    if (!removal.empty()) {
        Algorithm::AlgorithmVectorT<TopoArc*> removed;
        for (TopoArc* arc : removal)
            removed.push_back(arc);
        // The old borders leave before the new ones enter, and each change is followed by its own
        // post-processing, with the information that change returned.
        Algorithm::TopoUpdateInfo info = topology.updateRemoveArc(removed, false);
        topology.updateArcPostProcess(info);
        Algorithm::AlgorithmVectorT<TopoArc*> inserted;
        for (TopoArc* arc : insertion)
            inserted.push_back(arc);
        Algorithm::TopoUpdateInfo added = topology.updateInsertArc(inserted, true, kSplitMergeInsertRatio);
        topology.updateArcPostProcess(added);
    }
    // Exported after the merge, so the stored topology holds the middle lines. An empty connection
    // string means no export.
    const char* exportTo = check->getExportTopoConnectionString();
    if (exportTo != nullptr && std::strlen(exportTo) != 0)
        check->exportTopology(true, false);

    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_sources);
    builder.setResultLayers(m_outputs);
    builder.setTopology(&topology);
    builder.setIdentityWithNameID(false);
    builder.setRestuctEntity(true);
    // The outputs are rebuilt even when no pair was found. On failure the builder's message is
    // kept and this step's name is added to it.
    if (!builder.restructGeometry()) {
        LastError::addContext("split-border merge");
        return false;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
