/*
 * Splits a standard line into result arcs that stand for a chain of source arcs. process joins
 * copies of the sources in a private topology, walks them from a free end, and projects the inner
 * nodes onto the standard line to get cuts. The cuts bound the pieces, and creatSplitTopoArc turns
 * a piece into an arc that takes its feature pairs and name from its sources. The position in
 * m_srsArcs ties the steps together: it is the ID of a chain arc and the entry in the source
 * lists. Results live until reset destroys them, and getResArc finds them by source arc.
 */
#include <RefineKernel/LineShape/LineStringProject.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <RefineKernel/LineShape/NearestPointOnLine.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Ties the private topology to a scope, so that an early return from process also destroys it.
struct TopologyOfChain {
    Topology* topology = Topology::createTopology();
    ~TopologyOfChain() { Topology::destroyTopology(topology); }
};

// Where an inner node of the chain cuts the standard line.
struct ChainCut {
    // Positions in m_srsArcs of the chain arcs that end at this cut; more than one when later
    // nodes brought no cut of their own.
    LineStringProject::PositionList sources;
    // Segment i runs from vertex i to vertex i + 1 of the standard line.
    std::uint64_t segment = 0;
    Point point;
};

struct ChainPiece {
    Geometries::GeoVectorT<Point> points;
    LineStringProject::PositionList sources;
};

// Exact comparison without tolerance: points that differ by rounding stay distinct.
bool samePoint(const Point& a, const Point& b)
{
    return a.getX() == b.getX() && a.getY() == b.getY();
}

// Drops only a repeat of the point just before, so a line that returns to an earlier point keeps
// it.
void appendDistinct(Geometries::GeoVectorT<Point>& points, const Point& p)
{
    if (points.empty() || !samePoint(points.back(), p))
        points.push_back(p);
}

double squaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// Whether cut lies strictly beyond last along the line.
bool liesBeyond(const LineString* line, const ChainCut& last, std::uint64_t segment, const Point& point)
{
    // This has to come before the segment test: a cut on a shared vertex may be given as the end
    // of one segment or the start of the next, and a higher segment number alone would then pass
    // for progress.
    if (samePoint(point, last.point))
        return false;
    if (segment != last.segment)
        return segment > last.segment;
    const Point& first = line->getPoint(static_cast<std::size_t>(segment));
    // On one segment the distance from its first vertex gives the order. With that vertex at (0,
    // 0) and the last cut at (3, 0), a point at (5, 0) lies beyond, since 25 > 9.
    return squaredDistance(point, first) > squaredDistance(last.point, first);
}

// The chain's arcs of the private topology, in walk order from its first
// one-arc node, and the chain's nodes; empty for a closed chain.
void walkChain(Topology* topology, std::vector<const TopoArc*>& arcs, std::vector<const TopoNode*>& nodes)
{
    const TopoNode* start = nullptr;
    // A free end has exactly one spoke. A ring has none, so both lists stay empty and process
    // falls back to the whole standard line.
    for (const TopoNode* node : topology->getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() == 1) {
            start = node;
            break;
        }
    if (start == nullptr)
        return;
    std::unordered_set<const TopoArc*> used;
    const TopoNode* node = start;
    const TopoArc* arc = start->getSpoke(0);
    nodes.push_back(node);
    // The set of used arcs ends the walk when it comes back to an arc, which would otherwise loop
    // forever.
    while (arc != nullptr && used.insert(arc).second) {
        arcs.push_back(arc);
        node = arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
        // Nodes are one more than arcs: arc j runs between nodes j and j + 1. Only the last node
        // can be null, because the walk stops there.
        nodes.push_back(node);
        if (node == nullptr || node->getArcSpokeSize() < 2)
            break;
        // Only the first two spokes are looked at, which is enough on a plain chain where an inner
        // node joins two arcs.
        arc = node->getSpoke(0) == arc ? node->getSpoke(1) : node->getSpoke(0);
    }
}

} // namespace

LineStringProject* LineStringProject::create()
{
    return new LineStringProject();
}

void LineStringProject::destroy(LineStringProject*& object)
{
    delete object;
    object = nullptr;
}

void LineStringProject::reset()
{
    // The source arcs are only forgotten, whereas the result arcs are destroyed. Pointers handed
    // out by getResArc end here, and the map is cleared with them. The standard line stays set.
    m_srsArcs.clear();
    for (TopoArc*& arc : m_resArcs)
        TopoArc::destroyArc(arc);
    m_resArcs.clear();
    m_arcMap.clear();
}

TopoArc* LineStringProject::getResArc(const TopoArc* source) const
{
    if (source == nullptr)
        return nullptr;
    const auto at = m_arcMap.find(source);
    return at != m_arcMap.end() ? at->second : nullptr;
}

// Results are added to those already held, so reset comes before the sources for a new run are
// given.
void LineStringProject::process()
{
    if (m_standardLine == nullptr || m_srsArcs.empty() || m_standardLine->getPointsCount() < 2)
        return;
    const LineString* standard = m_standardLine;

    std::vector<const TopoArc*> chainArcs;
    std::vector<const TopoNode*> chainNodes;
    {
        // The chain arcs and nodes point into this topology, so everything that reads them stays
        // inside this block.
        TopologyOfChain chain;
        for (std::size_t i = 0; i < m_srsArcs.size(); ++i) {
            const TopoArc* source = m_srsArcs[i];
            // A source passed over here is not part of the chain, yet its position stays taken, so
            // the positions of the others do not shift.
            if (source == nullptr || source->getPointsCount() < 2)
                continue;
            LineString* copy = static_cast<LineString*>(source->getLineString()->clone());
            // The position i goes in as the arc's ID and is read back through getID to find the
            // source again. A clone is added, so the source keeps its own line.
            chain.topology->addLineString(copy, true, static_cast<int>(i), 0, 0, source->getNameID());
        }
        walkChain(chain.topology, chainArcs, chainNodes);
        // The walk starts at whichever free end the topology lists first;
        // cut in the standard line's direction, the chain must run with it.
        if (chainNodes.size() > 1 && chainNodes.back() != nullptr &&
            squaredDistance(chainNodes.back()->getPoint(), standard->getPoint(0)) <
                squaredDistance(chainNodes.front()->getPoint(), standard->getPoint(0))) {
            // Both lists are turned together, which keeps node j between arcs j - 1 and j.
            std::reverse(chainArcs.begin(), chainArcs.end());
            std::reverse(chainNodes.begin(), chainNodes.end());
        }

        // Inner node j lies between the chain's arcs j - 1 and j; its point
        // is taken from the source arc j's end at that node.
        std::vector<ChainCut> cuts;
        for (std::size_t j = 1; j < chainArcs.size(); ++j) {
            const TopoArc* source = m_srsArcs[static_cast<std::size_t>(chainArcs[j]->getID())];
            const Point& at = chainNodes[j]->getPoint();
            // The chain may run a source arc against its own direction, so the nearer end is
            // chosen and not simply the start point.
            const Point& node = squaredDistance(source->getStartPoint(), at) <= squaredDistance(source->getEndPoint(), at)
                                    ? source->getStartPoint()
                                    : source->getEndPoint();
            std::uint64_t segment = 0;
            double distance = 0;
            Point nearest;
            bool interior = false;
            if (!cacNearestPointOnLine(node, standard, segment, distance, nearest, interior, -1.0))
                continue;
            // The arc before the node ends at it and belongs to the piece that this cut closes.
            const std::uint64_t ending = static_cast<std::uint64_t>(chainArcs[j - 1]->getID());
            // Cuts must advance strictly along the line, as the piece loop below relies on it. If
            // one node projects to 3 along the line and the next falls back to 2, no second cut is
            // made and both arcs share the piece that ends at 3.
            if (cuts.empty() || liesBeyond(standard, cuts.back(), segment, nearest)) {
                ChainCut cut;
                cut.sources.push_back(ending);
                cut.segment = segment;
                cut.point = nearest;
                cuts.push_back(cut);
            } else {
                cuts.back().sources.push_back(ending);
            }
        }

        std::vector<ChainPiece> pieces;
        const std::size_t last = standard->getPointsCount() - 1;
        if (!cuts.empty()) {
            // n cuts give n + 1 pieces, hence the <=. With vertices 0 to 4 and cuts on segments 1
            // and 3, the pieces are v0 v1 cut, cut v2 v3 cut, and cut v4.
            for (std::size_t r = 0; r <= cuts.size(); ++r) {
                ChainPiece piece;
                // From the previous cut (or the first vertex) to this cut (or
                // the last vertex), in the standard line's direction.
                if (r == 0)
                    appendDistinct(piece.points, standard->getPoint(0));
                else
                    appendDistinct(piece.points, cuts[r - 1].point);
                const std::size_t from = r == 0 ? 1 : static_cast<std::size_t>(cuts[r - 1].segment) + 1;
                const std::size_t to = r == cuts.size() ? last : static_cast<std::size_t>(cuts[r].segment);
                // With two cuts on the same segment, from is one above to, so the piece is just
                // the two cut points.
                for (std::size_t v = from; v <= to; ++v)
                    appendDistinct(piece.points, standard->getPoint(v));
                if (r < cuts.size()) {
                    appendDistinct(piece.points, cuts[r].point);
                    piece.sources = cuts[r].sources;
                } else {
                    // The last chain arc ends at no inner node, so no cut holds it.
                    piece.sources.push_back(static_cast<std::uint64_t>(chainArcs.back()->getID()));
                }
                pieces.push_back(std::move(piece));
            }
            // A cut on an end of the standard line leaves a piece of one
            // point: its arcs go to the neighbouring piece.
            std::vector<ChainPiece> kept;
            PositionList carried;
            for (ChainPiece& piece : pieces) {
                if (piece.points.size() < 2) {
                    for (std::uint64_t p : piece.sources)
                        carried.push_back(p);
                    continue;
                }
                // Carried sources go in front, which keeps them in chain order; creatSplitTopoArc
                // takes the name from the first source that has one.
                PositionList sources = carried;
                for (std::uint64_t p : piece.sources)
                    sources.push_back(p);
                piece.sources = sources;
                carried.clear();
                kept.push_back(std::move(piece));
            }
            // Sources still carried come from a one-point piece at the far end, with no later
            // piece to take them, so they join the last one kept.
            if (!kept.empty())
                for (std::uint64_t p : carried)
                    kept.back().sources.push_back(p);
            pieces.swap(kept);
        }
        // Also reached for a closed chain, for a single source, and when cuts on the ends of the
        // standard line leave only one real piece.
        if (pieces.size() < 2) {
            // No cut: the whole standard line stands for every source arc.
            pieces.clear();
            ChainPiece whole;
            for (const Point& p : standard->getPoints())
                appendDistinct(whole.points, p);
            // The points of the standard line all coincide, so there is no line to build and no
            // result arc.
            if (whole.points.size() < 2)
                return;
            // Sources that were too short for the chain are included here, so they too map to the
            // result arc; null entries are left out because creatSplitTopoArc reads its sources
            // unchecked.
            for (std::size_t i = 0; i < m_srsArcs.size(); ++i)
                if (m_srsArcs[i] != nullptr)
                    whole.sources.push_back(i);
            pieces.push_back(std::move(whole));
        }
        for (const ChainPiece& piece : pieces)
            creatSplitTopoArc(Geometries::GeometryFactory::createLineString(piece.points), piece.sources);
    }
}

void LineStringProject::creatSplitTopoArc(LineString* piece, const PositionList& sources)
{
    TopoArc* arc = TopoArc::createArc(piece, true);
    // The set sorts the pairs and drops those that several sources share.
    std::set<std::pair<int, int>> pairs;
    for (const std::uint64_t p : sources) {
        const TopoArc* source = m_srsArcs[static_cast<std::size_t>(p)];
        for (const auto& pair : TopologyArcFilter::getTopoArcInfo(source, false))
            pairs.insert(pair);
        // emplace keeps the first result arc if a source arc is already mapped.
        m_arcMap.emplace(source, arc);
        // The piece stands for a stretch of the named line its sources
        // form: it keeps that line's name, from the first source that has
        // one.
        if (arc->getNameID() < 0 && source->getNameID() >= 0)
            arc->setNameID(source->getNameID());
    }
    // The smallest pair names the arc. From (2, 7), (1, 9) and (1, 4) it gets layer 1 and ID 4,
    // and the common list becomes 1, 4, 1, 9, 2, 7. Without pairs, layer and ID stay as createArc
    // left them.
    if (!pairs.empty()) {
        arc->setLayerID(pairs.begin()->first);
        arc->setID(pairs.begin()->second);
    }
    Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    common.clear();
    for (const auto& pair : pairs) {
        common.push_back(pair.first);
        common.push_back(pair.second);
    }
    // From here on reset is responsible for destroying the arc.
    m_resArcs.push_back(arc);
}

} // namespace RefineKernel
} // namespace Vel
