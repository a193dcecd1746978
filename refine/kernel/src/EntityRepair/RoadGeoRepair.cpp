/*
 * Cuts short hooks off the dangling ends of road lines in a topology and then runs the step for
 * double lines. For each arc, trimLineEnds has checkEndHook look for a hook and weigh its length,
 * hookBendReached confirm the bend and trimOneSideLineString build the shortened line. These
 * checks look at the start of a line only, so the far end is handled on a reversed copy. Source
 * lines are not altered: results are new lines, and null from trimLineEnds means that there is
 * nothing to replace.
 */
#include <RefineKernel/EntityRepair/RoadGeoRepair.h>

#include <RefineKernel/TopologyEdit/TopologyEdit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Geometries::GeometryFactory;
using Geometries::LineString;

namespace {

// A hook reaches no further than this share of the line.
const double kHookShareOfLine = 0.333333334;

void destroyRoadLine(LineString*& line)
{
    GeometryFactory::destoryGeometry(line);
    line = nullptr;
}

// Exactly one arc at the node means the road stops there. Ends shared with other arcs are not
// trimmed, as cutting them would pull the arc away from its neighbours.
bool isRoadDangle(const Algorithm::TopoNode* node)
{
    return node != nullptr && node->getArcSpokeSize() == 1;
}

} // namespace

RoadGeoRepair* RoadGeoRepair::create()
{
    return new RoadGeoRepair();
}

void RoadGeoRepair::destroy(RoadGeoRepair*& repair)
{
    delete repair;
    repair = nullptr;
}

// The default turn limit is 90 degrees times 0.667, about 60 degrees.
RoadGeoRepair::RoadGeoRepair() : m_turnAngleEpsilon(M_PI / 2 * 0.667) {}

RoadGeoRepair::RoadGeoRepair(const RoadGeoRepair& other) = default;

RoadGeoRepair& RoadGeoRepair::operator=(const RoadGeoRepair& other)
{
    if (this != &other) {
        CanalGeoRepair::operator=(other);
        m_turnAngleEpsilon = other.m_turnAngleEpsilon;
        m_turnLengthEpsilon = other.m_turnLengthEpsilon;
        m_turnLengthRatioEpsilon = other.m_turnLengthRatioEpsilon;
    }
    return *this;
}

RoadGeoRepair::~RoadGeoRepair() = default;

void RoadGeoRepair::reset() {}

void RoadGeoRepair::process()
{
    processRoad();
}

// Trimming comes first, so the double-line step meets the topology with the hooks gone.
void RoadGeoRepair::processRoad()
{
    trimRoad();
    processDoubleLineConnnect();
}

void RoadGeoRepair::trimRoad()
{
    if (m_topology == nullptr)
        return;
    // Arcs without a line are gathered first and removed after the loop, because removal changes
    // the arcs being walked.
    TopoArcVector lineless;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc->getLineString() == nullptr)
            lineless.push_back(arc);
    if (!lineless.empty()) {
        Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(lineless, true);
        m_topology->updateArcPostProcess(info);
    }
    // Only arcs that lose a hook are rebuilt: the others keep their lines.
    TopoArcVector trimmedArcs;
    Geometries::GeoVectorT<LineString*> trimmedLines;
    // The two lists run in parallel: the line at position i replaces that of the arc at position
    // i, so both must be appended to together.
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        LineString* trimmed =
            trimLineEnds(arc->getLineString(), isRoadDangle(arc->getStartNode()), isRoadDangle(arc->getEndNode()));
        if (trimmed != nullptr) {
            trimmedArcs.push_back(arc);
            trimmedLines.push_back(trimmed);
        }
    }
    if (trimmedArcs.empty())
        return;
    Algorithm::TopoUpdateInfo info =
        m_topology->updateModifyArc(trimmedArcs, trimmedLines, true, true, TopologyEdit::kRebuildRatio);
    m_topology->updateArcPostProcess(info);
}

// Treats both ends as dangling. A line without hooks comes back as a clone, so any result other
// than null is a new object that the caller has to destroy.
LineString* RoadGeoRepair::trimLineString(const LineString* line) const
{
    if (line == nullptr)
        return nullptr;
    LineString* trimmed = trimLineEnds(line, true, true);
    return trimmed != nullptr ? trimmed : line->clone();
}

// Drops the points before start: with start 2, a line of six points keeps points 2 to 5. On false,
// out is left untouched.
bool RoadGeoRepair::trimOneSideLineString(const LineString* line, std::size_t start, LineString*& out) const
{
    if (line == nullptr || line->getPointsCount() < 3)
        return false;
    Geometries::GeoVectorT<Geometries::Point> points;
    for (std::size_t i = start; i < line->getPointsCount(); ++i)
        points.push_back(line->getPoint(i));
    out = GeometryFactory::createLineString(points);
    return true;
}

// Measures the angle between the first segment and the one leaving vertex k. The range check also
// guarantees that a cut at k leaves at least two points.
bool RoadGeoRepair::hookBendReached(const LineString* line, std::size_t k) const
{
    if (k + 1 >= line->getPointsCount())
        return false;
    const double bend = GeometryAlgorithm::cacAngle(line->getPoint(0), line->getPoint(1), line->getPoint(k),
                                                    line->getPoint(k + 1), GeometryAlgorithm::GeoALG_ZERO);
    return bend >= m_turnAngleEpsilon;
}

// Returns a new line owned by the caller, or null when neither end was cut.
LineString* RoadGeoRepair::trimLineEnds(const LineString* line, bool start, bool end) const
{
    if (line == nullptr || line->getPointsCount() < 3)
        return nullptr;
    // Both limits measure against the untrimmed line.
    const double length = GeometryAlgorithm::cacGeometryLength(line);
    LineString* trimmed = nullptr;
    if (start) {
        int d = -1;
        const char r = checkEndHook(line, length, d, m_turnLengthEpsilon, m_turnLengthRatioEpsilon);
        // No hook at the start: the far end is not examined either.
        if (r == 1)
            return nullptr;
        // Code 2, a hook over the limits, leaves the start as it is but still lets the far end be
        // examined. The vertex d is set for code 3 alone.
        if (r == 3 && hookBendReached(line, static_cast<std::size_t>(d)))
            trimOneSideLineString(line, static_cast<std::size_t>(d), trimmed);
    }
    if (end) {
        // The far end is examined from its own side and turned back.
        LineString* reversed = (trimmed != nullptr ? trimmed : line)->clone();
        reversed->reverse();
        int d = -1;
        LineString* cut = nullptr;
        if (checkEndHook(reversed, length, d, m_turnLengthEpsilon, m_turnLengthRatioEpsilon) == 3 &&
            hookBendReached(reversed, static_cast<std::size_t>(d)) &&
            trimOneSideLineString(reversed, static_cast<std::size_t>(d), cut)) {
            cut->reverse();
            // The reversed copy was made from the line already cut at the start, so the new cut
            // contains both trims and the earlier one can go.
            destroyRoadLine(trimmed);
            trimmed = cut;
        }
        destroyRoadLine(reversed);
    }
    return trimmed;
}

// Returns 1 for no hook, 2 for a hook over a limit and 3 for one that may be cut, with its vertex
// in out. A hook of 4 on a line of 100 has the ratio 0.04, so limits of 5 and 0.1 give 3.
char checkEndHook(const LineString* line, double lineLength, int& out, double lengthLimit, double ratioLimit)
{
    if (line == nullptr || line->getPointsCount() <= 2)
        return 1;
    const std::size_t count = line->getPointsCount();
    std::vector<double> angles;
    // The entry at index i is the angle between the first segment and segment i + 1, so four
    // points give two angles.
    for (std::size_t e = 1; e + 1 < count; ++e)
        angles.push_back(GeometryAlgorithm::cacAngle(line->getPoint(0), line->getPoint(1), line->getPoint(e),
                                                     line->getPoint(e + 1), GeometryAlgorithm::GeoALG_ZERO));
    const int d = findEndHookVertex(line, angles);
    if (d == -1)
        return 1;
    const double hook = leadingLength(line, d);
    // A line length of zero skips the ratio test, which would divide by it.
    if (hook > lengthLimit || (lineLength > 0 && hook / lineLength > ratioLimit))
        return 2;
    out = d;
    return 3;
}

// Follows the bend while the angles grow and stay below 90 degrees. Angles 0.3, 0.7, 0.5, 0.2 move
// k from 1 to 2, where 0.5 is no longer larger.
int findEndHookVertex(const LineString* line, const std::vector<double>& angles)
{
    if (line == nullptr || angles.empty())
        return -1;
    const int m = static_cast<int>(angles.size()) - 1;
    int k = 1;
    while (k < m && angles[k] > angles[k - 1] && angles[k] < M_PI / 2)
        ++k;
    // If the part before vertex k exceeds a third of the line, k steps back once. From 1 this
    // leads to 0, reported as -1 for no hook.
    const double share = leadingLength(line, k);
    if (share > kHookShareOfLine * line->getLength())
        --k;
    return k < 1 ? -1 : k;
}

// Sums the first count segments. A count of -1, or one past the end, means the whole line, so that
// test has to come before the one that returns 0 for other counts below one.
double leadingLength(const LineString* line, int count)
{
    if (line == nullptr)
        return 0;
    const int segments = static_cast<int>(line->getPointsCount()) - 1;
    if (count == -1 || count >= segments)
        return GeometryAlgorithm::cacGeometryLength(line);
    if (count <= 0)
        return 0;
    double length = 0;
    for (int i = 0; i < count; ++i)
        length += GeometryAlgorithm::cacPtDist(line->getPoint(i), line->getPoint(i + 1), true);
    return length;
}

} // namespace RefineKernel
} // namespace Vel
