// Parallel strokes: the split at sharp turns, the parallel pairs, the first
// strokes and the joining of strokes that continue each other.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include "StrokeWalk.h"

#include <CartoKernel/line/PartLineParallel.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// Finds the source arcs that run beside each other and chains them into strokes. The arcs are
// first split at sharp bends, then tested pair by pair, and pairs that pass are kept in both
// orders. The pair list feeds the partner map and the set of parallel arcs, which in turn seed
// strokes grown along one name; strokes that meet nearly straight are joined last. The steps share
// member containers and each returns early when the previous one left nothing, so they must run in
// the order recognizeParallelArc, buildInitialParallelArcInfo, firstLinkArc.
const double kStrokePi = Mathematics::MathT<double>::PI;
// Strokes continue each other through a node within 30 degrees of
// straight.
const double kStrokeLinkTolerance = kStrokePi / 6;
// The buffer only picks the partners the parallel test sees, and only its
// round ends and joins depend on the segment count: 8 a quadrant instead of
// the plain buffer's 30 leaves every pair and stroke of the Liechtenstein
// roads and of the tests as it was, at a quarter of the vertices to build,
// repair and prepare.
const int kStrokeBufferSegments = 8;

// Orders pairs by first arc, then by second, so the pair set drops repeats and hands its pairs on
// in serial order.
struct StrokePairLess {
    bool operator()(const PolylineStrokeGroup::ArcPair& a, const PolylineStrokeGroup::ArcPair& b) const
    {
        const Algorithm::TopoSerialLess less;
        if (less(a.first, b.first))
            return true;
        // Without this reverse test, serials (2,1) and (1,5) would each count as less than the
        // other, which std::set does not allow.
        if (less(b.first, a.first))
            return false;
        return less(a.second, b.second);
    }
};

// Deleter for unique_ptr: the buffer goes back through the geometry factory instead of plain
// delete, on each way out of the loop body.
struct StrokeBufferRelease {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};

// The parallel test of one ordered pair, with the tester left empty.
bool testStrokePair(CartoKernel::PartLineParallel& tester, TopoArc* a, TopoArc* c)
{
    tester.addSourceLineString(a->getLineString(), c->getLineString());
    const bool parallel = tester.process();
    // One tester serves all pairs, so the two lines must be gone before the next pair is added.
    // The thresholds are set once before the loop and rely on reset leaving them alone.
    tester.reset();
    return parallel;
}

} // namespace

// Narrows the partners of each arc in steps that grow dearer: box search in the tree, removal of
// neighbours, intersection with the buffer, then the parallel test. Returns whether any pair was
// found.
bool PolylineStrokeGroup::recognizeParallelArc()
{
    if (m_topology == nullptr || m_srsTopoArcs.empty())
        return false;
    // An epsilon of exactly 0 means not set, and the stroke distance is used instead.
    const double splitTolerance = m_arcBreakEpsilon == 0.0 ? m_interValDis : m_arcBreakEpsilon;
    {
        // The pieces follow the kept arcs, which the split leaves in
        // creation order.
        Algorithm::AlgorithmVectorT<TopoNode*> bends;
        CartoKernel::SkeletonLineRepairAngle::splitArc(m_topology, splitTolerance, 0.0, m_srsTopoArcs, bends);
    }

    if (!m_partLineParallel)
        m_partLineParallel.reset(CartoKernel::PartLineParallel::create());
    CartoKernel::PartLineParallel& tester = *m_partLineParallel;
    // The tester outlives the call, so its settings are written again on each run. With a distance
    // of 20 the density threshold is 10.
    tester.setParallelAngleEpsilon(m_parallelAngleEpsilon);
    tester.setDistanceThreshold(m_interValDis);
    tester.setDensityThreshold(m_interValDis * 0.5);
    tester.setLineHitRatioThreshold(m_parallelHitRatio);

    CartoKernel::GeometryUtilBufferNormalize buffers;
    buffers.setQuadrantSegments(kStrokeBufferSegments);
    buffers.setFuzzyTolerance(m_topology->getFuzzyTolerance());
    buffers.setIntersectionEpsilon(m_topology->getIntersectionEpsilon());
    buffers.setRedundancyVertexTolerance(m_topology->getRedundancyVertexTolerance());

    ArcTree tree;
    // Built after the split, so that the search returns the pieces and not the arcs as they were
    // before it.
    buildArcRTree(m_srsTopoArcs, tree);

    std::set<ArcPair, StrokePairLess> pairs;
    std::vector<TopoArc*> candidates;
    std::vector<TopoArc*> adjacent;
    std::vector<TopoArc*> distinct;
    for (TopoArc* a : m_srsTopoArcs) {
        if (a == nullptr || a->getLineString() == nullptr)
            continue;
        // A buffer the maker cannot make is neither searched nor prepared.
        std::unique_ptr<Geometries::Geometry, StrokeBufferRelease> buffer(
            buffers.getBuffer(a->getLineString(), m_interValDis));
        if (!buffer)
            continue;
        const Geometries::Envelope box = buffer->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        candidates.clear();
        tree.searchRect(low, high, candidates);
        // The arc lies inside its own buffer's box, so a single hit leaves nothing to pair it
        // with.
        if (candidates.size() < 2)
            continue;
        adjacent.clear();
        // Arcs that share an end node with this one follow it or branch off it, so they are no
        // partners. The spokes include the arc itself, which therefore drops out as well.
        for (const TopoNode* node : {a->getStartNode(), a->getEndNode()})
            if (node != nullptr)
                adjacent.insert(adjacent.end(), node->getArcSpokes().begin(), node->getArcSpokes().end());
        const Algorithm::TopoSerialLess less;
        // set_difference needs both ranges sorted by the same comparison that it is given; another
        // order would let neighbours through.
        std::sort(candidates.begin(), candidates.end(), less);
        std::sort(adjacent.begin(), adjacent.end(), less);
        distinct.clear();
        std::set_difference(candidates.begin(), candidates.end(), adjacent.begin(), adjacent.end(),
                            std::back_inserter(distinct), less);
        if (distinct.empty())
            continue;

        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(buffer.get());
        if (prepared == nullptr)
            continue;
        for (TopoArc* c : distinct) {
            if (c == nullptr || c == a || c->getID() == a->getID() || c->getLineString() == nullptr)
                continue;
            // A hit is stored in both orders, so a pair found from the other arc's side is not
            // tested again. A failed test is not stored: the pair gets a second try with the roles
            // and the buffer swapped.
            if (pairs.count(ArcPair(a, c)) != 0)
                continue;
            if (!GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, c->getLineString()))
                continue;
            if (testStrokePair(tester, a, c)) {
                pairs.insert(ArcPair(a, c));
                pairs.insert(ArcPair(c, a));
            }
        }
        // The inner loop has no way out past this line, so the prepared geometry is released each
        // time, and before the buffer it was made from.
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    m_parallelArcPairs.assign(pairs.begin(), pairs.end());
    return !m_parallelArcPairs.empty();
}

// Turns the pair list into a partner set for each arc and one set of all parallel arcs. Entering
// both directions keeps the relation symmetric, and the sets absorb repeats.
bool PolylineStrokeGroup::buildInitialParallelArcInfo()
{
    if (m_parallelArcPairs.empty())
        return false;
    for (const ArcPair& pair : m_parallelArcPairs) {
        m_parallelArcInfos[pair.first].insert(pair.second);
        m_parallelArcInfos[pair.second].insert(pair.first);
        m_parallelArcs.insert(pair.first);
        m_parallelArcs.insert(pair.second);
    }
    return true;
}

// Grows one stroke from each parallel arc not yet visited, through parallel arcs of the seed's own
// name, then joins strokes across names. Arcs with name id -1 seed no stroke.
bool PolylineStrokeGroup::firstLinkArc()
{
    if (m_parallelArcs.empty())
        return false;
    // The limit is handed to growStroke squared: a distance of 20 becomes 400.
    const double squaredLimit = m_interValDis * m_interValDis;
    // The parallel arcs of a name do not change during the call: found
    // once per name by looking the name's few arcs up among them.
    std::map<int, ArcSet> parallelOfName;
    ArcSet visited;
    ArcList named;
    for (TopoArc* seed : m_parallelArcs) {
        if (seed == nullptr || visited.count(seed) != 0)
            continue;
        const int name = seed->getNameID();
        if (name == -1)
            continue;
        auto found = parallelOfName.find(name);
        if (found == parallelOfName.end()) {
            named.clear();
            sameNameArcs(name, named);
            ArcSet& of = parallelOfName[name];
            for (TopoArc* arc : named)
                if (m_parallelArcs.count(arc) != 0)
                    of.insert(arc);
            found = parallelOfName.find(name);
        }
        if (found->second.empty())
            continue;
        Stroke stroke;
        StrokeWalk::growStroke(seed, stroke, visited, m_parallelArcs, found->second, squaredLimit, 0.0);
        m_parallelStrokes.push_back(stroke);
    }
    // Only the two-arc case is switched on here; the three-arc junction case of isLinkNode stays
    // off.
    compressParallel(kLinkPassThrough);
    return true;
}

// Looks at the chain ends of each stroke, collects the strokes linked there, and replaces each
// linked group by one stroke. Stroke indices change here, so tables keyed by index have to be
// built afterwards.
bool PolylineStrokeGroup::compressParallel(std::uint8_t flags)
{
    ArcSet strokeArcs;
    ArcStrokeMap arcToStroke;
    for (std::uint64_t i = 0; i < m_parallelStrokes.size(); ++i)
        for (TopoArc* arc : m_parallelStrokes[i]) {
            strokeArcs.insert(arc);
            // emplace keeps the first entry, so an arc found in two strokes counts for the lower
            // index.
            arcToStroke.emplace(arc, i);
        }

    IndexRelations strokeLinks;
    for (std::uint64_t i = 0; i < m_parallelStrokes.size(); ++i) {
        ParallelNodeSet ends;
        std::vector<TopoArc*> endArcs;
        if (!findChainEndArcs(m_parallelStrokes[i], ends, endArcs))
            continue;
        IndexSet linked;
        for (TopoNode* end : ends)
            cacLinkStroke(end, strokeArcs, arcToStroke, m_parallelStrokes, flags, kStrokeLinkTolerance, linked);
        if (!linked.empty())
            strokeLinks[i] = linked;
    }
    if (strokeLinks.empty())
        return true;

    IndexSetGroups groups;
    mergeIndexSetGroups(strokeLinks, groups);
    StrokeList merged;
    std::set<std::uint64_t> joined;
    // With strokes 0 to 4 and the group {1,3}, the result is 0, 2, 4 and then 1+3, four strokes in
    // all. The arcs are appended stroke by stroke, not in walking order.
    for (const IndexSet& group : groups) {
        if (group.size() < 2)
            continue;
        Stroke stroke;
        for (std::uint64_t i : group) {
            stroke.insert(stroke.end(), m_parallelStrokes[i].begin(), m_parallelStrokes[i].end());
            joined.insert(i);
        }
        merged.push_back(stroke);
    }
    if (joined.empty())
        return true;
    StrokeList kept;
    kept.reserve(m_parallelStrokes.size() - joined.size() + merged.size());
    // The joined strokes were copied above, so the rest can be moved out without losing arcs.
    for (std::uint64_t i = 0; i < m_parallelStrokes.size(); ++i)
        if (joined.count(i) == 0)
            kept.push_back(std::move(m_parallelStrokes[i]));
    for (Stroke& stroke : merged)
        kept.push_back(std::move(stroke));
    m_parallelStrokes.swap(kept);
    return true;
}

bool PolylineStrokeGroup::cacLinkStroke(TopoNode* node, const ArcSet& strokeArcs, const ArcStrokeMap& arcToStroke,
                                        const StrokeList& strokes, std::uint8_t flags, double tolerance,
                                        IndexSet& linked) const
{
    Stroke linkArcs;
    if (!isLinkNode(node, strokeArcs, arcToStroke, strokes, linkArcs, flags, tolerance))
        return false;
    // A true result leaves exactly two arcs in linkArcs, so front and back exist. If both belong
    // to one stroke, the set gains a single index.
    const auto first = arcToStroke.find(linkArcs.front());
    if (first != arcToStroke.end())
        linked.insert(first->second);
    const auto last = arcToStroke.find(linkArcs.back());
    if (last != arcToStroke.end())
        linked.insert(last->second);
    return true;
}

// Decides whether two strokes run on through the node and leaves the two arcs in linkArcs. The
// spokes that belong to strokes are counted first: two are the pass-through case, three the
// junction case, and other counts fail.
bool PolylineStrokeGroup::isLinkNode(TopoNode* node, const ArcSet& strokeArcs, const ArcStrokeMap& arcToStroke,
                                     const StrokeList& strokes, Stroke& linkArcs, std::uint8_t flags,
                                     double tolerance) const
{
    if (node == nullptr || node->getArcSpokeSize() < 2)
        return false;
    linkArcs.clear();
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && strokeArcs.count(spoke) != 0)
            linkArcs.push_back(spoke);

    if (linkArcs.size() == 2 && (flags & kLinkPassThrough) != 0) {
        TopoArc* a = linkArcs[0];
        TopoArc* b = linkArcs[1];
        // Both angle measures must agree. An angle of 155 degrees is 25 off straight and passes;
        // 145 degrees is 35 off and fails.
        return std::fabs(kStrokePi - StrokeWalk::cacNodeAngleByVertex(a, b, node)) < tolerance &&
               std::fabs(kStrokePi - StrokeWalk::cacNodeAngleByEndNode(a, b, node)) < tolerance;
    }
    if (linkArcs.size() != 3 || (flags & kLinkJunction) == 0)
        return false;

    // Two arcs of one name and one of another: the odd arc u may continue
    // one of the pair.
    std::map<int, std::vector<TopoArc*> > byName;
    for (TopoArc* arc : linkArcs)
        byName[arc->getNameID()].push_back(arc);
    // Three arcs under two names can only divide into two and one; three arcs of one name or of
    // three names stop here.
    if (byName.size() != 2)
        return false;
    TopoArc* u = nullptr;
    std::vector<TopoArc*> pair;
    for (const auto& entry : byName) {
        if (entry.second.size() == 1)
            u = entry.second.front();
        else
            pair = entry.second;
    }
    if (u == nullptr || pair.size() != 2)
        return false;
    linkArcs.clear();
    const auto uStroke = arcToStroke.find(u);
    typedef double (*NodeAngle)(const TopoArc*, const TopoArc*, const TopoNode*);
    // Here one of the two angle measures is enough, unlike the pass-through case; the first match
    // wins.
    for (NodeAngle angle : {&StrokeWalk::cacNodeAngleByVertex, &StrokeWalk::cacNodeAngleByEndNode}) {
        for (int i = 0; i < 2; ++i) {
            TopoArc* p = pair[i];
            TopoArc* q = pair[1 - i];
            const double a = angle(u, p, node);
            // The odd arc must be nearly straight with p and also make a wider angle with it than
            // q, the arc that shares p's name.
            if (!(std::fabs(kStrokePi - a) < tolerance && a > angle(q, p, node)))
                continue;
            const auto qStroke = arcToStroke.find(q);
            if (uStroke == arcToStroke.end() || qStroke == arcToStroke.end())
                continue;
            Stroke branch;
            StrokeWalk::collectBranchArcs(node, q, strokes[qStroke->second], branch);
            // The odd arc's stroke must be more than twice as long as the branch that starts with
            // q: 500 against 200 links, 500 against 300 does not.
            if (cacArcsLength(strokes[uStroke->second]) > 2.0 * cacArcsLength(branch)) {
                linkArcs.push_back(u);
                linkArcs.push_back(p);
                return true;
            }
        }
    }
    return false;
}

} // namespace RefineKernel
} // namespace Vel
