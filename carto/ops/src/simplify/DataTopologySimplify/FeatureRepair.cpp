/*
 * Removes crossings among the new lines that belong to one feature. processSelfIntersect groups
 * the lines by feature through the topology's arcs and hands each group to processFeatureArcs,
 * which repeats processFeatureLineStrings until a pass repairs nothing or kRepairSteps is reached.
 * One pass takes on a single crossing pair, or the lines that cross themselves when no pair
 * crosses, and edits the LineString objects in place. The TopoSimplifyRepair functions do the
 * geometry; detection runs before repair because it supplies the vertex indices.
 */
#include <CartoOps/simplify/DataTopologySimplify.h>

#include "RepairLines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/LineString.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Lines meeting at a node touch there: their ends are pulled in by this
// share of the end segment before the crossing test.
const double kFeatureRepairShrinkRatio = 0.001;

// Two crossing lines, as indices into the line list of one pass. Each crossing is stored in both
// orders, so that sorting alone decides which line takes the first place.
struct FeatureRepairPair {
    std::size_t first;
    std::size_t second;
    double firstLength;
    double secondLength;
};

} // namespace

bool DataTopologySimplify::processSelfIntersect(const RepairSet& features, const NewLines& lines)
{
    Topology* topology = getTopology();
    if (topology == nullptr || features.empty())
        return false;
    std::unordered_map<const TopoArc*, LineString*> lineOf;
    for (const auto& entry : lines)
        lineOf.emplace(entry.second.first, entry.second.second);
    RefineKernel::TopologyArcFilter filter;
    filter.setIdentityWithNameID(false);
    filter.addTopoArc(topology->getTopoArcs());
    filter.buildEntityArcInfo();
    for (std::uint64_t position = 0; position < filter.getEntityCount(); ++position) {
        int id = 0;
        int layer = 0;
        RefineKernel::TopologyArcFilter::TopoArcVector arcs;
        filter.getEntityInfo(position, id, layer, arcs);
        if (features.count(std::make_pair(layer, id)) == 0)
            continue;
        // Several arcs can map to one line; listed twice, it would be tested against itself and
        // reported as a crossing.
        std::vector<LineString*> featureLines;
        for (TopoArc* arc : arcs) {
            const auto found = lineOf.find(arc);
            if (found != lineOf.end() && std::find(featureLines.begin(), featureLines.end(), found->second)
                                             == featureLines.end())
                featureLines.push_back(found->second);
        }
        processFeatureArcs(featureLines);
    }
    // True means that the features were gone through, not that a line changed.
    return true;
}

bool DataTopologySimplify::processFeatureArcs(const std::vector<LineString*>& lines)
{
    // A re-shaped line may run into another one, so the whole set is tested afresh after each
    // repair.
    for (int step = 0; step < kRepairSteps; ++step)
        if (!processFeatureLineStrings(lines))
            break;
    return true;
}

bool DataTopologySimplify::processFeatureLineStrings(const std::vector<LineString*>& lines)
{
    const Topology* topology = getTopology();
    TopoSimplifyRepair::RepairTolerances tolerances;
    if (topology != nullptr) {
        tolerances.fuzzy = topology->getFuzzyTolerance();
        tolerances.epsilon = topology->getIntersectionEpsilon();
    }
    tolerances.minOffset = m_minOffsetDis;

    std::vector<std::pair<Point, Point>> ends;
    for (LineString* line : lines) {
        // The ends are saved in the order of lines, because the shrinking moves them and the
        // restore below finds them by position.
        ends.emplace_back(line->getPoint(0), line->getPoint(line->getPointsCount() - 1));
        SkeletonLineRepairAngle::shrinkLineStringNode(line, SkeletonLineRepairAngle::kStart | SkeletonLineRepairAngle::kEnd,
                                                      kFeatureRepairShrinkRatio);
    }
    std::vector<FeatureRepairPair> pairs;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Prepared from the shrunk line, so this loop has to stand between the shrinking of the
        // whole set and the restore.
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(lines[i]);
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            if (prepared == nullptr || !GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, lines[j]))
                continue;
            const double li = TopoSimplifyRepair::lineLength(*lines[i]);
            const double lj = TopoSimplifyRepair::lineLength(*lines[j]);
            pairs.push_back({i, j, li, lj});
            pairs.push_back({j, i, lj, li});
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    // The saved points go back before any return, so lines that share a node still meet there
    // exactly and repeated passes add no drift.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Geometries::GeoVectorT<Point>& points = lines[i]->getPoints();
        points[0] = ends[i].first;
        points[points.size() - 1] = ends[i].second;
    }
    if (pairs.empty()) {
        // No two lines cross: each line that crosses itself gets one repair.
        bool repaired = false;
        for (LineString* line : lines)
            if (Algorithm::GeometryAlgorithm::isLineStringSelfIntersect(line, tolerances.fuzzy, tolerances.epsilon, 4,
                                                                        Algorithm::GeometryAlgorithm::GeoALG_ZERO)
                && processSelfIntersectPartInfo(*line))
                repaired = true;
        return repaired;
    }
    // The longest line involved is the reference; its longest partner is
    // re-shaped. Equal lengths keep the order of the lines.
    std::stable_sort(pairs.begin(), pairs.end(), [](const FeatureRepairPair& x, const FeatureRepairPair& y) {
        // With lengths 10, 7 and 4, where the third line crosses both others, the order begins
        // (10, 4), (7, 4): the line of 10 stays and the line of 4 is re-shaped.
        return x.firstLength != y.firstLength ? x.firstLength > y.firstLength : x.secondLength > y.secondLength;
    });
    LineString& b = *lines[pairs[0].first];
    LineString& a = *lines[pairs[0].second];
    std::uint64_t a1 = 0;
    std::uint64_t a2 = 0;
    std::uint64_t b1 = 0;
    std::uint64_t b2 = 0;
    unsigned char kind = 0;
    // The detection puts the crossings in as vertices; a step that repairs
    // nothing takes them out again.
    const Geometries::GeoVectorT<Point> oldA = a.getPoints();
    const Geometries::GeoVectorT<Point> oldB = b.getPoints();
    // Touches and overlaps are left alone here. The true argument drops the crossing vertices from
    // the re-shaped line, while the other line keeps those it was given.
    if (TopoSimplifyRepair::detectIntersectPart(a, a1, a2, b, b1, b2, kind, tolerances)
        && kind == TopoSimplifyRepair::kCrossing
        && TopoSimplifyRepair::repairIntersectPart(a, a1, a2, b, b1, b2, true, tolerances))
        return true;
    a.getPoints() = oldA;
    b.getPoints() = oldB;
    return false;
}

} // namespace CartoKernel
} // namespace Vel
