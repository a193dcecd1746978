// Choice of the kept chain of a double-line group, and the merging of
// partial chains into it.

#include <RefineKernel/DoubleLine/DoubleLineRecognize.h>

#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <limits>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Positions of a projection along the first chain's span.
const int kSpanBefore = 1;
const int kSpanBeyond = 2;
const int kSpanWithin = 3;
// No counting pair found yet in findLargeSpaceLine.
const double kNoSpacing = 1e10;

// Sorts the group by chain length, longest first; gives the lengths in the
// new order.
std::vector<double> orderByLength(DoubleLineRecognize::ChainList& group)
{
    // Lengths are paired with the old index, so a chain is measured once and moved once. Measuring
    // inside the comparison would repeat cacChainLength for the same chain.
    std::vector<std::pair<double, std::size_t> > lengths;
    for (std::size_t i = 0; i < group.size(); ++i)
        lengths.emplace_back(cacChainLength(group[i]), i);
    // Stable, so chains of equal length keep their given order: lengths 40, 70, 40 come out as old
    // indices 1, 0, 2.
    std::stable_sort(lengths.begin(), lengths.end(),
                     [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                         return a.first > b.first;
                     });
    DoubleLineRecognize::ChainList ordered;
    std::vector<double> out;
    for (const auto& entry : lengths) {
        ordered.push_back(std::move(group[entry.second]));
        out.push_back(entry.first);
    }
    group.swap(ordered);
    return out;
}

// How many of the two farthest nodes of the chain are joined to other arcs.
int joinedEnds(const DoubleLineRecognize::Chain& chain)
{
    // Both start as null and the loop skips null, so a chain without such a pair counts 0. The
    // result runs from 0 to 2.
    TopoNode* a = nullptr;
    TopoNode* b = nullptr;
    findFarthestNodePair(Algorithm::TopologyUtil::getNodesFromArcs(chain), a, b);
    int count = 0;
    for (const TopoNode* node : {a, b})
        if (node != nullptr && node->getArcSpokeSize() >= 2)
            ++count;
    return count;
}

void setSpanLine(LineString* line, TopoNode* a, TopoNode* b)
{
    // Cleared first because emptyPossGroupProcess refills the same line when the kept chain grows.
    // With a node missing the line stays empty, which pointHitRatio answers with 0 and 0.
    line->getPoints().clear();
    if (a == nullptr || b == nullptr)
        return;
    line->appendPoint(a->getPoint());
    line->appendPoint(b->getPoint());
}

// The caller owns the line and must hand it to destoryGeometry.
LineString* newSpanLine(const DoubleLineRecognize::Chain& chain)
{
    TopoNode* a = nullptr;
    TopoNode* b = nullptr;
    findFarthestNodePair(Algorithm::TopologyUtil::getNodesFromArcs(chain), a, b);
    LineString* line = Geometries::GeometryFactory::createLineString();
    setSpanLine(line, a, b);
    return line;
}

// The threshold of a hit ratio: short lines must be covered further.
double hitThreshold(const LineString* line, double distanceEpsilon)
{
    // With an epsilon of 20 a line of 8 needs a ratio above 0.8, while one of 10 or more needs
    // above 0.5.
    return line->getLength() < 0.5 * distanceEpsilon ? 0.8 : 0.5;
}

} // namespace

// nearest and arc are written only when the answer is true. Arcs that are null or have no line are
// passed over, and an empty list answers false.
bool cacNearestPointOnArcs(const Point& point, const DoubleLineRecognize::ArcList& arcs, Point& nearest, TopoArc*& arc)
{
    if (arcs.size() == 1) {
        if (arcs[0] == nullptr || arcs[0]->getLineString() == nullptr)
            return false;
        Point at;
        if (!CartoKernel::LineStringDistance::cacNearestPoint(point, arcs[0]->getLineString(), at, false))
            return false;
        nearest = at;
        arc = arcs[0];
        return true;
    }
    bool found = false;
    double best = 0.0;
    for (TopoArc* candidate : arcs) {
        if (candidate == nullptr || candidate->getLineString() == nullptr)
            continue;
        Point at;
        if (!CartoKernel::LineStringDistance::cacNearestPoint(point, candidate->getLineString(), at, false))
            continue;
        const double d = GeometryAlgorithm::cacPtDist(point, at, false);
        // found marks the first hit, so best needs no large start value. The strict comparison
        // keeps the earlier arc when two are equally near.
        if (!found || d < best) {
            found = true;
            best = d;
            nearest = at;
            arc = candidate;
        }
    }
    return found;
}

// Puts the chain to keep at group[0], where the later steps look for it. The longest chain is the
// default. A chain with an already selected name, or else with the longest name, may take its
// place, and where neither points elsewhere the joined ends decide. At most one swap is made, so
// the others mostly stay in length order.
void DoubleLineRecognize::mulityPossGroupProcess(ChainList& group, bool restricted)
{
    if (restricted || group.empty())
        return;
    const std::vector<double> lengths = orderByLength(group);

    const bool records = !m_examinedNameIDs.empty();
    std::vector<double> nameLength(group.size(), 0.0);
    std::vector<std::set<int> > nameIds(group.size());
    if (records)
        for (std::size_t i = 0; i < group.size(); ++i)
            for (const TopoArc* arc : group[i]) {
                const int n = arc->getNameID();
                if (m_examinedNameIDs.count(n) == 0)
                    continue;
                // The arcs do not change before the rebuild: each name's
                // length is summed once per select.
                auto known = m_selectNameLengths.find(n);
                if (known == m_selectNameLengths.end())
                    known = m_selectNameLengths.emplace(n, cacNameIDLength(n)).first;
                // A chain counts with its longest name, not with the sum: names of 300 and 120
                // give 300.
                nameLength[i] = std::max(nameLength[i], known->second);
                nameIds[i].insert(n);
            }

    std::vector<std::pair<std::size_t, std::size_t> > notes; // (position, chain)
    for (std::size_t i = 0; i < group.size(); ++i) {
        // The largest value stands for "no selected name"; such a chain gets no note. Otherwise
        // the smallest position among the chain's names counts.
        std::size_t best = std::numeric_limits<std::size_t>::max();
        for (int n : nameIds[i]) {
            const auto at = m_selectedNameFirst.find(n);
            if (at != m_selectedNameFirst.end())
                best = std::min(best, at->second);
        }
        if (best != std::numeric_limits<std::size_t>::max())
            notes.emplace_back(best, i);
    }
    // On equal positions the lower index stays in front, which is the longer chain because the
    // group is already sorted.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const std::pair<std::size_t, std::size_t>& a, const std::pair<std::size_t, std::size_t>& b) {
                         return a.first < b.first;
                     });

    std::size_t d = 0;
    if (!notes.empty()) {
        d = notes.front().second;
    } else if (records) {
        // Starting from 0 with a strict comparison leaves d at 0 when no chain has a name length,
        // and gives ties to the longer chain.
        double best = 0.0;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (nameLength[i] > best) {
                best = nameLength[i];
                d = i;
            }
    }

    if (d == 0) {
        const int e = joinedEnds(group[0]);
        for (std::size_t i = 1; i < group.size(); ++i) {
            // For a longest chain of 100, one of 95 is still considered and one of 85 is not.
            // Written as a negated test so that 0 / 0, when all lengths are zero, is passed over
            // too.
            if (!(lengths[i] / lengths[0] > 0.9))
                continue;
            // The first chain with more joined ends wins, not the one with the most. The loop must
            // end here, since e and lengths[0] describe the chain just swapped away.
            if (e < joinedEnds(group[i])) {
                std::swap(group[0], group[i]);
                break;
            }
        }
        return;
    }
    // A name outweighs length only up to a point: against 100, a chain of 85 may still come first,
    // one of 80 may not.
    if (!(lengths[d] / lengths[0] > 0.8))
        return;
    // A selected name is enough by itself. Otherwise the name must be clearly longer: 320 against
    // 200 gives 1.6 and swaps, 280 gives 1.4 and does not. A first chain with name length 0 gives
    // infinity and so passes.
    if (!notes.empty() || nameLength[d] / nameLength[0] > 1.5)
        std::swap(group[0], group[d]);
}

// Makes the connector that replaces an arc taken out of a partly overlapping chain: from the span
// end on the given side, over the nearest point of that chain, to p.
void DoubleLineRecognize::cutAndAdd(int side, std::uint64_t chainIndex, TopoNode* a, TopoNode* b, ChainList& group,
                                    const Point& p, ExtensionLines& extensionLines, ConnectorLines& connectorLines)
{
    // The classification gives only 1, 2 or 3: another side makes nothing.
    TopoNode* end = side == kSpanBefore ? a : side == kSpanBeyond ? b : nullptr;
    if (end == nullptr || group.empty() || group[0].empty() || chainIndex >= group.size())
        return;
    LineString* line = Geometries::GeometryFactory::createLineString();
    line->appendPoint(end->getPoint());
    Point q;
    TopoArc* on = nullptr;
    // The caller must not have erased the cut arc yet, because the nearest point may lie on it.
    // Without a nearest point the connector runs straight from the end node to p.
    if (cacNearestPointOnArcs(end->getPoint(), group[chainIndex], q, on))
        line->appendPoint(q);
    line->appendPoint(p);
    // Filed under the first arc of the kept chain, the key findLargeSpaceLine looks up. Merging
    // appends at the back, so group[0][0] and the key stay the same.
    extensionLines[group[0][0]].push_back(line);
    connectorLines.insert(line);
}

// Compares the span of each further chain with that of group[0]. A chain lying clear of it is
// merged whole, a partly overlapping one is merged without its overlapping arcs, and one beside it
// stays in the group. When restricted, the given order is kept.
void DoubleLineRecognize::emptyPossGroupProcess(ChainList& group, ArcList& removedArcs, ChainList& removedChains,
                                                ExtensionLines& extensionLines, ConnectorLines& connectorLines,
                                                bool restricted)
{
    if (group.empty())
        return;
    if (!restricted)
        orderByLength(group);
    Chain takenOut;
    LineString* k = newSpanLine(group[0]);
    // f moves on only when nothing was merged: a merge erases group[f], and the next chain slides
    // into that index.
    for (std::size_t f = 1; f < group.size();) {
        LineString* e = newSpanLine(group[f]);
        double ra = 0.0;
        double rb = 0.0;
        pointHitRatio(k, e, ra, rb);
        bool merged = false;
        if (ra == 1.0 || rb == 1.0) {
            // Beside the first chain over the whole of one span: stays.
        } else if (ra == 0.0 || rb == 0.0) {
            bool beside = false;
            // The span is a straight chord and can miss what a bent chain runs beside, so the arcs
            // are tried one by one before the chain is taken as lying clear.
            for (const TopoArc* arc : group[0]) {
                double sa = 0.0;
                double sb = 0.0;
                pointHitRatio(arc->getLineString(), e, sa, sb);
                if (sa > 0.0 || sb > 0.0) {
                    beside = true;
                    break;
                }
            }
            if (!beside) {
                Chain rest = std::move(group[f]);
                group.erase(group.begin() + static_cast<std::ptrdiff_t>(f));
                for (TopoArc* arc : rest)
                    group[0].push_back(arc);
                merged = true;
            }
        } else {
            double hA = 0.0;
            double hB = 0.0;
            pointHitDis(k, e, hA);
            pointHitDis(e, k, hB);
            // Both overlaps must be long enough. With spans of 0 to 100 and 80 to 150 along one
            // line both are 20, which passes for an epsilon of 30 (limit 15) but not for 50 (limit
            // 25).
            if (hA > 0.5 * m_distanceEpsilon && hB > 0.5 * m_distanceEpsilon) {
                TopoNode* a = nullptr;
                TopoNode* b = nullptr;
                findFarthestNodePair(Algorithm::TopologyUtil::getNodesFromArcs(group[0]), a, b);
                if (a != nullptr && b != nullptr) {
                    for (std::size_t j = 0; j < group[f].size();) {
                        TopoArc* arc = group[f][j];
                        Point fs;
                        Point fe;
                        GeometryAlgorithm::cacPrjPoint2Line(a->getPoint(), b->getPoint(), arc->getStartPoint(), fs,
                                                            GeometryAlgorithm::GeoALG_ZERO);
                        GeometryAlgorithm::cacPrjPoint2Line(a->getPoint(), b->getPoint(), arc->getEndPoint(), fe,
                                                            GeometryAlgorithm::GeoALG_ZERO);
                        const int cs = GeometryAlgorithm::cacPointLeftRightOnLine(a->getPoint(), b->getPoint(), fs,
                                                                                  GeometryAlgorithm::GeoALG_ZERO);
                        const int ce = GeometryAlgorithm::cacPointLeftRightOnLine(a->getPoint(), b->getPoint(), fe,
                                                                                  GeometryAlgorithm::GeoALG_ZERO);
                        // Both feet lie outside the kept span, so the arc goes on with the chain.
                        // With a span of 0 to 100, an arc from 110 to 150 stays.
                        if (cs != kSpanWithin && ce != kSpanWithin) {
                            ++j;
                            continue;
                        }
                        // An arc from 80 to 110 leaves the span of 0 to 100 at its far end, so a
                        // connector is made from node b to the arc's end point at 110. An arc with
                        // both feet within is taken out without a connector.
                        if (cs == kSpanWithin && ce != kSpanWithin)
                            cutAndAdd(ce, f, a, b, group, arc->getEndPoint(), extensionLines, connectorLines);
                        else if (cs != kSpanWithin)
                            cutAndAdd(cs, f, a, b, group, arc->getStartPoint(), extensionLines, connectorLines);
                        takenOut.push_back(arc);
                        // j is not advanced, because the next arc moves into this place.
                        group[f].erase(group[f].begin() + static_cast<std::ptrdiff_t>(j));
                    }
                    Chain rest = std::move(group[f]);
                    group.erase(group.begin() + static_cast<std::ptrdiff_t>(f));
                    for (TopoArc* arc : rest)
                        group[0].push_back(arc);
                    merged = true;
                    NodeList nodes = Algorithm::TopologyUtil::getNodesFromArcs(group[0]);
                    nodes.push_back(a);
                    nodes.push_back(b);
                    TopoNode* na = nullptr;
                    TopoNode* nb = nullptr;
                    findFarthestNodePair(nodes, na, nb);
                    // The kept chain has grown, so k is set anew; the chains still to come are
                    // measured against the longer span.
                    setSpanLine(k, na, nb);
                }
            }
        }
        Geometries::GeometryFactory::destoryGeometry(e);
        if (!merged)
            ++f;
    }
    Geometries::GeometryFactory::destoryGeometry(k);
    for (TopoArc* arc : takenOut)
        removedArcs.push_back(arc);
    // Pushed even when nothing was taken out. The arcs are copied to removedArcs first, since the
    // move empties takenOut.
    removedChains.push_back(std::move(takenOut));
}

// Gives removed chains back to group[0] when they lie farther than the distance epsilon from it.
// Needs the connectors of emptyPossGroupProcess, and group[0] must still begin with the same arc.
void DoubleLineRecognize::findLargeSpaceLine(ChainList& group, ChainList& removedChains, ExtensionLines& extensionLines)
{
    if (group.empty() || group[0].empty())
        return;
    std::vector<LineString*> references;
    for (TopoArc* arc : group[0])
        if (arc->getLineString() != nullptr)
            references.push_back(arc->getLineString());
    // Connectors stand in for the arcs that were cut out, so a removed arc can also be measured
    // against them.
    const auto connectors = extensionLines.find(group[0][0]);
    if (connectors != extensionLines.end())
        references.insert(references.end(), connectors->second.begin(), connectors->second.end());

    CartoKernel::LineStringDistance distance;
    for (std::size_t c = 0; c < removedChains.size();) {
        double d = kNoSpacing;
        for (TopoArc* arc : removedChains[c]) {
            LineString* lineJ = arc->getLineString();
            if (lineJ == nullptr)
                continue;
            const double tj = hitThreshold(lineJ, m_distanceEpsilon);
            for (LineString* lineK : references) {
                double ra = 0.0;
                double rb = 0.0;
                pointHitRatio(lineJ, lineK, ra, rb);
                // Both lines must be covered far enough; a pair that merely touches at the ends of
                // its spans says nothing about the spacing.
                if (!(ra > tj && rb > hitThreshold(lineK, m_distanceEpsilon)))
                    continue;
                // The measure holds just this pair and is emptied after it, so that lines of
                // earlier pairs do not take part.
                distance.addLine(lineJ);
                distance.addLine(lineK);
                d = std::min(d, distance.calcMinDis(lineJ, lineK, nullptr, nullptr, -1.0));
                distance.reset();
            }
        }
        // With an epsilon of 30 a smallest distance of 45 brings the chain back, and 20 leaves it
        // removed. Without a counting pair it stays removed as well.
        if (d != kNoSpacing && d > m_distanceEpsilon) {
            // Far beside the kept chain: a line of its own, no second bank.
            for (TopoArc* arc : removedChains[c]) {
                group[0].push_back(arc);
                // Chains looked at later are measured against the arcs just given back too.
                if (arc->getLineString() != nullptr)
                    references.push_back(arc->getLineString());
            }
            removedChains.erase(removedChains.begin() + static_cast<std::ptrdiff_t>(c));
            continue;
        }
        ++c;
    }
}

} // namespace RefineKernel
} // namespace Vel
