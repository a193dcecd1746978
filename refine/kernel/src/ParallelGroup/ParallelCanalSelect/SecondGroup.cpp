// The parallel canal selection's second group: the strokes across the
// dominant direction. Short isolated pieces go, long connected structures
// and the pieces of long named lines stay, structures close together are
// merged, and when what stays forms parallel lines itself it is selected
// again with the direction turned.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include <CartoKernel/arcedit/ConnectedGroups.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

typedef std::map<TopoArc*, ParallelArcSet, Algorithm::TopoSerialLess> SecondArcSets;

// A nearly straight chain: its end nodes lie more than this share of its
// length apart.
const double kSecondStraightChain = 0.85;
// The kept structures are selected again only when the direction groups
// share arcs: their ratio then exceeds 1.
const double kSecondSharedRatio = 1.0;

// The two end nodes of a chain (the nodes where exactly one arc end of the
// set lies, a closed arc ending twice at its node); false for anything
// else, found at the third end node.
bool secondChainEnds(const ParallelArcSet& arcs, const TopoNode*& a, const TopoNode*& b)
{
    std::map<const TopoNode*, int, Algorithm::TopoSerialLess> arriving;
    for (const TopoArc* arc : arcs)
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr)
                ++arriving[node];
    const TopoNode* ends[2] = {nullptr, nullptr};
    int count = 0;
    for (const auto& entry : arriving) {
        if (entry.second != 1)
            continue;
        if (count == 2)
            return false;
        ends[count++] = entry.first;
    }
    if (count != 2)
        return false;
    a = ends[0];
    b = ends[1];
    return true;
}

} // namespace

bool ParallelCanalSelect::dealSecondGroup()
{
    // 1. The arcs of the second group.
    ParallelArcSet second;
    for (std::uint64_t g : m_secondGroup)
        if (g < m_strokes.size())
            for (TopoArc* arc : m_strokes[g])
                if (arc != nullptr)
                    second.insert(arc);

    // 2. Long components: a nearly straight chain needs interValDis, any
    // other shape twice that.
    ArcList kept;
    ParallelArcSet keptSet;
    std::vector<ParallelArcSet> components;
    arcSetComponents(second, components);
    for (const ParallelArcSet& component : components) {
        const double length = cacArcsLength(component);
        const TopoNode* a = nullptr;
        const TopoNode* b = nullptr;
        const bool straightChain =
            secondChainEnds(component, a, b) &&
            Geometries::Point::Distance(a->getPoint(), b->getPoint(), true) > kSecondStraightChain * length;
        if (!(length >= (straightChain ? 1.0 : 2.0) * m_interValDis))
            continue;
        for (TopoArc* arc : component) {
            kept.push_back(arc);
            keptSet.insert(arc);
        }
    }

    // 3. The dropped pieces of long named lines that stay elsewhere.
    if (keptSet.size() < second.size()) {
        std::set<int> longNames;
        for (const TopoArc* arc : keptSet)
            longNames.insert(arc->getNameID());
        for (auto it = longNames.begin(); it != longNames.end();)
            it = cacNameIDLength(*it) > 2 * m_interValDis ? std::next(it) : longNames.erase(it);
        for (TopoArc* arc : second)
            if (keptSet.count(arc) == 0 && longNames.count(arc->getNameID()) != 0)
                kept.push_back(arc);
    }

    // 4. Arcs within stepBuffer + smallStep of each other merge; each
    // arc's neighbours come from an index of the kept arcs, which meets
    // the same arcs as testing every pair.
    const Algorithm::TopologyParameters defaults;
    const Algorithm::TopologyParameters& tolerances = m_topology != nullptr ? m_topology->getParameters() : defaults;
    CartoKernel::GeometryUtilBufferNormalize buffer;
    buffer.setFuzzyTolerance(tolerances.fuzzyTolerance);
    buffer.setIntersectionEpsilon(tolerances.intersectionEpsilon);
    buffer.setRedundancyVertexTolerance(tolerances.redundancyVertexTolerance);
    Algorithm::RTree<std::uint64_t> keptIndex;
    for (std::uint64_t i = 0; i < kept.size(); ++i) {
        const Geometries::Envelope e = kept[i]->getEnvelope();
        const double low[2] = {e.getMinX(), e.getMinY()};
        const double high[2] = {e.getMaxX(), e.getMaxY()};
        keptIndex.insertRect(low, high, i);
    }
    SecondArcSets near;
    std::vector<std::uint64_t> found;
    for (TopoArc* arc : kept) {
        ParallelArcSet& set = near[arc];
        set.insert(arc);
        Geometries::Geometry* zone = buffer.getBuffer(arc->getLineString(), m_stepBuffer + m_smallStep);
        if (zone == nullptr)
            continue;
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(zone);
        const Geometries::Envelope e = zone->getEnvelope();
        const double low[2] = {e.getMinX(), e.getMinY()};
        const double high[2] = {e.getMaxX(), e.getMaxY()};
        found.clear();
        keptIndex.searchRect(low, high, found);
        for (std::uint64_t i : found) {
            TopoArc* other = kept[i];
            if (other != arc && other->getLineString() != nullptr &&
                GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, other->getLineString()))
                set.insert(other);
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        Geometries::GeometryFactory::destoryGeometry(zone);
    }
    std::vector<ParallelArcSet> merged;
    CartoKernel::groupOverlappingSets(near, merged);

    // 5. Merged groups shorter than interValDis go.
    kept.clear();
    for (const ParallelArcSet& group : merged)
        if (cacArcsLength(group) >= m_interValDis)
            for (TopoArc* arc : group)
                kept.push_back(arc);

    // 6. Parallel lines among what stays: selected again, turned.
    if (cacParallelRatio(kept) > kSecondSharedRatio) {
        const ParallelArcSet stays(kept.begin(), kept.end());
        StrokeIndexList candidates;
        for (std::uint64_t g : m_secondGroup) {
            if (g >= m_strokes.size())
                continue;
            ParallelArcSet own;
            for (TopoArc* arc : m_strokes[g])
                if (arc != nullptr && stays.count(arc) != 0)
                    own.insert(arc);
            if (own.empty())
                continue;
            m_strokes[g] = ArcList();
            for (TopoArc* arc : own)
                m_strokes[g].push_back(arc);
            candidates.push_back(g);
        }
        StrokeIndexList longest;
        getMaxLenStrokes(candidates, longest, 10);
        if (!longest.empty()) {
            std::vector<double> angles;
            for (std::uint64_t index : longest) {
                double angle = 0.0;
                calcOriAngle(index, angle);
                angles.push_back(angle);
            }
            alignAngles(angles, angles.front());
            double mean = std::numeric_limits<double>::quiet_NaN();
            robustMeanAngle(angles, m_angleDiffEpsilon, false, mean);
            if (!std::isnan(mean))
                m_averageOriAngle = wrapLineAngle(mean);
        }
        m_mainDirVertical = !m_mainDirVertical;
        if (!longest.empty())
            return selectStroke(candidates);
    }
    m_resultTopoArcs.insert(m_resultTopoArcs.end(), kept.begin(), kept.end());
    return true;
}

} // namespace RefineKernel
} // namespace Vel
