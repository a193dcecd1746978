// The small reads and choices of the collinear arc removal.

#include "CollinearArcDetail.h"

#include "../../RoadShape/RoadShapeDetail.h"

#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstddef>

namespace Vel {
namespace RefineKernel {
namespace CollinearArcDetail {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Arcs are matched by address, and each call scans the whole list. An arc counts as paired while
// it is either member of a pair still on the list, so the answer changes as selectDeleteArc takes
// pairs off.
bool inPairs(const TopoArc* arc, const std::vector<ArcPair>& pairs)
{
    for (const ArcPair& pair : pairs)
        if (pair.first == arc || pair.second == arc)
            return true;
    return false;
}

// The node's arcs, each once, in spoke order (a closed arc is two spokes).
void distinctSpokes(const TopoNode* node, std::vector<TopoArc*>& out)
{
    out.clear();
    if (node == nullptr)
        return;
    // Counting a loop once matters to the callers that read the size of the result: pairedBeyond
    // and isRemovableArc both test for exactly one arc, and a loop listed twice would look like
    // two.
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && std::find(out.begin(), out.end(), spoke) == out.end())
            out.push_back(spoke);
}

// getPairArcs at the node, none when the arc is the only one there.
void pairedBeyond(const TopoNode* node, const TopoArc* arc, const std::vector<ArcPair>& adjacent,
                  const std::vector<ArcPair>& others, std::vector<TopoArc*>& out)
{
    out.clear();
    std::vector<TopoArc*> spokes;
    distinctSpokes(node, spokes);
    // At a dead end the arc would otherwise be found as its own continuation while it still stands
    // in a pair. Where other arcs meet at the node, the arc itself is not filtered out and counts
    // if it is still paired.
    if (spokes.size() == 1 && spokes.front() == arc)
        return;
    getPairArcs(node, adjacent, others, out);
}

} // namespace

// Null nodes never match, so two arcs with missing nodes are not taken as touching. Arcs that join
// the same two nodes get the first match only: with a from N1 to N2 and b from N2 to N1 the result
// is 2, although 4 would hold as well.
int cacConnectType(const TopoArc* a, const TopoArc* b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    const TopoNode* as = a->getStartNode();
    const TopoNode* ae = a->getEndNode();
    const TopoNode* bs = b->getStartNode();
    const TopoNode* be = b->getEndNode();
    if (as != nullptr && as == bs)
        return 1;
    if (as != nullptr && as == be)
        return 2;
    if (ae != nullptr && ae == bs)
        return 4;
    if (ae != nullptr && ae == be)
        return 8;
    return 0;
}

TopoNode* getConnectNode(const TopoArc* a, const TopoArc* b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    // Trying a's start before its end follows the order of cacConnectType, so both settle on the
    // same node when two arcs share both ends.
    const auto isEndOfB = [b](const TopoNode* node) {
        return node != nullptr && (node == b->getStartNode() || node == b->getEndNode());
    };
    if (isEndOfB(a->getStartNode()))
        return a->getStartNode();
    if (isEndOfB(a->getEndNode()))
        return a->getEndNode();
    return nullptr;
}

// Layer ID comes first, the order isEntityArc relies on when it reads the common IDs. The arc must
// not be null.
Feature featureOf(const TopoArc* arc)
{
    return Feature(arc->getLayerID(), arc->getID());
}

bool isEntityArc(const TopoArc* arc, const Feature& feature)
{
    if (arc == nullptr)
        return false;
    if (featureOf(arc) == feature)
        return true;
    // Common features are stored flat, layer ID first.
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    // The list {3, 17, 5, 42} holds the features (3, 17) and (5, 42). Testing i + 1 keeps an
    // unpaired last value from being read past the end, and an empty list simply gives no match.
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        if (common[i] == feature.first && common[i + 1] == feature.second)
            return true;
    return false;
}

bool isSkipPair(const TopoArc* a, const TopoArc* b, const ColliearArcRemove::SkipList& skip)
{
    if (skip.empty() || a == nullptr || b == nullptr)
        return false;
    const Feature fa = featureOf(a);
    const Feature fb = featureOf(b);
    return skip.count(std::make_pair(fa, fb)) != 0 || skip.count(std::make_pair(fb, fa)) != 0;
}

void getRemainArcs(const TopoNode* node, const ArcSet& excluded, std::vector<TopoArc*>& out)
{
    std::vector<TopoArc*> spokes;
    distinctSpokes(node, spokes);
    out.clear();
    for (TopoArc* spoke : spokes)
        if (excluded.count(spoke) == 0)
            out.push_back(spoke);
}

// The arc has to be in the set itself, since only members of the set are left out when the
// remaining arcs are counted.
bool isRemovableArc(const TopoArc* arc, const ArcSet& deleted, const Geometries::MultiLineString* kept,
                    double tolerance)
{
    if (arc == nullptr)
        return false;
    std::vector<TopoArc*> remain;
    for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
        if (node == nullptr)
            continue;
        getRemainArcs(node, deleted, remain);
        // With no arc left nothing dangles, and with two or more the node still joins arcs. Only a
        // single remaining arc would lose its connection: if three of four arcs at a node go and
        // the last is 12 long with a tolerance of 0.5, the node must lie within 0.5 of the kept
        // line. A null kept line then means false.
        if (remain.size() != 1 || !(RoadShapeDetail::lineLength(remain.front()) > tolerance))
            continue;
        Geometries::Point nearest;
        if (kept == nullptr || !CartoKernel::LineStringDistance::cacNearestPoint(node->getPoint(), kept, nearest, false))
            return false;
        if (Geometries::Point::Distance(node->getPoint(), nearest, true) > tolerance)
            return false;
    }
    return true;
}

bool getNeighbourPoint(const TopoArc* arc, const TopoNode* node, Geometries::Point& out)
{
    // The count test also keeps the last-but-one index from falling below zero. A closed arc
    // matches at its start node first, so its second vertex is the one returned.
    if (arc == nullptr || node == nullptr || arc->getPointsCount() < 2)
        return false;
    if (arc->getStartNode() == node) {
        out = arc->getPoint(1);
        return true;
    }
    if (arc->getEndNode() == node) {
        out = arc->getPoint(arc->getPointsCount() - 2);
        return true;
    }
    return false;
}

double cacJunctionAngle(const TopoArc* a, const TopoArc* b, const TopoNode* node)
{
    Geometries::Point pa;
    Geometries::Point pb;
    // Callers read a larger angle as a straighter run, so the 0 for arcs that do not meet here
    // cannot beat a positive angle.
    if (!getNeighbourPoint(a, node, pa) || !getNeighbourPoint(b, node, pb))
        return 0.0;
    return Algorithm::GeometryAlgorithm::cacAngle(node->getPoint(), pa, pb, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
}

TopoArc* getLongestArc(const std::vector<TopoArc*>& arcs)
{
    TopoArc* longest = nullptr;
    double best = 0.0;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        const double length = RoadShapeDetail::lineLength(arc);
        // The null test lets an arc of length zero be returned when nothing longer exists;
        // comparing lengths alone would report no arc at all.
        if (longest == nullptr || length > best) {
            longest = arc;
            best = length;
        }
    }
    return longest;
}

TopoArc* getEntityContinueArc(const TopoNode* node, const Feature& feature, const TopoArc* a, const TopoArc* b)
{
    std::vector<TopoArc*> spokes;
    distinctSpokes(node, spokes);
    std::vector<TopoArc*> continuing;
    for (TopoArc* spoke : spokes)
        if (spoke != a && spoke != b && isEntityArc(spoke, feature))
            continuing.push_back(spoke);
    return getLongestArc(continuing);
}

TopoArc* getStraightestArc(const std::vector<TopoArc*>& candidates, const TopoArc* arc, const TopoNode* node)
{
    TopoArc* straightest = nullptr;
    double best = 0.0;
    for (TopoArc* candidate : candidates) {
        const double angle = cacJunctionAngle(arc, candidate, node);
        // As the first candidate is taken whatever its angle, a non-empty list without nulls
        // always yields an arc, even when all angles are 0.
        if (straightest == nullptr || angle > best) {
            straightest = candidate;
            best = angle;
        }
    }
    return straightest;
}

void getPairArcs(const TopoNode* node, const std::vector<ArcPair>& adjacent, const std::vector<ArcPair>& others,
                 std::vector<TopoArc*>& out)
{
    std::vector<TopoArc*> spokes;
    distinctSpokes(node, spokes);
    out.clear();
    for (TopoArc* spoke : spokes)
        if (inPairs(spoke, adjacent) || inPairs(spoke, others))
            out.push_back(spoke);
}

TopoArc* selectAdjacentDeleteArc(const ArcPair& pair, const Feature& feature)
{
    TopoArc* a = pair.first;
    TopoArc* b = pair.second;
    const int type = cacConnectType(a, b);
    // Types 1 and 2 both mean that a's start node is the shared one; 4 and 8 mean its end node.
    // The pair must touch, because type 0 would fall through to the end node as well.
    const TopoNode* node = type == 1 || type == 2 ? a->getStartNode() : a->getEndNode();
    const TopoArc* c = getEntityContinueArc(node, feature, a, b);
    // The arc at the wider angle to c stays: if c meets a at a wider angle than it meets b, b
    // goes. Equal angles delete a.
    if (c != nullptr)
        return cacJunctionAngle(c, a, node) > cacJunctionAngle(c, b, node) ? b : a;
    return RoadShapeDetail::lineLength(b) < RoadShapeDetail::lineLength(a) ? b : a;
}

TopoArc* getNextDeleteArc(const ArcPair& current, const TopoArc* deleted, const std::vector<ArcPair>& adjacent,
                          const std::vector<ArcPair>& others)
{
    if ((adjacent.empty() && others.empty()) || deleted == nullptr)
        return nullptr;
    const TopoNode* shared = getConnectNode(current.first, current.second);
    // The chain moves on from the end the pair does not share. With N2 shared, a deleted arc N2 to
    // N3 or N3 to N2 leads to N3 either way. A pair that shares no node goes on from the deleted
    // arc's start node. The direction comes from the pair alone, not from the node the chain
    // arrived by.
    const TopoNode* far = shared == nullptr || deleted->getStartNode() != shared ? deleted->getStartNode()
                                                                                : deleted->getEndNode();
    std::vector<TopoArc*> candidates;
    pairedBeyond(far, deleted, adjacent, others, candidates);
    if (candidates.empty())
        return nullptr;
    if (candidates.size() == 1)
        return candidates.front();

    // Counts are kept by candidate index. A candidate is still paired itself, so it adds one to
    // its own count unless it is the only arc at its far node.
    std::vector<std::size_t> lookAhead;
    std::size_t most = 0;
    std::vector<TopoArc*> beyond;
    for (const TopoArc* candidate : candidates) {
        pairedBeyond(RoadShapeDetail::farNode(candidate, far), candidate, adjacent, others, beyond);
        lookAhead.push_back(beyond.size());
        most = std::max(most, beyond.size());
    }
    if (most == 0)
        return getStraightestArc(candidates, deleted, far);
    std::vector<TopoArc*> leading;
    // Counts of 1, 3 and 3 leave the second and third candidates, and the junction angle to the
    // deleted arc decides between them.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (lookAhead[i] == most)
            leading.push_back(candidates[i]);
    return leading.size() == 1 ? leading.front() : getStraightestArc(leading, deleted, far);
}

Geometries::MultiLineString* createArcsMultiLine(const Algorithm::AlgorithmVectorT<TopoArc*>& arcs)
{
    Geometries::MultiLineString* lines = Geometries::GeometryFactory::createMultiLineString();
    // Arcs without a line are skipped, so a part's position need not match the arc's position in
    // the list.
    for (const TopoArc* arc : arcs)
        if (arc != nullptr && arc->getLineString() != nullptr)
            lines->addLineString(*arc->getLineString());
    return lines;
}

} // namespace CollinearArcDetail
} // namespace RefineKernel
} // namespace Vel
