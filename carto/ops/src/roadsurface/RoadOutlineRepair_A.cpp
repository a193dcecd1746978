/*
 * Repairs road outlines by editing a topology of the outline layers, guided by a second topology
 * of the centre lines that is only searched. outputRepairedRoadOutline() builds both and runs the
 * steps in a fixed order: remove short and dangling arcs, cut arcs back to the corridor round the
 * centre lines, join gaps, even out the distance to the centre line, thin vertices, and write. The
 * steps pass no data to each other except through the outline topology, so each one sees the arcs,
 * nodes and lines as the step before left them. The helpers that change arcs walk a snapshot from
 * outlineArcsOf(), because they add, delete or replace parts of that topology.
 */
#include <CartoOps/roadsurface/RoadOutlineRepair_A.h>

#include <ArcCalc/TopoHelper.h>
#include <CartoOps/roadnet/LineSelectNormal.h>
#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <SpatialCalc/GeoSpatialCaculationComplex.h>
#include <SpatialCalc/GeoSpatialEdit.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using ArcCalc::TopoHelper;
using Geometries::LineString;
using Geometries::Point;
using SpatialCalc::GeoSpatialCaculation;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

typedef GeoSpatialCaculation G;
typedef Geometries::GeoVectorT<Point> OutlinePoints;

struct OutlineATopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// Island-pure, island-link and alone arcs.
constexpr int kOutlineShortArcMask = TopoHelper::IslandPure | TopoHelper::IslandLink | TopoHelper::Alone;
// Centre-line arcs met by the straight join of two ends: the envelope of the
// two points, widened so that an axis-parallel join still finds them.
constexpr double kOutlineJoinWiden = 1e-7;

// Returns a copy of the arc list, so that changing the topology does not disturb the loop over it.
// Arcs without a line are left out, which lets callers use getLineString() untested. The pointers
// go stale once an arc is deleted.
std::vector<TopoArc*> outlineArcsOf(Topology& topology)
{
    std::vector<TopoArc*> arcs;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            arcs.push_back(arc);
    return arcs;
}

// This is a box search and not an exact distance: an arc near a corner of the box counts as near.
// Where the exact distance matters, as in outlineCloseGaps(), it is measured separately.
bool outlineCentreNear(Topology& centre, const Point& p, double d)
{
    return !centre.searchTopoArcs(G::MakeEnvelope(p, d)).empty();
}

// The arcs' lines keep only the vertices near the centre lines where an end
// of theirs lies off them; arcs left with fewer than two go.
void outlineCorridorCut(Topology& outline, Topology& centre, double d)
{
    // Deletions are gathered and made after the loop, so the loop never reaches an arc that is
    // already gone.
    Algorithm::AlgorithmVectorT<TopoArc*> doomed;
    for (TopoArc* arc : outlineArcsOf(outline)) {
        const OutlinePoints& points = arc->getLineString()->getPoints();
        if (points.empty())
            continue;
        // An arc with both ends near a centre line stays whole, even if vertices in its middle
        // stray from it.
        if (outlineCentreNear(centre, points.front(), d) && outlineCentreNear(centre, points.back(), d))
            continue;
        // The kept vertices are joined directly. If v0 and v3 of v0 to v5 lie off, the line
        // becomes v1, v2, v4, v5 with a straight segment from v2 to v4.
        OutlinePoints kept;
        for (const Point& p : points)
            if (outlineCentreNear(centre, p, d))
                kept.push_back(p);
        if (kept.size() < 2) {
            doomed.push_back(arc);
            continue;
        }
        TopoNode* start = arc->getStartNode();
        TopoNode* end = arc->getEndNode();
        // The nodes have to follow the shortened line, because outlineCloseGaps() searches by node
        // position. For a line A, B, C, D from start A to end D, losing D moves the end node to C,
        // and losing A moves the start node to B. The second branch covers a line stored against
        // the direction of its nodes.
        if (start != nullptr && end != nullptr && !G::IsPointsEqual(end->getPoint(), kept.front())) {
            if (G::IsPointsEqual(start->getPoint(), kept.front()))
                end->setPoint(kept.back());
            else if (G::IsPointsEqual(start->getPoint(), kept.back()))
                end->setPoint(kept.front());
            else if (G::IsPointsEqual(end->getPoint(), kept.back()))
                start->setPoint(kept.front());
        }
        // The variable points refers into the line replaced here, so nothing after this may read
        // it.
        arc->setLineString(Geometries::GeometryFactory::createLineString(kept), true);
    }
    if (!doomed.empty())
        outline.updateDeleteArc(doomed, true);
}

double outlineDistance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

// Positions and ids are copied, so a join does not depend on its nodes while the topology is being
// changed.
struct OutlineJoin {
    Point from;
    Point to;
    int layerId;
    int id;
};

// The box search only narrows the candidates; the exact segment test decides.
bool outlineJoinCrossesCentre(Topology& centre, const Point& a, const Point& b)
{
    Geometries::Envelope box = G::MakeEnvelope(a, b, kOutlineJoinWiden);
    for (TopoArc* arc : centre.searchTopoArcs(box))
        if (arc != nullptr && arc->getLineString() != nullptr && G::IsLinesIntersect(a, b, arc->getLineString()))
            return true;
    return false;
}

// Dangling ends joined to the nearest free end of another arc within the
// distance when no centre line lies between them.
void outlineCloseGaps(Topology& outline, Topology& centre, double d)
{
    // The joins are collected first and added at the end. Otherwise a new arc would change the
    // spoke counts and arc types that the search for further gaps relies on.
    std::vector<OutlineJoin> joins;
    // A node takes part in at most one join, and the first pair found wins.
    std::vector<const TopoNode*> paired;
    auto isPaired = [&](const TopoNode* node) {
        for (const TopoNode* p : paired)
            if (p == node)
                return true;
        return false;
    };
    for (TopoArc* arc : outlineArcsOf(outline)) {
        const TopoHelper::TopoArcType type = TopoHelper::GetTopoArcType(arc);
        if (type != TopoHelper::Alone && type != TopoHelper::Broken)
            continue;
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr)
                continue;
            const Point& at = node->getPoint();
            TopoNode* ownBest = nullptr;
            TopoNode* otherBest = nullptr;
            // This holds a squared distance. The flag below lets the first candidate in even at
            // exactly d, where squared equals this starting value and the comparison alone would
            // refuse it.
            double closest = d * d;
            bool any = false;
            for (TopoNode* candidate : outline.searchTopoNodes(G::MakeEnvelope(at, d))) {
                // A free end has exactly one arc at its node; the node itself is excluded, or it
                // would be its own nearest end.
                if (candidate == nullptr || candidate == node || candidate->getArcSpokeSize() != 1)
                    continue;
                TopoArc* its = candidate->getSpoke(0);
                const OutlinePoints& points = its->getLineString()->getPoints();
                // On a closed line the two ends coincide, so it offers no free end to join.
                if (points.empty() || G::IsPointsEqual(points.front(), points.back()))
                    continue;
                const double dx = candidate->getPoint().getX() - at.getX();
                const double dy = candidate->getPoint().getY() - at.getY();
                const double squared = dx * dx + dy * dy;
                // The box can return nodes farther away than d, so the true distance is checked. A
                // centre line between the two ends means they lie on different sides of a road and
                // must not be joined.
                if (squared > d * d || outlineJoinCrossesCentre(centre, at, candidate->getPoint()))
                    continue;
                if (any && squared >= closest)
                    continue;
                any = true;
                closest = squared;
                // The arc's own opposite end competes for the nearest place as well, but is kept
                // apart because an arc is not joined to itself.
                if (its == arc)
                    ownBest = candidate;
                else
                    otherBest = candidate;
            }
            // Ends that already coincide need no join, which would have no length. The root is
            // taken because closest is squared.
            if (otherBest == nullptr || std::sqrt(closest) < SpatialCalc::ConstValue::ZERO)
                continue;
            // If the other arc's end is nearer to this arc's opposite end, it is left to that end.
            // With 2 to the opposite end and 5 to this one, no join is made here.
            if (ownBest != nullptr
                && outlineDistance(otherBest->getPoint(), ownBest->getPoint()) < outlineDistance(otherBest->getPoint(), at))
                continue;
            if (isPaired(node) || isPaired(otherBest))
                continue;
            // Both ends are marked. Without that the loop would come to the partner later and
            // could add the same join in the other direction.
            paired.push_back(node);
            paired.push_back(otherBest);
            // The join takes the layer and id of an arc at its starting node, so it is attributed
            // to the outline it extends.
            const TopoArc* first = node->getSpoke(0);
            joins.push_back({at, otherBest->getPoint(), first->getLayerID(), first->getID()});
        }
    }
    for (const OutlineJoin& join : joins) {
        OutlinePoints line;
        line.push_back(join.from);
        line.push_back(join.to);
        TopoArc* added = TopoArc::createArc(Geometries::GeometryFactory::createLineString(line), true);
        added->setLayerID(join.layerId);
        added->setID(join.id);
        outline.updateAddArc(added, true);
    }
}

// The centre-line arcs of the square round the point whose nearest point to
// it lies inside them, within the distance.
struct OutlineFoot {
    const TopoArc* arc;
    Point nearest;
    double distance;
};

// The arcs of the square are returned too, because outlineBetweenRoads() must also test those
// without a usable foot as obstacles. The distance is only recorded here, and that function
// compares it with d.
std::vector<OutlineFoot> outlineFeet(Topology& centre, const Point& p, double d, std::vector<TopoArc*>& square)
{
    square.clear();
    centre.searchTopoArcs(G::MakeEnvelope(p, d), square);
    std::vector<OutlineFoot> feet;
    for (const TopoArc* arc : square) {
        const LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
        if (line == nullptr || line->getPointsCount() < 2)
            continue;
        Point nearest;
        const double distance = G::PtDistToLineStringP(p, line, nearest, true);
        // A nearest point at an end of the line usually means that the vertex lies beyond that
        // end, where the distance is no sideways offset from the road.
        if (G::IsPointsEqual(nearest, line->getPoints().front()) || G::IsPointsEqual(nearest, line->getPoints().back()))
            continue;
        feet.push_back({arc, nearest, distance});
    }
    return feet;
}

// True when at least two centre lines within d can be reached from the point without crossing
// another one. With parallel roads at 3 and 8 on the same side and d of 10, the way to the farther
// one crosses the nearer, so the count is 1 and the point is not between roads.
bool outlineBetweenRoads(const Point& p, double d, const std::vector<OutlineFoot>& feet,
                         const std::vector<TopoArc*>& square)
{
    int count = 0;
    for (const OutlineFoot& foot : feet) {
        if (foot.distance > d)
            continue;
        bool crossed = false;
        for (const TopoArc* other : square)
            if (other != nullptr && other != foot.arc && other->getLineString() != nullptr
                && G::IsLinesIntersect(p, foot.nearest, other->getLineString())) {
                crossed = true;
                break;
            }
        if (!crossed)
            ++count;
    }
    return count >= 2;
}

// The strict comparison lets the first of equally near feet win. Without feet the result is null,
// which ends a run in outlineNormaliseOffsets().
const TopoArc* outlineNearestCentre(const std::vector<OutlineFoot>& feet)
{
    const OutlineFoot* best = nullptr;
    for (const OutlineFoot& foot : feet)
        if (best == nullptr || foot.distance < best->distance)
            best = &foot;
    return best != nullptr ? best->arc : nullptr;
}

// The run's vertices moved to its most frequent distance from the centre
// line, where their foot lies inside it.
void outlineAdjustRun(const OutlinePoints& run, const LineString* centreLine, OutlinePoints& into)
{
    // A temporary line is needed only to measure the run's main distance and is released right
    // after.
    LineString* runLine = Geometries::GeometryFactory::createLineString(run);
    const double t = SpatialCalc::GeoSpatialCaculationComplex::LineMainDistance(runLine, centreLine, 0.1, 100);
    Geometries::GeometryFactory::destoryGeometry(runLine);
    for (const Point& v : run) {
        Point nearest;
        const double distance = t > 0 ? G::PtDistToLineStringP(v, centreLine, nearest, true) : 0.0;
        // A vertex moves along the ray from its foot through itself, so it stays on its side of
        // the road: with t of 5 and a distance of 4 the ratio is 1.25 and it ends up 5 away. A
        // vertex on the centre line has no such direction, and its zero distance would be a
        // divisor, so it stays put.
        if (t <= 0 || distance <= 0 || G::IsPointsEqual(nearest, centreLine->getPoints().front())
            || G::IsPointsEqual(nearest, centreLine->getPoints().back()))
            into.push_back(v);
        else
            into.push_back(G::PointOnLine(nearest, v, t / distance));
    }
}

// Walks the vertices of an arc and groups neighbours that follow the same centre-line arc into
// runs, which outlineAdjustRun() then shifts to one common distance. Vertices between roads or
// without a centre line near them end a run.
void outlineNormaliseOffsets(Topology& outline, Topology& centre, double d)
{
    for (TopoArc* arc : outlineArcsOf(outline)) {
        const OutlinePoints points = arc->getLineString()->getPoints();
        if (points.size() < 2)
            continue;
        const bool closed = G::IsPointsEqual(points.front(), points.back());
        OutlinePoints result;
        OutlinePoints run;
        // A null here means that no run is open, and then run is empty too. closeRun() and the
        // opening step below change both together to keep this true.
        const TopoArc* runLine = nullptr;
        bool haveRemembered = false;
        Point remembered;
        auto closeRun = [&]() {
            if (runLine != nullptr)
                outlineAdjustRun(run, runLine->getLineString(), result);
            run.clear();
            runLine = nullptr;
        };
        for (std::size_t k = 0; k < points.size(); ++k) {
            const Point& v = points[k];
            const bool last = k + 1 == points.size();
            std::vector<TopoArc*> square;
            const std::vector<OutlineFoot> feet = outlineFeet(centre, v, d, square);
            if (outlineBetweenRoads(v, d, feet, square)) {
                // The vertex that ends the run is adjusted along with it; with no run open it
                // passes through unchanged.
                if (runLine != nullptr) {
                    run.push_back(v);
                    closeRun();
                } else {
                    result.push_back(v);
                }
                remembered = v;
                haveRemembered = true;
                continue;
            }
            const TopoArc* nearest = outlineNearestCentre(feet);
            if (nearest == nullptr) {
                if (runLine != nullptr) {
                    // A single vertex makes no line to measure, so the current vertex is lent to
                    // the run as its second point. The adjustment may move it, so its original
                    // position is put back as the last result.
                    const bool single = run.size() == 1;
                    if (single)
                        run.push_back(v);
                    closeRun();
                    if (single)
                        result.back() = v;
                } else {
                    result.push_back(v);
                }
                remembered = v;
                haveRemembered = true;
                continue;
            }
            // Remembers whether this vertex opened the run, so that it is not added a second time
            // below.
            const bool opened = runLine == nullptr;
            if (opened) {
                runLine = nearest;
                run.push_back(v);
            }
            if (last) {
                if (!opened && nearest == runLine)
                    run.push_back(v);
                if (haveRemembered)
                    run.insert(run.begin(), remembered);
                closeRun();
                // If the last vertex belongs to another centre line, it follows the closed run
                // unchanged, so the arc keeps its end.
                if (!opened && nearest != runLine)
                    result.push_back(v);
            } else if (nearest != runLine) {
                closeRun();
            } else if (!opened) {
                run.push_back(v);
            }
        }
        closeRun();
        // Too few vertices for a line: the arc keeps the one it has.
        if (result.size() < 2)
            continue;
        // The first and last vertex of a ring are adjusted separately and may have drifted apart,
        // so the first is repeated to close it again.
        if (closed && !G::IsPointsEqual(result.front(), result.back()))
            result.push_back(result.front());
        arc->setLineString(Geometries::GeometryFactory::createLineString(result), true);
    }
}

void outlineThinVertices(Topology& outline, double nearDistance, double angleLimit)
{
    const double unlimited = SpatialCalc::ConstValue::MAXVALUE;
    for (TopoArc* arc : outlineArcsOf(outline)) {
        if (arc->getLineString()->getPointsCount() < 2)
            continue;
        // The changes are made on a copy, so the arc keeps its line if nothing is removed or too
        // little would be left.
        LineString* copy = static_cast<LineString*>(arc->getLineString()->clone());
        bool removed = false;
        // Near vertices go first, so the corner test sees the thinned line, without angles caused
        // by tiny segments.
        if (SpatialCalc::GeoSpatialEdit::ExistNearPoint(copy, nearDistance)) {
            SpatialCalc::GeoSpatialEdit::RemoveNearPoint(copy, nearDistance);
            removed = true;
        }
        if (copy != nullptr && SpatialCalc::GeoSpatialEdit::ExistSharpCornerPoint(copy, angleLimit, unlimited, unlimited)) {
            SpatialCalc::GeoSpatialEdit::RemoveSharpCornerPoint(copy, angleLimit, unlimited, unlimited);
            removed = true;
        }
        // The copy has exactly two ways out: it becomes the arc's line, or it is destroyed.
        if (removed && copy != nullptr && copy->getPointsCount() >= 2)
            arc->setLineString(copy, true);
        else
            Geometries::GeometryFactory::destoryGeometry(copy);
    }
}

} // namespace

RoadOutlineRepair_A* RoadOutlineRepair_A::create()
{
    return new RoadOutlineRepair_A();
}

void RoadOutlineRepair_A::destroy(RoadOutlineRepair_A*& op)
{
    delete op;
    op = nullptr;
}

void RoadOutlineRepair_A::addRoadOutline(DataStore* store)
{
    if (store != nullptr)
        m_outlines.push_back(store);
}

bool RoadOutlineRepair_A::outputRepairedRoadOutline(StoreList& results)
{
    // The inputs are checked before a topology is built, so these failures leave the result layers
    // untouched.
    if (m_centreLine == nullptr)
        return LastError::fail("road outline repair by centre lines", "no centre-line layer");
    if (results.empty())
        return LastError::fail("road outline repair by centre lines", "no result layer");
    if (m_outlines.empty())
        return LastError::fail("road outline repair by centre lines", "no outline layer");
    LineSelectNormal::StoreList centreStores;
    centreStores.push_back(m_centreLine);
    // This topology is held here and destroyed on return, whereas the outline topology below is
    // obtained from the LineSelectNormal object and must not be destroyed separately.
    std::unique_ptr<Topology, OutlineATopologyRelease> centre(LineSelectNormal::buildTopology(
        centreStores, m_fuzzyTolerance, m_intersectionTolerance, 0.0, true, 3, false, false, 63));
    if (!centre)
        return LastError::fail("road outline repair by centre lines", "the centre-line topology cannot be built");
    LineSelectNormal outlines;
    for (DataStore* store : m_outlines)
        outlines.addTargetDataStore(store);
    outlines.setFuzzyTolerance(m_fuzzyTolerance);
    outlines.setIntersectTolerance(m_intersectionTolerance);
    outlines.buildTopology(false);
    Topology* topology = outlines.getTopology();
    if (topology == nullptr)
        return LastError::fail("road outline repair by centre lines", "the outline topology cannot be built");
    // Short and dangling arcs go before the gaps are closed, or their ends would be taken as
    // partners for a join.
    TopoHelper::RemoveTopoArc(topology, kOutlineShortArcMask, m_shortArcLength, true);
    outlines.setBrokenArcTorlerence(m_dangleLength);
    TopoHelper::RemoveTopoArc_Broken(topology, m_dangleLength, true);
    // Cutting comes before joining because it moves end nodes and so changes which ends lie within
    // reach. The offsets are evened after that, so the new joins are included, and thinning comes
    // last because shifted vertices can end up close together. The cut has its own distance, while
    // joining and evening share m_gapMaxDistance.
    outlineCorridorCut(*topology, *centre, m_gapLineMaxLength);
    outlineCloseGaps(*topology, *centre, m_gapMaxDistance);
    outlineNormaliseOffsets(*topology, *centre, m_gapMaxDistance);
    outlineThinVertices(*topology, m_nearVertexDistance, m_angleLimit);
    if (!outlines.outputTargetResult(results)) {
        LastError::addContext("road outline repair by centre lines");
        return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
