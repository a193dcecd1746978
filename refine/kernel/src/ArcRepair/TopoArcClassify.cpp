/*
 * Sorts the arcs of a topology into types and deletes those of the requested types that pass a
 * length and area test. The type follows from the chain an arc belongs to, that is the line
 * running on through nodes of two spokes, and for the finer types also from the polygons on its
 * sides. Each pass builds a new ClassifyChainTable, gathers its selection and hands it to
 * removeSelected, so a later pass sees the topology the earlier ones left. The static
 * getTopoArcType and getTopoArcType2 class a single arc by the same rules without a table.
 */
#include <RefineKernel/ArcRepair/TopoArcClassify.h>

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

typedef TopoArcClassify::ArcType ArcType;

// Upper end of the types handled bit by bit; the two InBoudary types take a path of their own.
const int kClassifyLastPolygonClass = TopoArcClassify::Bridge;
// The walk bound of a single arc's chain, whose topology size is not at hand:
// far above any real chain, only there to end a walk over corrupt spokes.
const std::size_t kClassifyWalkBound = std::size_t(1) << 24;

// Two null nodes would also compare equal, so table and public functions check isValid on the
// starting arc first.
bool isClassifyClosed(const TopoArc* arc) { return arc->getStartNode() == arc->getEndNode(); }

std::size_t classifyDegree(const TopoNode* node) { return node->getArcSpokeSize(); }

double classifyArcLength(const TopoArc* arc)
{
    double sum = 0.0;
    const std::size_t count = arc->getPointsCount();
    for (std::size_t i = 1; i < count; ++i) {
        const Geometries::Point& a = arc->getPoint(i - 1);
        const Geometries::Point& b = arc->getPoint(i);
        sum += std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
    }
    return sum;
}

// One line through pseudo nodes: its arcs, how it ends and its length.
// A closed arc is a chain of its own, and a pseudo node whose other spoke
// is a closed arc ends a chain there.
struct ClassifyChain {
    // One arc that starts and ends at the same node.
    bool closedArc = false;
    // Several arcs closing through pseudo nodes; endDegree then stays 0 on both sides and must not
    // be read as an end.
    bool ring = false;
    // Spoke count of the node at each end: 1 is a free end, 2 means the walk stopped at a pseudo
    // node.
    std::size_t endDegree[2] = {0, 0};
    // Length of the whole chain, not of the arc the walk began with.
    double length = 0.0;
    ArcType degreeClass = TopoArcClassify::ArcType_None;
};

// Walks the chain of the arc both ways. The walk is bounded by the number
// of arcs a chain can hold, so that a corrupt spoke list cannot loop.
ClassifyChain walkClassifyChain(const TopoArc* arc, std::size_t arcBound, std::vector<const TopoArc*>* arcs)
{
    ClassifyChain chain;
    if (arcs != nullptr)
        arcs->push_back(arc);
    chain.length = classifyArcLength(arc);
    if (isClassifyClosed(arc)) {
        chain.closedArc = true;
        // A single spoke at this node can only be the arc itself, which is how
        // classifyDegreeClassOf tells that the loop stands alone.
        chain.endDegree[0] = chain.endDegree[1] = classifyDegree(arc->getStartNode());
        return chain;
    }
    std::size_t walked = 1;
    // A ring found from the start node has already taken in its arcs; walking the other side would
    // count them again.
    for (int side = 0; side < 2 && !chain.ring; ++side) {
        const TopoArc* current = arc;
        const TopoNode* node = side == 0 ? arc->getStartNode() : arc->getEndNode();
        for (;;) {
            if (classifyDegree(node) != 2) {
                chain.endDegree[side] = classifyDegree(node);
                break;
            }
            const TopoArc* next = node->getSpoke(0) == current ? node->getSpoke(1) : node->getSpoke(0);
            // The count includes the first arc, so with a bound of 3 a true chain of 3 never
            // exceeds it, and a ring of 3 still reaches the test below. A spoke list naming the
            // same arc twice also ends the walk.
            if (next == nullptr || next == current || isClassifyClosed(next) || walked > arcBound) {
                chain.endDegree[side] = 2;
                break;
            }
            // Back at the first arc: its length is already in the sum, so the walk stops before
            // adding it again.
            if (next == arc) {
                chain.ring = true;
                break;
            }
            ++walked;
            chain.length += classifyArcLength(next);
            if (arcs != nullptr)
                arcs->push_back(next);
            // Moves to the far end of the next arc, to look there for the one after it.
            node = next->getStartNode() == node ? next->getEndNode() : next->getStartNode();
            current = next;
        }
    }
    return chain;
}

ArcType classifyDegreeClassOf(const ClassifyChain& chain)
{
    if (chain.closedArc)
        return chain.endDegree[0] == 1 ? TopoArcClassify::IsolateIslandAlone : TopoArcClassify::IsolateIsland;
    if (chain.ring)
        return TopoArcClassify::IsolateIslandAlone;
    // Counts the free ends: 2 is an isolated line, 1 a dangling one. With 0 the chain is Middle,
    // also where it stopped at a pseudo node beside a closed arc.
    const int free = (chain.endDegree[0] == 1) + (chain.endDegree[1] == 1);
    if (free == 2)
        return TopoArcClassify::Isolate;
    if (free == 1)
        return TopoArcClassify::Dangle;
    return TopoArcClassify::Middle;
}

bool isClassifyLinked(const ClassifyChain& chain)
{
    return !chain.closedArc && !chain.ring && chain.endDegree[0] != 1 && chain.endDegree[1] != 1;
}

// The polygon class from the chain and the arc's sides; a linked arc with
// no side polygon is reported as a bridge candidate (kClassifyBridgeCandidate),
// settled by its neighbours.
const int kClassifyBridgeCandidate = -1;

int classifyPolygonClassOf(const ClassifyChain& chain, const TopoArc* arc)
{
    const NetPolygon* left = arc->getLeftPolygon();
    const NetPolygon* right = arc->getRightPolygon();
    // A polygon on one side only makes both flags false: the sides neither differ as two polygons
    // nor lie inside the same one.
    const bool sidesDiffer = left != nullptr && right != nullptr && left != right;
    const bool inside = left != nullptr && left == right;
    if (chain.closedArc || chain.ring) {
        // For closed lines the inner types need two different polygons, one on each side; a loop
        // with a polygon on one side only is an outer type.
        const bool alone = chain.ring || chain.endDegree[0] == 1;
        if (alone)
            return sidesDiffer ? TopoArcClassify::IsolateIslandAlone_Inner : TopoArcClassify::IsolateIslandAlone_Outter;
        return sidesDiffer ? TopoArcClassify::IsolateIsland_Inner : TopoArcClassify::IsolateIsland_Outter;
    }
    const bool startFree = chain.endDegree[0] == 1;
    const bool endFree = chain.endDegree[1] == 1;
    // For open lines with a free end, inner means the same polygon on both sides, as for a line
    // ending within a face.
    if (startFree && endFree)
        return inside ? TopoArcClassify::Isolate_Inner : TopoArcClassify::Isolate_Outter;
    if (startFree || endFree)
        return inside ? TopoArcClassify::Dangle_Inner : TopoArcClassify::Dangle_Outter;
    // A shared border needs two different polygons that both list the arc; the same polygon on
    // both sides gives ArcType_None.
    if (left != nullptr && right != nullptr)
        return sidesDiffer && left->containArc(arc) && right->containArc(arc) ? TopoArcClassify::LeftRightNetPolygonShare
                                                                              : TopoArcClassify::ArcType_None;
    // Both present was settled above, so exactly one side has a polygon here.
    if (left != nullptr || right != nullptr)
        return TopoArcClassify::Boudary;
    return kClassifyBridgeCandidate;
}

// Whether a neighbour is a boundary arc reads only its own chain and sides,
// never its own bridge test.
bool isClassifyBoundaryArc(const ClassifyChain& chain, const TopoArc* arc)
{
    return isClassifyLinked(chain) && ((arc->getLeftPolygon() == nullptr) != (arc->getRightPolygon() == nullptr));
}

// The chains of every arc of a topology, each walked once, with the classes
// that follow from them.
class ClassifyChainTable {
public:
    explicit ClassifyChainTable(Algorithm::Topology& topology)
    {
        const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = topology.getTopoArcs();
        m_chainOf.reserve(arcs.size());
        std::vector<const TopoArc*> members;
        for (const TopoArc* arc : arcs) {
            if (!isValid(arc) || m_chainOf.count(arc) != 0)
                continue;
            members.clear();
            // The list size, null entries included, is never below the number of arcs a chain can
            // hold, so a true chain is not cut short.
            ClassifyChain chain = walkClassifyChain(arc, arcs.size(), &members);
            // The degree class depends on the chain alone and is stored once for its members. The
            // polygon class depends on each arc's own sides and is worked out on request.
            chain.degreeClass = classifyDegreeClassOf(chain);
            const std::size_t index = m_chains.size();
            m_chains.push_back(chain);
            for (const TopoArc* member : members)
                m_chainOf.emplace(member, index);
        }
    }

    // The walk reads both end nodes without a null test, so an arc lacking one gets no chain.
    static bool isValid(const TopoArc* arc)
    {
        return arc != nullptr && arc->getStartNode() != nullptr && arc->getEndNode() != nullptr;
    }

    // Null for an arc that has no chain. The pointer stays good for the life of the table, as
    // m_chains grows only in the constructor.
    const ClassifyChain* chainOf(const TopoArc* arc) const
    {
        const auto found = m_chainOf.find(arc);
        return found == m_chainOf.end() ? nullptr : &m_chains[found->second];
    }

    ArcType degreeClass(const TopoArc* arc) const
    {
        const ClassifyChain* chain = chainOf(arc);
        return chain == nullptr ? TopoArcClassify::ArcType_None : chain->degreeClass;
    }

    ArcType polygonClass(const TopoArc* arc) const
    {
        const ClassifyChain* chain = chainOf(arc);
        if (chain == nullptr)
            return TopoArcClassify::ArcType_None;
        const int base = classifyPolygonClassOf(*chain, arc);
        if (base != kClassifyBridgeCandidate)
            return static_cast<ArcType>(base);
        // One boundary arc at either end makes a bridge; a linked arc without polygons that has no
        // such neighbour gets no type.
        return hasBoundaryNeighbour(arc, arc->getStartNode()) || hasBoundaryNeighbour(arc, arc->getEndNode())
                   ? TopoArcClassify::Bridge
                   : TopoArcClassify::ArcType_None;
    }

    double length(const TopoArc* arc) const
    {
        const ClassifyChain* chain = chainOf(arc);
        return chain == nullptr ? 0.0 : chain->length;
    }

    // The node touches the boundary for the arc: it has other arcs, all
    // dangling or boundary arcs, and one at least a boundary arc.
    bool touchesBoundary(const TopoArc* arc, const TopoNode* node) const
    {
        bool other = false;
        bool boundary = false;
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == arc || spoke == nullptr)
                continue;
            other = true;
            // One boundary arc and one dangling arc at the node give true; add an arc shared by
            // two polygons and the answer is false. The call cannot recurse, because its own
            // neighbour test reads chains and sides only.
            const ArcType type = polygonClass(spoke);
            if (type == TopoArcClassify::Boudary)
                boundary = true;
            else if (type != TopoArcClassify::Dangle_Inner && type != TopoArcClassify::Dangle_Outter)
                return false;
        }
        return other && boundary;
    }

    bool isBothHasBoudaryArc(const TopoArc* arc) const
    {
        return touchesBoundary(arc, arc->getStartNode()) && touchesBoundary(arc, arc->getEndNode());
    }

    // An arc that touches the boundary at both ends passes here too.
    bool isOneHasBoudaryArc(const TopoArc* arc) const
    {
        return touchesBoundary(arc, arc->getStartNode()) || touchesBoundary(arc, arc->getEndNode());
    }

private:
    bool hasBoundaryNeighbour(const TopoArc* arc, const TopoNode* node) const
    {
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == arc || spoke == nullptr)
                continue;
            const ClassifyChain* chain = chainOf(spoke);
            if (chain != nullptr && isClassifyBoundaryArc(*chain, spoke))
                return true;
        }
        return false;
    }

    std::vector<ClassifyChain> m_chains;
    // Holds indexes rather than pointers, since m_chains may move its elements while it grows.
    std::unordered_map<const TopoArc*, std::size_t> m_chainOf;
};

bool compareClassifySelect(double value, double threshold, int selectMethod)
{
    switch (selectMethod) {
    case TopoArcClassify::kSelectLess:
        return value < threshold;
    case TopoArcClassify::kSelectEqual:
        // Exact comparison without a tolerance.
        return value == threshold;
    case TopoArcClassify::kSelectGreater:
        return value > threshold;
    case TopoArcClassify::kSelectLessEqual:
        return value <= threshold;
    case TopoArcClassify::kSelectGreaterEqual:
        return value >= threshold;
    default:
        return false;
    }
}

bool isClassifySelect(int selectMethod)
{
    return selectMethod >= TopoArcClassify::kSelectLess && selectMethod <= TopoArcClassify::kSelectGreaterEqual;
}

// The area an arc is judged by; 0 when there is none.
double classifyArcArea(const TopoArc* arc, bool isRingArea)
{
    if (isRingArea) {
        // Only a single closed arc has a ring area; an arc that closes a ring together with others
        // gives 0.
        if (!isClassifyClosed(arc))
            return 0.0;
        const Geometries::LineString* line = arc->getLineString();
        // The sign of the area depends on the direction of the line, so it is dropped.
        return line == nullptr ? 0.0 : std::fabs(Geometries::LinearRing::signedArea(line->getPoints()));
    }
    const NetPolygon* left = arc->getLeftPolygon();
    const NetPolygon* right = arc->getRightPolygon();
    const double leftArea = left != nullptr ? left->getAera() : 0.0;
    const double rightArea = right != nullptr ? right->getAera() : 0.0;
    // The larger of the two side polygons counts, and a missing side counts as 0.
    return std::max(leftArea, rightArea);
}

} // namespace

// The recorded copies of removed arcs belong to this object and go with it.
TopoArcClassify::~TopoArcClassify()
{
    destroyRemoveArcs();
}

TopoArcClassify* TopoArcClassify::create()
{
    return new TopoArcClassify();
}

void TopoArcClassify::destroy(TopoArcClassify*& object)
{
    delete object;
    object = nullptr;
}

// Deletes the object itself, so it must come from create() and not be used after the call.
void TopoArcClassify::dispose()
{
    delete this;
}

// Drops thresholds, layers, topology and recorded arcs; the process type, the default epsilons and
// the recording flag are not touched.
void TopoArcClassify::reset()
{
    m_processEpsilons.clear();
    m_processLayerIDs.clear();
    m_topology = nullptr;
    destroyRemoveArcs();
}

void TopoArcClassify::destroyRemoveArcs()
{
    for (TopoArc*& arc : m_removeArcs)
        TopoArc::destroyArc(arc);
    m_removeArcs.clear();
}

void TopoArcClassify::setProcessEpsilon(ArcType type, double length, double area)
{
    // A pair is stored only when both values are positive; otherwise the type falls back on the
    // defaults. The emplace does not replace a pair stored before.
    if (length > 0.0 && area > 0.0)
        m_processEpsilons.emplace(type, Thresholds(length, area));
}

void TopoArcClassify::isBulidPolygon()
{
    // Polygons already present are kept and not built again.
    if (m_topology != nullptr && m_topology->getNetPolygonsSize() == 0)
        m_topology->buildTopoPolygon();
}

void TopoArcClassify::processClassify(int selectMethod, bool isUnion, bool isRingArea)
{
    // Each type is one bit, so doubling steps through them in order. The order matters: every pass
    // deletes its arcs before the next one classifies.
    for (int bit = IsolateIslandAlone; bit <= kClassifyLastPolygonClass; bit <<= 1)
        if ((m_processType & bit) != 0)
            processClassify(static_cast<ArcType>(bit), selectMethod, isUnion, isRingArea);
    if ((m_processType & InBoudaryBothOnBoudary) != 0)
        classifyInBoudaryIslandArc(InBoudaryBothOnBoudary, selectMethod, isUnion);
    if ((m_processType & InBoudaryOneOnBoudary) != 0)
        classifyInBoudaryIslandArc(InBoudaryOneOnBoudary, selectMethod, isUnion);
}

void TopoArcClassify::processClassify(ArcType type, int selectMethod, bool isUnion, bool isRingArea)
{
    if (m_topology == nullptr || type < IsolateIslandAlone || type > kClassifyLastPolygonClass)
        return;
    // Types from IsolateIslandAlone_Inner on depend on side polygons, the ones before it on spoke
    // counts alone, so this relies on the order of the enum values.
    const bool polygonClass = type >= IsolateIslandAlone_Inner;
    if (polygonClass)
        isBulidPolygon();
    const TopoArcVector arcs = getProcessArcs();
    if (arcs.empty())
        return;
    const Thresholds thresholds = getProcessEpsilon(type);
    // Built over the whole topology even when only some layers are processed, because chains and
    // neighbours run across layers. It must follow isBulidPolygon, as the polygon classes read the
    // sides.
    const ClassifyChainTable table(*m_topology);
    TopoArcVector selected;
    for (TopoArc* arc : arcs) {
        const ArcType found = polygonClass ? table.polygonClass(arc) : table.degreeClass(arc);
        // The length tested is that of the whole chain, so a short piece of a long line is not
        // taken for a short line; the area is the arc's own.
        if (found == type && filterArc(arc, table.length(arc), selectMethod, isUnion, thresholds, isRingArea))
            selected.push_back(arc);
    }
    // Deletion waits until the loop is over, since the table refers to the arcs and their
    // neighbours.
    removeSelected(selected);
}

void TopoArcClassify::classifyInBoudaryIslandArc(ArcType type, int selectMethod, bool isUnion)
{
    if (m_topology == nullptr || (type != InBoudaryBothOnBoudary && type != InBoudaryOneOnBoudary))
        return;
    isBulidPolygon();
    Algorithm::TopologyStandardize standardize;
    standardize.setTopology(m_topology);
    standardize.setIncludeHierarchy(true);
    standardize.findBoundaryIslands();
    standardize.mapIslandPolygonAndNetPolygon();

    const Thresholds thresholds = getProcessEpsilon(type);
    const ClassifyChainTable table(*m_topology);
    TopoArcVector selected;
    // Spans the islands, so that an arc reached from two of them is listed for deletion once; seen
    // starts afresh for each island.
    std::unordered_set<const TopoArc*> taken;
    for (Algorithm::IslandPolygon* island : standardize.getBoundaryIslands()) {
        if (island == nullptr)
            continue;
        Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<NetPolygon*> > levels;
        standardize.getNetPolygonInBoundaryIsland(island, levels);
        // Starting with the island's own outline arcs leaves just the arcs inside it to be
        // examined. An arc between two inner polygons is listed by both and examined at the first.
        std::unordered_set<const TopoArc*> seen(island->getTopoArcs().begin(), island->getTopoArcs().end());
        for (const Algorithm::AlgorithmVectorT<NetPolygon*>& level : levels) {
            for (const NetPolygon* polygon : level) {
                if (polygon == nullptr)
                    continue;
                for (TopoArc* arc : polygon->getTopoArcs()) {
                    if (!ClassifyChainTable::isValid(arc) || !seen.insert(arc).second)
                        continue;
                    const bool touches =
                        type == InBoudaryBothOnBoudary ? table.isBothHasBoudaryArc(arc) : table.isOneHasBoudaryArc(arc);
                    // The insert comes last, so only arcs that passed both tests are marked as
                    // taken. Ring area is off, so the side polygons give the area.
                    if (touches && filterArc(arc, table.length(arc), selectMethod, isUnion, thresholds, false) &&
                        taken.insert(arc).second)
                        selected.push_back(arc);
                }
            }
        }
    }
    removeSelected(selected);
}

void TopoArcClassify::removeSelected(TopoArcVector& selected)
{
    if (selected.empty())
        return;
    if (m_recordRemoveArc) {
        for (const TopoArc* arc : selected) {
            // Copied before updateDeleteArc, while the arcs are still there to be cloned.
            TopoArc* copy = arc->clone();
            Algorithm::TopologyUtil::setTopoNull(copy);
            m_removeArcs.push_back(copy);
        }
    }
    m_topology->updateDeleteArc(selected, true);
}

TopoArcClassify::TopoArcVector TopoArcClassify::getProcessArcs() const
{
    TopoArcVector arcs;
    // No layers set means all arcs. The topology is not tested for null here; the caller has done
    // so.
    if (m_processLayerIDs.empty()) {
        for (TopoArc* arc : m_topology->getTopoArcs())
            if (arc != nullptr)
                arcs.push_back(arc);
        return arcs;
    }
    TopologyArcFilter filter;
    filter.addTopoArc(m_topology->getTopoArcs());
    filter.buildEntityArcInfo();
    std::set<int> layersDone;
    // Kept across the layers, so an arc found under two layer ids is also listed once.
    std::unordered_set<const TopoArc*> listed;
    for (int layerID : m_processLayerIDs) {
        if (!layersDone.insert(layerID).second)
            continue;
        TopoArcVector found;
        filter.searchTopoArcs(layerID, found);
        // An arc shared by two features of the layer is found twice.
        for (TopoArc* arc : found)
            if (arc != nullptr && listed.insert(arc).second)
                arcs.push_back(arc);
    }
    return arcs;
}

// The pair is length first, area second.
TopoArcClassify::Thresholds TopoArcClassify::getProcessEpsilon(ArcType type) const
{
    const auto found = m_processEpsilons.find(type);
    return found != m_processEpsilons.end() ? found->second : Thresholds(m_lengthEpsilon, m_areaEpsilon);
}

bool TopoArcClassify::filterArc(const TopoArc* arc, double chainLength, int selectMethod, bool isUnion,
                                const Thresholds& thresholds, bool isRingArea)
{
    // Without this an unknown method could still return true in the non-union branch when no
    // threshold is active.
    if (!isClassifySelect(selectMethod))
        return false;
    const bool lengthTest = thresholds.first > 0.0;
    const bool areaTest = thresholds.second > 0.0;
    const bool lengthPasses = lengthTest && compareClassifySelect(chainLength, thresholds.first, selectMethod);
    const double area = areaTest ? classifyArcArea(arc, isRingArea) : 0.0;
    // Take thresholds 10 and 50 with kSelectLess, a chain of 8 and an area of 60. The union
    // accepts it on length (8 < 10), the other branch refuses it on area. With area 0 the area
    // test is left out and length alone decides in both branches.
    if (isUnion) {
        if (lengthPasses)
            return true;
        return areaTest && area > 0.0 && compareClassifySelect(area, thresholds.second, selectMethod);
    }
    if (lengthTest && !lengthPasses)
        return false;
    // Also reached when neither threshold is positive: each arc of the type then passes here,
    // while under union none does.
    if (!areaTest || !(area > 0.0))
        return true;
    return compareClassifySelect(area, thresholds.second, selectMethod);
}

// Walks the chain anew on each call, so the table is the better choice for many arcs.
TopoArcClassify::ArcType TopoArcClassify::getTopoArcType(const TopoArc* arc)
{
    if (!ClassifyChainTable::isValid(arc))
        return ArcType_None;
    return classifyDegreeClassOf(walkClassifyChain(arc, kClassifyWalkBound, nullptr));
}

// Reads the side polygons as they stand and does not build them, so without polygons no arc is
// found to border one.
TopoArcClassify::ArcType TopoArcClassify::getTopoArcType2(const TopoArc* arc)
{
    if (!ClassifyChainTable::isValid(arc))
        return ArcType_None;
    const int base = classifyPolygonClassOf(walkClassifyChain(arc, kClassifyWalkBound, nullptr), arc);
    if (base != kClassifyBridgeCandidate)
        return static_cast<ArcType>(base);
    for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == arc || !ClassifyChainTable::isValid(spoke))
                continue;
            // The neighbour is judged by its own chain and sides, as in hasBoundaryNeighbour, so
            // both ways agree on what a bridge is.
            if (isClassifyBoundaryArc(walkClassifyChain(spoke, kClassifyWalkBound, nullptr), spoke))
                return Bridge;
        }
    }
    return ArcType_None;
}

} // namespace RefineKernel
} // namespace Vel
