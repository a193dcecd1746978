// TopoArcExtendProcessor: the object and the river passes, which move
// coordinates only.

#include <RefineKernel/ArcSnap/TopoArcExtendProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// A partner is ahead of a dangle when the angle at the dangle between its
// arc's chord and the partner is at least 135 degrees.
const double kRiverPartnerAngle = 0.75 * Mathematics::MathT<double>::PI;

// The vertex of the dangle's arc at the dangle: its last vertex when the
// node ends the arc, else its first.
std::uint64_t riverEndIndex(const TopoArc* arc, const TopoNode* node)
{
    return arc->getEndNode() == node ? arc->getPointsCount() - 1 : 0;
}

TopoNode* riverOtherEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

void riverBox(const Point& p, double grow, double low[2], double high[2])
{
    low[0] = p.getX() - grow;
    low[1] = p.getY() - grow;
    high[0] = p.getX() + grow;
    high[1] = p.getY() + grow;
}

} // namespace

struct TopoArcExtendProcessor::RiverCandidate {
    TopoNode* dangle = nullptr;
    TopoArc* arc = nullptr;
    std::uint64_t vertex = 0;
};

// ---- The object -----------------------------------------------------------------------------

TopoArcExtendProcessor::TopoArcExtendProcessor() = default;

TopoArcExtendProcessor::~TopoArcExtendProcessor()
{
    reset();
}

TopoArcExtendProcessor::TopoArcExtendProcessor(const TopoArcExtendProcessor& other)
{
    *this = other;
}

TopoArcExtendProcessor& TopoArcExtendProcessor::operator=(const TopoArcExtendProcessor& other)
{
    if (this == &other)
        return *this;
    reset();
    m_minDistanceEpsilon = other.m_minDistanceEpsilon;
    m_maxDistanceEpsilon = other.m_maxDistanceEpsilon;
    m_cleanUp = other.m_cleanUp;
    m_topology = other.m_topology;
    return *this;
}

TopoArcExtendProcessor* TopoArcExtendProcessor::create()
{
    return new TopoArcExtendProcessor();
}

void TopoArcExtendProcessor::destroy(TopoArcExtendProcessor*& processor)
{
    if (processor == nullptr)
        return;
    processor->reset();
    delete processor;
    processor = nullptr;
}

void TopoArcExtendProcessor::reset()
{
    m_intersectionInfos.clear();
    m_units.clear();
    m_lines.clear();
}

bool TopoArcExtendProcessor::isDangleNode(const TopoNode* node)
{
    if (node == nullptr || node->getArcSpokeSize() != 1)
        return false;
    const TopoArc* arc = node->getSpoke(0);
    return arc != nullptr && arc->getStartNode() != arc->getEndNode() && arc->getPointsCount() != 0;
}

// ---- River passes ---------------------------------------------------------------------------

bool TopoArcExtendProcessor::processRiver()
{
    return processRiverMinDist();
}

bool TopoArcExtendProcessor::processRiverMinDist()
{
    m_error.clear();
    if (m_topology == nullptr) {
        m_error = "river passes: no topology";
        return false;
    }
    std::vector<RiverCandidate> candidates;
    collectRiverCandidates(candidates);
    std::vector<std::size_t> groupOf;
    std::size_t groups = 0;
    groupRiverCandidates(candidates, groupOf, groups);

    // The candidates of each group, in candidate order.
    std::vector<std::vector<std::size_t> > members(groups);
    for (std::size_t c = 0; c < candidates.size(); ++c)
        members[groupOf[c]].push_back(c);
    for (const std::vector<std::size_t>& group : members) {
        // The first candidate's dangle as it stands now: an earlier group
        // may have moved it.
        const Point target = candidates[group.front()].dangle->getPoint();
        for (std::size_t c : group) {
            const RiverCandidate& candidate = candidates[c];
            TopoArc* own = candidate.dangle->getSpoke(0);
            m_lines.moveArcEnd(own, riverEndIndex(own, candidate.dangle), target);
            const std::uint64_t last = candidate.arc->getPointsCount() - 1;
            // An end of the other arc takes the arcs at its node along: moving
            // it alone would split the junction at the next rebuild.
            if (candidate.vertex == 0 || candidate.vertex == last)
                m_lines.moveNodeArcs(candidate.arc, candidate.vertex, target);
            else
                m_lines.setPoint(candidate.arc, candidate.vertex, target);
        }
    }
    return true;
}

void TopoArcExtendProcessor::collectRiverCandidates(std::vector<RiverCandidate>& candidates)
{
    const double d = m_minDistanceEpsilon;
    std::vector<TopoArc*> found;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (!isDangleNode(node))
            continue;
        const TopoArc* own = node->getSpoke(0);
        const Point& p = node->getPoint();
        Geometries::Envelope box(p.getX() - d, p.getY() - d, p.getX() + d, p.getY() + d);
        found.clear();
        m_topology->searchTopoArcs(box, found);
        for (TopoArc* arc : found) {
            if (arc == nullptr || arc == own)
                continue;
            // The closed square: a vertex on its edge is in it.
            const std::size_t n = arc->getPointsCount();
            for (std::size_t v = 0; v < n; ++v) {
                const Point& q = arc->getPoint(v);
                if (box.contain(q))
                    candidates.push_back(RiverCandidate{node, arc, v});
            }
        }
    }
}

void TopoArcExtendProcessor::groupRiverCandidates(const std::vector<RiverCandidate>& candidates,
                                                  std::vector<std::size_t>& groupOf, std::size_t& groups)
{
    // Registered positions under their exact point boxes, keyed by group.
    Algorithm::RTree<std::uint64_t> registered;
    groupOf.assign(candidates.size(), 0);
    groups = 0;
    std::vector<std::uint64_t> hits;
    double low[2], high[2];
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const RiverCandidate& candidate = candidates[c];
        const Point at = candidate.dangle->getPoint();
        riverBox(at, 0.0, low, high);
        hits.clear();
        registered.searchRect(low, high, hits);
        // Of several groups registered there, the one opened first: every
        // candidate of one dangle then joins the same group.
        const std::size_t group = hits.empty() ? groups++ : *std::min_element(hits.begin(), hits.end());
        groupOf[c] = group;
        registered.insertRect(low, high, group);
        riverBox(candidate.arc->getPoint(candidate.vertex), 0.0, low, high);
        registered.insertRect(low, high, group);
    }
}

bool TopoArcExtendProcessor::processRiverMaxDist()
{
    m_error.clear();
    if (m_topology == nullptr) {
        m_error = "river passes: no topology";
        return false;
    }
    // The dangles of arcs that hang from the network, in node order; their
    // positions in a packed tree keyed by their place in that list.
    std::vector<TopoNode*> dangles;
    std::vector<Algorithm::RTreeRect> boxes;
    std::vector<std::uint64_t> ids;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (!isDangleNode(node) || isDangleNode(riverOtherEnd(node->getSpoke(0), node)))
            continue;
        Algorithm::RTreeRect box;
        riverBox(node->getPoint(), 0.0, box.m_min, box.m_max);
        boxes.push_back(box);
        ids.push_back(dangles.size());
        dangles.push_back(node);
    }
    Algorithm::RTree<std::uint64_t> tree;
    tree.bulkLoad(boxes, ids);

    std::vector<bool> used(dangles.size(), false);
    std::vector<std::pair<std::size_t, std::size_t> > links;
    std::vector<std::uint64_t> hits;
    std::vector<std::pair<double, std::size_t> > kept;
    double low[2], high[2];
    for (std::size_t d = 0; d < dangles.size(); ++d) {
        if (used[d])
            continue;
        TopoNode* dangle = dangles[d];
        const TopoNode* other = riverOtherEnd(dangle->getSpoke(0), dangle);
        riverBox(dangle->getPoint(), m_maxDistanceEpsilon, low, high);
        hits.clear();
        tree.searchRect(low, high, hits);
        if (hits.size() < 2)
            continue;
        // Node order, so that equal angles keep it.
        std::sort(hits.begin(), hits.end());
        kept.clear();
        for (std::uint64_t n : hits) {
            if (n == d)
                continue;
            const TopoNode* far = riverOtherEnd(dangles[n]->getSpoke(0), dangles[n]);
            // Two dangles hanging from one node, or the far end of the
            // dangle's own arc.
            if (far == other || far == dangle)
                continue;
            const double angle = GeometryAlgorithm::cacAngle(dangle->getPoint(), other->getPoint(),
                                                             dangles[n]->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
            if (angle >= kRiverPartnerAngle)
                kept.emplace_back(angle, static_cast<std::size_t>(n));
        }
        if (kept.empty())
            continue;
        std::stable_sort(kept.begin(), kept.end(),
                         [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                             return a.first > b.first;
                         });
        const std::size_t partner = kept.front().second;
        // The best partner taken: the others are not tried.
        if (used[partner])
            continue;
        links.emplace_back(d, partner);
        used[d] = true;
        used[partner] = true;
    }
    for (const std::pair<std::size_t, std::size_t>& link : links) {
        TopoNode* dangle = dangles[link.first];
        TopoArc* own = dangle->getSpoke(0);
        const Point target = dangles[link.second]->getPoint();
        m_lines.moveArcEnd(own, riverEndIndex(own, dangle), target);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
