#include <RefineKernel/ArcRepair/TopoArcVerticalResive.h>
#include <RefineKernel/RoadNetwork/RoadLinkRoutines.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// One branch to straighten, at the node where it leaves the through line.
struct ResiveBranchRecord {
    TopoArc* branch;
    const TopoArc* through[2];
    TopoNode* node;
};

bool isResiveClosedArc(const TopoArc* arc) { return arc->getStartNode() == arc->getEndNode(); }

double resiveSegmentLength(const Point& a, const Point& b) { return std::hypot(b.getX() - a.getX(), b.getY() - a.getY()); }

// Moves the end vertex at the node of every spoke but the skipped arc to
// the node's point, so that the arcs still meet the node once it moved.
void carryResiveSpokeEnds(TopoNode* node, const TopoArc* skip)
{
    const Point& p = node->getPoint();
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke == skip || spoke->getPointsCount() == 0)
            continue;
        if (spoke->getStartNode() == node)
            spoke->setStartPoint(p);
        if (spoke->getEndNode() == node)
            spoke->setEndPoint(p);
    }
}

// Straightens the branch's first stretch of path length d along the
// bisector line of the two through arcs at the node. A branch that would
// keep two vertices moves its far node; when an earlier revision already
// placed that node (moved it, or straightened a branch from it), moving it
// again would undo that revision, and the branch is left as it is.
void reviseResiveBranch(const ResiveBranchRecord& record, double d, std::unordered_set<const TopoNode*>& placed)
{
    const Point p = record.node->getPoint();
    const double a1 = GeometryAlgorithm::cacOrientationAngle(p, vertexNextToNode(record.through[0], record.node),
                                                             GeometryAlgorithm::GeoALG_ZERO);
    const double a2 = GeometryAlgorithm::cacOrientationAngle(p, vertexNextToNode(record.through[1], record.node),
                                                             GeometryAlgorithm::GeoALG_ZERO);
    const double mean = (a1 + a2) * 0.5;
    const Point q(p.getX() + 10.0 * d * std::cos(mean), p.getY() + 10.0 * d * std::sin(mean));

    // The branch is walked from the node's end; reversing the point list
    // there keeps one walk for both ends.
    TopoArc* branch = record.branch;
    Geometries::LineString* line = branch->getLineString();
    Geometries::GeoVectorT<Point>& points = line->getPoints();
    const bool fromEnd = branch->getEndNode() == record.node;
    std::vector<Point> walk(points.begin(), points.end());
    if (fromEnd)
        walk.assign(points.rbegin(), points.rend());

    double sum = 0.0;
    std::size_t k = walk.size();
    for (std::size_t i = 0; i + 1 < walk.size(); ++i) {
        const double length = resiveSegmentLength(walk[i], walk[i + 1]);
        if (sum + length > d) {
            k = i;
            break;
        }
        sum += length;
    }
    std::vector<Point> revised;
    revised.reserve(walk.size() + 1);
    revised.push_back(walk.front());
    if (k < walk.size()) {
        const double length = resiveSegmentLength(walk[k], walk[k + 1]);
        Point x;
        GeometryAlgorithm::cacPointOnLine(walk[k], walk[k + 1], x, (d - sum) / length, true, 0.0);
        revised.push_back(x);
        revised.insert(revised.end(), walk.begin() + static_cast<std::ptrdiff_t>(k + 1), walk.end());
    } else {
        revised.push_back(walk.back());
    }
    TopoNode* far = fromEnd ? branch->getStartNode() : branch->getEndNode();
    if (revised.size() == 2 && placed.count(far) != 0)
        return;
    placed.insert(record.node);
    Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(p, q, revised[1], foot, 0.0);
    revised[1] = foot;

    points.clear();
    if (fromEnd)
        for (auto it = revised.rbegin(); it != revised.rend(); ++it)
            points.push_back(*it);
    else
        for (const Point& vertex : revised)
            points.push_back(vertex);

    if (revised.size() == 2 && far != nullptr) {
        far->setPoint(foot);
        carryResiveSpokeEnds(far, branch);
        placed.insert(far);
    }
}

} // namespace

TopoArcVerticalResive* TopoArcVerticalResive::create()
{
    return new TopoArcVerticalResive();
}

void TopoArcVerticalResive::destroy(TopoArcVerticalResive*& object)
{
    delete object;
    object = nullptr;
}

void TopoArcVerticalResive::setResLayerID(const Algorithm::AlgorithmVectorT<int>& layerIDs)
{
    m_resLayerIDs.insert(layerIDs.begin(), layerIDs.end());
}

bool TopoArcVerticalResive::process()
{
    if (m_topology == nullptr || m_resLayerIDs.empty() || !(m_distanceEpsilon > 0.0))
        return false;

    std::vector<ResiveBranchRecord> records;
    std::unordered_set<const TopoArc*> collected;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (node == nullptr)
            continue;
        const std::size_t spokes = node->getArcSpokeSize();
        if (spokes < 3 || spokes > 5)
            continue;
        std::vector<const TopoArc*> through;
        std::vector<TopoArc*> others;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr)
                continue;
            if (m_resLayerIDs.count(spoke->getLayerID()) != 0)
                through.push_back(spoke);
            else
                others.push_back(spoke);
        }
        if (through.size() != 2 || through[0]->getPointsCount() < 2 || through[1]->getPointsCount() < 2)
            continue;
        for (TopoArc* branch : others) {
            if (branch->getPointsCount() < 2 || isResiveClosedArc(branch) || !collected.insert(branch).second)
                continue;
            records.push_back(ResiveBranchRecord{branch, {through[0], through[1]}, node});
        }
    }
    if (records.empty())
        return false;
    std::unordered_set<const TopoNode*> placed;
    for (const ResiveBranchRecord& record : records)
        reviseResiveBranch(record, m_distanceEpsilon, placed);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
