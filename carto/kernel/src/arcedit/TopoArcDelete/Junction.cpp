// Which dangle goes at a junction: every branch of the junction the
// candidate's chain leads to is looked at, and the choice spares dangles
// that continue the main branch, carry its name, lie near points of
// interest or on long named roads, or meet the junction as perpendicular
// stubs.

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include "TopoArcDeleteDetail.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Mathematics/MathT.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {
namespace ArcDeleteDetail {

using Algorithm::AlgorithmVectorT;

namespace {

// A branch at a junction: its first arc (the spoke), its length, and for a
// dangling branch the arc that carries its free end.
struct Branch {
    // For a dangle this differs from freeArc when the branch is a chain of several arcs: angles
    // and names are read from the spoke, while freeArc is what gets selected.
    TopoArc* spoke;
    // Through branches count their whole chain. Dangles count the arcs up to the first one outside
    // the restricted layers.
    double length;
    TopoArc* freeArc;
};

// The arc needs at least two points, since count - 2 is unsigned and would wrap below that. A
// closed arc at the node is read from its start.
const Geometries::Point& vertexNextTo(const TopoArc* arc, const TopoNode* node)
{
    const std::size_t count = arc->getPointsCount();
    return arc->getPoint(arc->getStartNode() == node ? 1 : count - 2);
}

// Only the segments touching the junction count, so a branch that bends further out is judged by
// its first segment.
double angleAt(const TopoNode* junction, const TopoArc* a, const TopoArc* b)
{
    return Algorithm::GeometryAlgorithm::cacAngle(junction->getPoint(), vertexNextTo(a, junction),
                                                  vertexNextTo(b, junction), Algorithm::GeometryAlgorithm::GeoALG_ZERO);
}

// The strict comparison keeps the earlier entry on a tie. An empty list also yields 0, so callers
// must make sure there is an element to index.
std::size_t firstShortest(const std::vector<Branch>& list)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i].length < list[best].length)
            best = i;
    return best;
}

std::size_t firstLongest(const std::vector<Branch>& list)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i].length > list[best].length)
            best = i;
    return best;
}

// The candidate whose first segment makes the largest angle with the main
// arc at the junction (the first such in list order).
TopoArc* getMostAlignedDangle(const std::vector<Branch>& candidates, const TopoArc* main, const TopoNode* junction)
{
    TopoArc* best = nullptr;
    // Starts below zero so that a candidate at angle 0 can still be taken.
    double bestAngle = -1.0;
    for (const Branch& c : candidates) {
        const double angle = angleAt(junction, main, c.spoke);
        if (angle > bestAngle) {
            bestAngle = angle;
            best = c.spoke;
        }
    }
    return best;
}

// The shortest dangle, unless it continues the main branch most straightly
// and the others are at most twice its length: then the next shortest.
Branch chooseBesideMainBranch(std::vector<Branch>& candidates, const TopoArc* main, const TopoNode* junction)
{
    const std::size_t pi = firstShortest(candidates);
    // A copy, because the erase below moves the elements and p is still needed afterwards.
    const Branch p = candidates[pi];
    if (getMostAlignedDangle(candidates, main, junction) != p.spoke)
        return p;
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pi));
    if (candidates.empty())
        return p;
    // Testing the longest of the others covers them all. With p at 10 and others at 15 and 25, 25
    // / 10 = 2.5 and p goes; with 15 and 18 the ratio is 1.8 and the 15 goes instead.
    const Branch& r = candidates[firstLongest(candidates)];
    if (r.length / p.length > 2.0)
        return p;
    return candidates[firstShortest(candidates)];
}

// The keys must have been collected with the same withLayer value, or equal names would not
// compare equal.
bool sharesKey(const TopoArc* arc, const std::set<NameKey>& keys, bool withLayer)
{
    std::set<NameKey> own;
    collectNameKeys(arc, own, withLayer);
    for (const NameKey& key : own)
        if (keys.count(key) != 0)
            return true;
    return false;
}

// Removes the marked candidates when some but not all are marked (at least
// minMarked of them).
void dropMarked(std::vector<Branch>& candidates, const std::vector<bool>& marked, std::size_t minMarked)
{
    const std::size_t count = static_cast<std::size_t>(std::count(marked.begin(), marked.end(), true));
    // When all are marked the mark tells no candidate from another, so the list stays as it is.
    // This also means the list is never emptied here.
    if (count < minMarked || count == candidates.size())
        return;
    std::vector<Branch> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (!marked[i])
            kept.push_back(candidates[i]);
    candidates.swap(kept);
}

} // namespace

// Tells whether the arc meets a real junction at a right angle or wider to each other spoke. A
// positive angleEpsilon switches the test on; its size does not enter the angle limits, which are
// fixed.
bool isPerpendicularStub(TopoArc* arc, double angleEpsilon)
{
    if (angleEpsilon <= 0.0 || arc == nullptr)
        return false;
    const std::size_t s = degree(arc->getStartNode());
    const std::size_t e = degree(arc->getEndNode());
    TopoNode* node = nullptr;
    // Exactly one end must have degree 3 or more. Degrees 1 and 4 give the node of degree 4;
    // degrees 3 and 4, or 1 and 2, give no stub.
    if (s < 3 && e > 2)
        node = arc->getEndNode();
    else if (e < 3 && s > 2)
        node = arc->getStartNode();
    else
        return false;
    const double halfPi = Mathematics::MathT<double>::PI_HALF;
    bool anyOther = false;
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == arc)
            continue;
        anyOther = true;
        if (cacAngleAtNode(arc, node, spoke) < halfPi)
            return false;
    }
    // Without another spoke the loop above has compared nothing, so passing it proves nothing.
    if (!anyOther)
        return false;
    // The neighbours asked for next are meant in angular order, so the spokes are sorted first.
    // This comes after the loop over the same spoke list.
    Algorithm::TopologyUtil::sortArcSpokesByAngle(node);
    const TopoArc* next = Algorithm::TopologyUtil::getNextSpoke(node, arc);
    const TopoArc* previous = Algorithm::TopologyUtil::getPreviousSpoke(node, arc);
    if (next != nullptr && previous != nullptr && cacAngleAtNode(next, node, previous) > 1.33 * halfPi)
        return false;
    return true;
}

// Sorts the junction's branches into through branches and deletable dangles, then picks one
// dangle, which may be another than arc. True means the junction was examined, not that something
// was found: out is left untouched when no dangle is chosen, so callers test out.arc.
// params.layers must not be null.
bool selectDangleAtJunction(Choice& out, const SelectParams& params, TopoArc* arc)
{
    if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr)
        return false;
    const bool startFree = degree(arc->getStartNode()) == 1;
    if (!startFree && degree(arc->getEndNode()) != 1)
        return false;
    const std::set<int>& layers = *params.layers;
    // The walk to the junction leaves from the end that is not free. If both ends are free, it
    // leaves from the end node.
    TopoNode* far = startFree ? arc->getEndNode() : arc->getStartNode();
    AlgorithmVectorT<TopoArc*> chain;
    TopoNode* junction = TopoArcDelete::cacFalseLinkNode(arc, far, chain);
    if (chain.empty() || junction == nullptr)
        return false;

    std::vector<Branch> through;
    std::vector<Branch> candidates;
    // Empty totals let the stroke test below run without a null check when the caller gives none.
    static const NameTotals kNoTotals;
    const NameTotals& totals = params.totals != nullptr ? *params.totals : kNoTotals;
    const AlgorithmVectorT<TopoArc*> spokes = junction->getArcSpokes();
    for (TopoArc* spoke : spokes) {
        if (spoke == nullptr)
            continue;
        TopoNode* outer = spoke->getStartNode() == junction ? spoke->getEndNode() : spoke->getStartNode();
        AlgorithmVectorT<TopoArc*> branch;
        TopoNode* end = TopoArcDelete::cacFalseLinkNode(spoke, outer, branch);
        std::reverse(branch.begin(), branch.end());
        double sum = 0.0;
        // Adds lengths in the reverse of the order the walk listed the arcs, and stops at the
        // first arc outside the restricted layers. Lengths 4 and 3 followed by such an arc give 7,
        // whatever comes after.
        for (const TopoArc* a : branch) {
            if (!layers.empty() && matchRestrictLayer(a, layers) == -1)
                break;
            sum += lengthOf(a);
        }
        // A branch that does not end at a free node counts as a road running on. Its full length
        // is kept, regardless of layers, to find the main branch.
        if (end == nullptr || degree(end) != 1) {
            through.push_back(Branch{spoke, sumArcLengths(branch), nullptr});
            continue;
        }
        // A dangle over the limit is dropped altogether: it does not become a through branch
        // either, so main can be null at a junction that has a long dangle.
        if (sum > params.limit)
            continue;
        // The end has degree 1, so its first spoke is the arc with the free end.
        TopoArc* freeArc = end->getSpoke(0);
        if (matchRestrictLayer(freeArc, layers) == -1)
            continue;
        if (isOnLongStroke(spoke, totals, params.strokeLength))
            continue;
        // A null result from the test spares the dangle. Without an index the test is skipped.
        if (params.index != nullptr &&
            passDanglePOITest(spoke, end, layers, params.index, params.poiLength,
                              (params.style & TopoArcDelete::kStylePoiInnerNodes) != 0, sum) == nullptr)
            continue;
        candidates.push_back(Branch{spoke, sum, freeArc});
    }

    // Longest first, with equal lengths left in spoke order, so the front is the main branch.
    std::stable_sort(through.begin(), through.end(),
                     [](const Branch& a, const Branch& b) { return a.length > b.length; });
    const TopoArc* main = through.empty() ? nullptr : through.front().spoke;
    const bool nameProtection =
        (params.style & (TopoArcDelete::kStyleNameWithLayer | TopoArcDelete::kStyleNameOnly)) != 0;
    // If both name bits are set, the layer is part of the key.
    const bool withLayer = (params.style & TopoArcDelete::kStyleNameWithLayer) != 0;

    if (nameProtection && candidates.size() >= 2 && main != nullptr && main->getNameID() != -1) {
        std::set<NameKey> keys;
        collectNameKeys(main, keys, withLayer);
        // Names protect dangles here only if each other through branch shares a key with the main
        // one; a single mismatch clears the keys and turns the rule off. Index 0 is the main
        // branch itself.
        for (std::size_t i = 1; i < through.size(); ++i)
            if (!sharesKey(through[i].spoke, keys, withLayer)) {
                keys.clear();
                break;
            }
        if (!keys.empty()) {
            std::vector<bool> marked(candidates.size(), false);
            for (std::size_t i = 0; i < candidates.size(); ++i)
                marked[i] = sharesKey(candidates[i].spoke, keys, withLayer);
            // One match is enough to spare a dangle: of three candidates with one carrying the
            // name, the other two remain. If all carry it, all remain.
            dropMarked(candidates, marked, 1);
        }
    }

    bool chosen = false;
    bool byMainBranch = false;
    Branch choice{nullptr, 0.0, nullptr};
    if (candidates.size() < 2) {
        if (candidates.size() == 1) {
            // A junction of degree 1 means the line is free at both ends, with nothing it hangs
            // from, so it is kept.
            if (degree(junction) == 1) {
                out.arc = nullptr;
                return true;
            }
            choice = candidates.front();
            chosen = true;
        }
    } else if (main != nullptr) {
        const Branch p = chooseBesideMainBranch(candidates, main, junction);
        // Strictly below the limit, while the filter above lets a length equal to it through. With
        // a limit of 10, a dangle of exactly 10 can go as the sole candidate but not here.
        if (p.length < params.limit) {
            choice = p;
            chosen = true;
            // Turns off the angle protection below for this choice.
            byMainBranch = true;
        }
    } else {
        // No branch runs on from here, so the dangles are compared with each other, shortest
        // first. The steps below rely on this order.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Branch& a, const Branch& b) { return a.length < b.length; });
        if (nameProtection) {
            // Runs from the longest down and uses the first named dangle it meets. For lengths 3,
            // 5 and 8 named A, B and A, the 8 sets the name, 3 and 8 are spared and 5 remains.
            for (std::size_t k = candidates.size(); k-- > 0;) {
                if (candidates[k].spoke->getNameID() == -1)
                    continue;
                std::set<NameKey> keys;
                collectNameKeys(candidates[k].spoke, keys, withLayer);
                std::vector<bool> marked(candidates.size(), false);
                for (std::size_t i = 0; i < candidates.size(); ++i)
                    marked[i] = i == k || sharesKey(candidates[i].spoke, keys, withLayer);
                // Two marks are required because candidate k always marks itself, and a name found
                // once continues nothing. The loop must end afterwards, since the list may have
                // shrunk under k.
                dropMarked(candidates, marked, 2);
                break;
            }
        }
        if (candidates.size() == 3) {
            const Branch& c0 = candidates[0];
            const Branch& c1 = candidates[1];
            const Branch& c2 = candidates[2];
            // Three dangles of similar length: 10, 14 and 25 pass with a limit of 30, as 25 is at
            // most 28 and 14 at most 15. Then angles decide instead of length.
            if (c2.length < params.limit && c2.length <= 2.0 * c1.length && c1.length <= 1.5 * c0.length) {
                std::size_t widest = 0;
                double widestAngle = -1.0;
                for (std::size_t k = 0; k < 3; ++k) {
                    const double angle = angleAt(junction, candidates[k].spoke, candidates[(k + 1) % 3].spoke);
                    if (angle > widestAngle) {
                        widestAngle = angle;
                        widest = k;
                    }
                }
                // The pair with the widest angle forms the straightest line and stays; the third
                // goes. If widest is 1, the pair is 1 and 2, and (1 + 2) % 3 gives 0.
                choice = candidates[(widest + 2) % 3];
            } else if (c1.length < params.limit) {
                // The longest stays, and of the other two the one running on from it more
                // straightly stays as well. Equal angles remove c1.
                choice = cacAngleAtNode(c1.spoke, junction, c2.spoke) > cacAngleAtNode(c0.spoke, junction, c2.spoke)
                             ? c0
                             : c1;
            } else {
                choice = c0;
            }
        } else {
            choice = candidates.front();
        }
        chosen = true;
    }

    if (chosen) {
        // The caller receives the arc at the free end, but the length measured for the whole
        // dangle.
        out.arc = choice.freeArc;
        out.length = choice.length;
    }
    if (chosen && !byMainBranch && (params.style & TopoArcDelete::kStyleAngleProtection) != 0 &&
        out.arc != nullptr) {
        TopoArc* stub = out.arc;
        TopoNode* attached = const_cast<TopoNode*>(TopoArcDelete::getNoDangleNode(stub));
        // At a node of degree 2 the free arc does not reach the junction itself, so the chain is
        // followed and its last arc is tested in its place.
        if (attached != nullptr && degree(attached) == 2) {
            AlgorithmVectorT<TopoArc*> stubChain;
            TopoArcDelete::getFalseDangleArc(stub, attached, stubChain);
            if (stubChain.size() > 1)
                stub = stubChain.back();
        }
        if (isPerpendicularStub(stub, params.angleEpsilon))
            out.arc = nullptr;
    }
    return true;
}

// Candidates must come by ascending length, because the first one over the limit ends the search.
// The first junction that yields an arc decides the result.
Choice selectDangleFromCandidates(const std::vector<std::pair<TopoArc*, double> >& candidates,
                                  const SelectParams& params)
{
    Choice out;
    if (candidates.empty() || params.limit <= 0.0)
        return out;
    for (const auto& candidate : candidates) {
        if (candidate.second > params.limit)
            break;
        if (params.totals != nullptr && isOnLongStroke(candidate.first, *params.totals, params.strokeLength))
            continue;
        selectDangleAtJunction(out, params, candidate.first);
        if (out.arc != nullptr)
            break;
    }
    return out;
}

} // namespace ArcDeleteDetail

using ArcDeleteDetail::Choice;
using ArcDeleteDetail::SelectParams;

// arcs and lengths run in parallel, lengths ascending; lists of different size select nothing. On
// return, a null arc with length 0 means no dangle was chosen.
void TopoArcDelete::selectMinDangleArc(Algorithm::TopoArc*& arc, double& length,
                                       Algorithm::AlgorithmVectorT<int>& restrictLayers,
                                       const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                                       const Algorithm::AlgorithmVectorT<double>& lengths, double lengthLimit,
                                       double angleEpsilon, std::uint64_t style, PointIndex* pointIndex,
                                       double poiLength)
{
    arc = nullptr;
    length = 0.0;
    if (arcs.empty() || arcs.size() != lengths.size() || lengthLimit <= 0.0)
        return;
    // params keeps a pointer to this set, so it must outlive the loop below.
    const std::set<int> layers(restrictLayers.begin(), restrictLayers.end());
    SelectParams params;
    params.layers = &layers;
    params.limit = lengthLimit;
    params.angleEpsilon = angleEpsilon;
    params.style = style;
    params.index = pointIndex;
    params.poiLength = poiLength;
    Choice out;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (lengths[i] > lengthLimit)
            break;
        ArcDeleteDetail::selectDangleAtJunction(out, params, arcs[i]);
        if (out.arc != nullptr)
            break;
    }
    if (out.arc != nullptr) {
        arc = out.arc;
        length = out.length;
    }
}

// The arc returned may be another dangle at the junction the candidate leads to.
void TopoArcDelete::selectMinDangleArc(Algorithm::TopoArc*& arc, double& length,
                                       Algorithm::AlgorithmVectorT<int>& restrictLayers, Algorithm::TopoArc* candidate,
                                       double lengthLimit, double angleEpsilon, std::uint64_t style,
                                       PointIndex* pointIndex, double poiLength)
{
    arc = nullptr;
    length = 0.0;
    if (lengthLimit <= 0.0 || candidate == nullptr)
        return;
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> arcs;
    arcs.push_back(candidate);
    Algorithm::AlgorithmVectorT<double> lengths;
    // Zero passes the check against the positive limit, so the junction is examined in any case
    // and the real length is measured there.
    lengths.push_back(0.0);
    selectMinDangleArc(arc, length, restrictLayers, arcs, lengths, lengthLimit, angleEpsilon, style, pointIndex,
                       poiLength);
}

} // namespace CartoKernel
} // namespace Vel
