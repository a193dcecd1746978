// Selection of double lines: every group that runs as a double line is
// thinned to the chain that stands for the feature, the other chains are
// deleted and the topology is rebuilt.

#include <RefineKernel/DoubleLine/DoubleLineRecognize.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The attribute of an arc made from a prolongation.
const std::uint64_t kExtensionAttribute = 32;
// Self-intersections, arc intersections, redundant vertices, node fitting
// and duplicate arcs: the new arcs are noded into the network.
const std::uint16_t kSelectRebuildSteps = 31;
// A half turn and a quarter turn as the angle tests of the first pass take
// them.
const double kSelectHalfTurn = 3.14;
const double kSelectQuarterTurn = 1.56;
// Least share of the span a candidate chain covers.
const double kCandidateShare = 0.7;

void appendChainArcs(const DoubleLineRecognize::Chain& chain, DoubleLineRecognize::ArcList& out)
{
    for (TopoArc* arc : chain)
        out.push_back(arc);
}

// The chains at the positions, highest position first, as one group.
DoubleLineRecognize::ChainList chainsDescending(const DoubleLineRecognize::ChainList& group,
                                                std::vector<std::size_t> positions)
{
    // The positions come by value, so sorting them leaves the caller's list as it was.
    std::sort(positions.rbegin(), positions.rend());
    DoubleLineRecognize::ChainList out;
    for (std::size_t p : positions)
        out.push_back(group[p]);
    return out;
}

// Positions must be distinct and refer to the group as it stands. Erasing 3 before 1 keeps 1
// valid, whereas erasing 1 first would shift the chain at 3 to 2.
void eraseChains(DoubleLineRecognize::ChainList& group, std::vector<std::size_t> positions)
{
    std::sort(positions.rbegin(), positions.rend());
    for (std::size_t p : positions)
        group.erase(group.begin() + static_cast<std::ptrdiff_t>(p));
}

// A two-point line between the chain's farthest nodes; null when the chain
// has no two nodes apart.
LineString* chainSpanLine(const DoubleLineRecognize::Chain& chain)
{
    TopoNode* a = nullptr;
    TopoNode* b = nullptr;
    findFarthestNodePair(Algorithm::TopologyUtil::getNodesFromArcs(chain), a, b);
    if (a == nullptr || b == nullptr)
        return nullptr;
    // The caller owns this line and hands it back through destoryGeometry.
    LineString* line = Geometries::GeometryFactory::createLineString();
    line->appendPoint(a->getPoint());
    line->appendPoint(b->getPoint());
    return line;
}

} // namespace

// ---- Free measures ----------------------------------------------------------------------

double cacChainLength(const DoubleLineRecognize::Chain& chain)
{
    // Null arcs and arcs without a line add nothing, so an empty chain has length 0.
    double sum = 0.0;
    for (const TopoArc* arc : chain) {
        const LineString* line = arc == nullptr ? nullptr : arc->getLineString();
        if (line != nullptr)
            sum += line->getLength();
    }
    return sum;
}

// The strict comparison puts the longest chain first when used for sorting, and chains of equal
// length count as equivalent.
bool isLongerChain(const DoubleLineRecognize::Chain& a, const DoubleLineRecognize::Chain& b)
{
    return cacChainLength(a) > cacChainLength(b);
}

// Compares each pair of nodes by squared distance and takes the root once at the end: nodes at
// (0,0) and (3,4) give 25, then 5. Of equally distant pairs the first wins. When no two nodes lie
// apart, a and b stay null and the result is 0, so callers test the pointers.
double findFarthestNodePair(const Algorithm::AlgorithmVectorT<TopoNode*>& nodes, TopoNode*& a, TopoNode*& b)
{
    a = nullptr;
    b = nullptr;
    double best = 0.0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] == nullptr)
            continue;
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            if (nodes[j] == nullptr)
                continue;
            const double d = GeometryAlgorithm::cacPtDist(nodes[i]->getPoint(), nodes[j]->getPoint(), false);
            if (d > best) {
                best = d;
                a = nodes[i];
                b = nodes[j];
            }
        }
    }
    return std::sqrt(best);
}

bool isArcOfLayers(const TopoArc* arc, const std::set<int>& layers)
{
    if (arc == nullptr)
        return false;
    if (layers.count(arc->getLayerID()) != 0)
        return true;
    // Feature lists are stored flat, (layer id, feature id) pairs.
    for (const Algorithm::AlgorithmVectorT<int>* features : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
        for (std::size_t i = 0; i < features->size(); i += 2)
            if (layers.count((*features)[i]) != 0)
                return true;
    return false;
}

// ---- select ------------------------------------------------------------------------------

double DoubleLineRecognize::foldOrientation(double angle)
{
    // The half turn is taken off at most once: 4.0 becomes 0.86, while 1.0 stays. Two opposite
    // directions of one line thus fold to nearly the same value.
    return angle > kSelectHalfTurn ? angle - kSelectHalfTurn : angle;
}

// Compares the chains of each group with its longest one, moves those that turn away out of the
// group and notes the span of what stays. The size is read anew on each round, so groups split off
// and appended during the pass are examined too.
void DoubleLineRecognize::selectFirstPass()
{
    for (std::size_t g = 0; g < m_resTopoArcGroup.size(); ++g) {
        {
            ChainList& group = m_resTopoArcGroup[g];
            std::stable_sort(group.begin(), group.end(), isLongerChain);
            // After the sort, group[1] is the second longest chain. If even that one is too short,
            // nothing runs beside the longest, and all chains are kept. No span is noted, so the
            // second pass does not visit this group.
            if (group.size() < 2 || cacChainLength(group[1]) < m_paralineMaxDisEpsilon) {
                for (const Chain& chain : group)
                    appendChainArcs(chain, m_resTopoArcAdded);
                continue;
            }
            TopoNode* a = nullptr;
            TopoNode* b = nullptr;
            findFarthestNodePair(Algorithm::TopologyUtil::getNodesFromArcs(group[0]), a, b);
            if (a == nullptr || b == nullptr) {
                // No span: the group is no double line. Ending the pass here
                // would leave this group and every later one in no list, and
                // their arcs would all be deleted.
                for (const Chain& chain : group)
                    appendChainArcs(chain, m_resTopoArcAdded);
                continue;
            }

            std::vector<std::size_t> turnFirst;
            std::vector<std::size_t> turnSecond;
            // Starts at 1 because chain 0 is the reference. It never enters a turn list, so the
            // group keeps at least that chain.
            for (std::size_t k = 1; k < group.size(); ++k) {
                TopoNode* c = nullptr;
                TopoNode* d = nullptr;
                findFarthestNodePair(Algorithm::TopologyUtil::getNodesFromArcs(group[k]), c, d);
                // A chain whose nodes all coincide has no direction: not noted.
                if (c == nullptr || d == nullptr)
                    continue;
                Point fc;
                Point fd;
                double dist = 0.0;
                // The ends of the chain are projected onto the reference, so the chain is compared
                // with the stretch of the reference beside it, not with the reference as a whole.
                if (!cacPointMinDisToLines(c->getPoint(), group[0], fc, dist) ||
                    !cacPointMinDisToLines(d->getPoint(), group[0], fd, dist))
                    continue;
                double a1 = foldOrientation(GeometryAlgorithm::cacOrientationAngle(fc, fd, GeometryAlgorithm::GeoALG_ZERO));
                double a2 = foldOrientation(
                    GeometryAlgorithm::cacOrientationAngle(c->getPoint(), d->getPoint(), GeometryAlgorithm::GeoALG_ZERO));
                // Brings two folded angles on either side of the wrap together. With a1 = 0.05 and
                // a2 = 3.10 the gap is 3.05, so a2 becomes -0.04 and the real difference of 0.09
                // is left.
                if (a2 - a1 > kSelectQuarterTurn)
                    a2 -= kSelectHalfTurn;
                if (a1 - a2 > kSelectQuarterTurn)
                    a1 -= kSelectHalfTurn;
                // Nearly parallel chains belong to the double line and stay in the group.
                if (std::fabs(a1 - a2) < m_angleEpsilon)
                    continue;
                if (a1 > a2)
                    turnFirst.push_back(k);
                else if (a2 > a1)
                    turnSecond.push_back(k);
            }

            // A lone chain on one side has no partner there, so it is kept as a single line and
            // leaves the group. With several chains on both sides, each side becomes a group of
            // its own. Several on one side and none on the other change nothing.
            if (turnFirst.size() == 1 && turnSecond.size() == 1) {
                appendChainArcs(group[turnFirst[0]], m_resTopoArcAdded);
                appendChainArcs(group[turnSecond[0]], m_resTopoArcAdded);
                eraseChains(group, {turnFirst[0], turnSecond[0]});
            } else if (turnFirst.size() == 1) {
                appendChainArcs(group[turnFirst[0]], m_resTopoArcAdded);
                eraseChains(group, turnFirst);
            } else if (turnSecond.size() == 1) {
                appendChainArcs(group[turnSecond[0]], m_resTopoArcAdded);
                eraseChains(group, turnSecond);
            } else if (turnFirst.size() >= 2 && turnSecond.size() >= 2) {
                // Both copies are made before the erase, because the positions refer to the group
                // as it is now.
                ChainList first = chainsDescending(group, turnFirst);
                ChainList second = chainsDescending(group, turnSecond);
                // The two position lists go into one erase call; with two calls, the first would
                // shift the positions of the second.
                std::vector<std::size_t> all = turnFirst;
                all.insert(all.end(), turnSecond.begin(), turnSecond.end());
                eraseChains(group, all);
                // The appends move the groups: the group is taken anew below.
                m_resTopoArcGroup.push_back(std::move(first));
                m_resTopoArcGroup.push_back(std::move(second));
            }
        }

        // The span is measured over the chains still in the group, after the turned ones have
        // left.
        NodeList nodes;
        for (const Chain& chain : m_resTopoArcGroup[g])
            for (TopoNode* node : Algorithm::TopologyUtil::getNodesFromArcs(chain))
                nodes.push_back(node);
        TopoNode* a = nullptr;
        TopoNode* b = nullptr;
        // The group is noted by index, which stays valid when later appends move the vector. The
        // reference chain has two nodes apart, so the span noted here is above zero and can serve
        // as a divisor in the second pass.
        m_groupSpans.emplace_back(g, findFarthestNodePair(nodes, a, b));
    }
}

// Brings the chain to keep to the front of each group, hands the others to removal and lets
// extendLine confirm or withdraw that. What stands at position 0 at the end of a round is kept.
void DoubleLineRecognize::selectSecondPass(ChainList& keptChains, ArcList& removedArcs, ExtensionLines& extensionLines,
                                           ConnectorLines& connectorLines)
{
    // The widest spans come first, so when a smaller group is handled, the arcs removed for the
    // wider ones are already in m_extendArcSet.
    std::stable_sort(m_groupSpans.begin(), m_groupSpans.end(),
                     [](const std::pair<std::uint64_t, double>& x, const std::pair<std::uint64_t, double>& y) {
                         return x.second > y.second;
                     });
    const double twoEps = 2.0 * m_distanceEpsilon;
    for (const auto& entry : m_groupSpans) {
        ChainList& group = m_resTopoArcGroup[entry.first];
        if (group.empty())
            continue;
        const double span = entry.second;
        ChainList removedChains;

        std::vector<std::size_t> restrictPositions;
        for (std::size_t i = 0; i < group.size(); ++i)
            for (const TopoArc* arc : group[i])
                if (isArcOfLayers(arc, m_restrictLayerIDs)) {
                    restrictPositions.push_back(i);
                    // One hit is enough. Going on could list the same chain twice, and eraseChains
                    // needs distinct positions.
                    break;
                }
        const bool restricted = !restrictPositions.empty();
        if (restricted) {
            // Chains with arcs of the restricted layers are joined into one chain and put in
            // front, where the kept chain stands. If chains 1 and 3 of four hold such arcs, the
            // group becomes the joined chain followed by the old chains 0 and 2.
            Chain merged;
            for (const Chain& chain : chainsDescending(group, restrictPositions))
                appendChainArcs(chain, merged);
            eraseChains(group, restrictPositions);
            group.insert(group.begin(), merged);
        }

        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const double length = cacChainLength(group[i]);
            // Both tests must pass. With m_distanceEpsilon 20 and span 200, a length of 170 lacks
            // 30, under 40, and covers 0.85: a candidate. A length of 150 lacks 50 and fails. For
            // a span of 50, a length of 30 lacks just 20 but covers 0.6, so the share rules it
            // out.
            if (twoEps > span - length && length / span > kCandidateShare)
                candidates.push_back(i);
        }
        // No candidate and several candidates go to their own processes. A single candidate
        // already at position 0 needs no action.
        if (candidates.empty()) {
            emptyPossGroupProcess(group, removedArcs, removedChains, extensionLines, connectorLines, restricted);
        } else if (candidates.size() >= 2) {
            mulityPossGroupProcess(group, restricted);
        } else if (candidates[0] > 0) {
            const std::size_t e = candidates[0];
            if (!restricted) {
                // Without restricted arcs the front place is free to give, so the one candidate
                // takes it.
                std::swap(group[0], group[e]);
            } else {
                // The restricted chain must stay in front. The candidate joins it when the hit
                // ratio of either span line is full. If a span line cannot be made, both ratios
                // stay 0 and the group is treated as having no candidate.
                LineString* first = chainSpanLine(group[0]);
                LineString* other = chainSpanLine(group[e]);
                double ra = 0.0;
                double rb = 0.0;
                if (first != nullptr && other != nullptr)
                    pointHitRatio(first, other, ra, rb);
                Geometries::GeometryFactory::destoryGeometry(first);
                Geometries::GeometryFactory::destoryGeometry(other);
                if (ra == 1.0 || rb == 1.0) {
                    // The arcs are copied before the erase. Since e is above 0, the front chain
                    // does not move.
                    appendChainArcs(group[e], group[0]);
                    group.erase(group.begin() + static_cast<std::ptrdiff_t>(e));
                } else {
                    emptyPossGroupProcess(group, removedArcs, removedChains, extensionLines, connectorLines,
                                          restricted);
                }
            }
        }

        // Adds to whatever emptyPossGroupProcess has already put in removedChains. The group must
        // still hold a chain here, since group[0] is read below.
        for (std::size_t i = 1; i < group.size(); ++i)
            removedChains.push_back(group[i]);
        findLargeSpaceLine(group, removedChains, extensionLines);

        // The arcs this group adds to the removed set, so that a withdrawal
        // restores the set as it was without copying it for every group.
        ArcList newlyRemoved;
        for (const Chain& chain : removedChains)
            for (TopoArc* arc : chain)
                if (m_extendArcSet.insert(arc).second)
                    newlyRemoved.push_back(arc);
        // When the kept chain cannot be extended to stand for the others, the removal is
        // withdrawn: their arcs join the kept chain, and the arcs this group added leave the
        // removed set. Arcs that an earlier group put there stay.
        if (m_extentToDelLine && !extendLine(group[0], removedChains, extensionLines)) {
            for (const Chain& chain : removedChains)
                appendChainArcs(chain, group[0]);
            removedChains.clear();
            for (TopoArc* arc : newlyRemoved)
                m_extendArcSet.erase(arc);
        }

        for (const TopoArc* arc : group[0]) {
            m_examinedNameIDs.insert(arc->getNameID());
            // Must come before the push_back, because the size at this moment is the index the
            // name is about to get. A name already present keeps its first index.
            m_selectedNameFirst.emplace(arc->getNameID(), m_selectedNameIDs.size());
            m_selectedNameIDs.push_back(arc->getNameID());
        }
        keptChains.push_back(group[0]);
    }
}

// Turns the extension lines into arcs, deletes what is not kept, adds the new arcs and nodes the
// network again. With m_repairExtendArc set, dangling extensions and the small faces they close
// are then removed. Leaves extensionLines empty.
void DoubleLineRecognize::selectRebuild(const ChainList& keptChains, ExtensionLines& extensionLines,
                                        const ConnectorLines& connectorLines)
{
    std::vector<std::pair<TopoArc*, bool> > made;
    for (auto& entry : extensionLines) {
        for (LineString* line : entry.second) {
            // Looked up by line pointer now, because later steps handle the arc and no longer see
            // the line.
            const bool connector = connectorLines.count(line) != 0;
            TopoArc* arc = TopoArc::createArc(line, true);
            if (arc == nullptr) {
                // No arc was made to take the line, so it is destroyed here.
                Geometries::GeometryFactory::destoryGeometry(line);
                continue;
            }
            arc->setProperty(entry.first, true, false);
            made.emplace_back(arc, connector);
        }
        entry.second.clear();
    }
    extensionLines.clear();

    // An arc in neither of the two kept lists is deleted, even if no group ever named it.
    ArcSet keep(m_resTopoArcAdded.begin(), m_resTopoArcAdded.end());
    for (const Chain& chain : keptChains)
        keep.insert(chain.begin(), chain.end());
    ArcList doomed;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && keep.count(arc) == 0)
            doomed.push_back(arc);
    // The normalisation below rebuilds every node and drops the faces: the
    // doomed arcs just leave, with no face repaired round them.
    m_topology->remove_delete_Arc(doomed, true, true);

    for (auto& entry : made) {
        // Connectors do not get the attribute here, and the clean-up below looks for it, so it
        // passes over them.
        if (!entry.second)
            entry.first->setAttribute(kExtensionAttribute);
        m_topology->addTopoArc(entry.first, true, -1, -1);
    }
    m_topology->normalize();
    m_topology->dealNodeArcTopology(kSelectRebuildSteps);

    if (!m_repairExtendArc)
        return;
    ArcList dangling;
    // An extension free at both ends is met once from each end node, but must be listed for
    // removal once.
    ArcSet listed;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() != 1)
            continue;
        TopoArc* arc = node->getSpoke(0);
        if (arc == nullptr || arc->getStartNode() == arc->getEndNode() || arc->getAttribute() != kExtensionAttribute)
            continue;
        if (listed.insert(arc).second)
            dangling.push_back(arc);
    }
    if (!dangling.empty()) {
        Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(dangling, false);
        m_topology->updateArcPostProcess(info);
    }
    // The faces were dropped by the removal above, and repairExtendArc reads them, so they are
    // built here, after the dangling arcs have gone.
    m_topology->buildTopoPolygon();
    // An m_distanceEpsilon of 10 gives a limit of 100. Faces with at least two extension groups
    // are opened first, and those left with a single group follow.
    const double maxArea = m_distanceEpsilon * m_distanceEpsilon;
    repairExtendArc(maxArea, 2, kExtensionAttribute);
    repairExtendArc(maxArea, 1, kExtensionAttribute);
}

// Returns false when there is no topology or it has no arcs. Without groups nothing is thinned,
// and the result is simply the arcs present.
bool DoubleLineRecognize::select()
{
    if (m_topology == nullptr || m_topology->getTopoArcsSize() == 0)
        return false;
    m_resTopoArcs.clear();
    m_selectedNameFirst.clear();
    m_selectNameLengths.clear();
    // Rebuilds the index of first positions from the names already selected: names 7, 9, 7 give 7
    // at 0 and 9 at 1.
    for (std::size_t i = 0; i < m_selectedNameIDs.size(); ++i)
        m_selectedNameFirst.emplace(m_selectedNameIDs[i], i);
    if (!m_resTopoArcGroup.empty()) {
        selectFirstPass();
        ChainList keptChains;
        ArcList removedArcs;
        ExtensionLines extensionLines;
        ConnectorLines connectorLines;
        selectSecondPass(keptChains, removedArcs, extensionLines, connectorLines);
        // Runs between the second pass, which fills these lists, and the rebuild, which empties
        // extensionLines.
        if (m_extentToDelLine)
            delAllConArc(extensionLines, removedArcs);
        selectRebuild(keptChains, extensionLines, connectorLines);
        // The rebuild may have split, merged or freed any arc the groups,
        // the single lines and the removed set name.
        dropArcRecords();
    }
    // Read after the rebuild, so the result names arcs that are in the topology now.
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr)
            m_resTopoArcs.push_back(arc);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
