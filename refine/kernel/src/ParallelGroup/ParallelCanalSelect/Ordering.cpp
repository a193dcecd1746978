// The parallel canal selection's first group before the sweep: its strokes
// indexed by extent, ordered across the dominant direction about the main
// stroke, and weighted by length and by the long strokes that end on them.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include <CartoKernel/network/CriticMethodWeight.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Envelope.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// Both criteria of the importance.
const unsigned char kOrderBothCriteria = 3;

} // namespace

// ---- Rotation ----------------------------------------------------------------------

double ParallelCanalSelect::rotationAngle() const
{
    const double pi = Mathematics::MathT<double>::PI;
    // The turn from the direction onto its axis (pi/2 upright, pi flat),
    // taken modulo pi into [-pi/2, pi/2): an angle and that angle plus pi
    // are one line. For a flat direction near pi, pi - angle would double
    // its tilt instead (a field at 10 degrees would end at 20); and a
    // direction beyond pi (an upright one aligned to a stroke near 5 pi/4)
    // would turn by more than a quarter, and the sweep would step against
    // its own axis.
    const double turn = m_averageOriAngle - (m_mainDirVertical ? pi / 2 : pi);
    return turn - pi * std::floor((turn + pi / 2) / pi);
}

Point ParallelCanalSelect::rotatePoint(const Point& p) const
{
    double x = 0.0;
    double y = 0.0;
    Algorithm::GeometryAlgorithm::transformGeometry(p.getX(), p.getY(), m_rotateCenter.getX(), m_rotateCenter.getY(),
                                                    -rotationAngle(), 1.0, 1.0, x, y);
    return Point(x, y);
}

// ---- The group's index -------------------------------------------------------------------

void ParallelCanalSelect::buildFirstGroupRTree(const StrokeIndexList& group)
{
    // The strokes are indexed by their boxes in a frame turned by the
    // dominant direction: the sweep's bands are long strips along it, whose
    // boxes in the map's frame cover much of a tilted block, and in the
    // turned frame only what lies across the strip. A box in any frame
    // holds every stroke that meets the band, so the exact test afterwards
    // finds the same strokes.
    m_firstGroupRTree.removeAll();
    m_firstGroupFrame = m_averageOriAngle;
    for (std::uint64_t index : group) {
        if (index >= m_strokes.size())
            continue;
        double low[2] = {0.0, 0.0};
        double high[2] = {0.0, 0.0};
        bool any = false;
        for (const TopoArc* arc : m_strokes[index]) {
            if (arc == nullptr)
                continue;
            for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
                widenFrameBox(arc->getPoint(i), low, high, any);
        }
        if (any)
            m_firstGroupRTree.insertRect(low, high, index);
    }
}

void ParallelCanalSelect::widenFrameBox(const Point& p, double low[2], double high[2], bool& any) const
{
    double x = 0.0;
    double y = 0.0;
    Algorithm::GeometryAlgorithm::transformGeometry(p.getX(), p.getY(), 0.0, 0.0, -m_firstGroupFrame, 1.0, 1.0, x,
                                                    y);
    if (!any) {
        low[0] = high[0] = x;
        low[1] = high[1] = y;
        any = true;
        return;
    }
    low[0] = std::min(low[0], x);
    low[1] = std::min(low[1], y);
    high[0] = std::max(high[0], x);
    high[1] = std::max(high[1], y);
}

// ---- Ordering across the direction ---------------------------------------------------------

void ParallelCanalSelect::sortFirstGroup(StrokeIndexList& group)
{
    if (group.empty())
        return;
    std::vector<std::pair<std::uint64_t, double> > straight;
    for (std::uint64_t index : group)
        if (strokeStraightness(index) > m_bendRatio)
            straight.emplace_back(index, strokeLength(index));
    if (straight.empty())
        for (std::uint64_t index : group)
            straight.emplace_back(index, strokeLength(index));
    std::sort(straight.begin(), straight.end(),
              [](const std::pair<std::uint64_t, double>& a, const std::pair<std::uint64_t, double>& b) {
                  return a.second != b.second ? a.second > b.second : a.first < b.first;
              });
    m_medianStrokeLength = straight[straight.size() / 2].second;

    const bool vertical = m_mainDirVertical;
    const std::uint64_t main = cacMaxStroke(group, true, true);
    if (const Geometries::LineSegment* segment = strokeSegment(main)) {
        const Point& a = segment->getStart();
        const Point& b = segment->getEnd();
        m_rotateCenter = Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
    }

    struct Keyed {
        double along;
        double across;
        std::uint64_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(group.size());
    for (std::uint64_t index : group) {
        const Point agent = index < m_strokeAgentPoints.size() ? rotatePoint(m_strokeAgentPoints[index]) : Point();
        keyed.push_back(vertical ? Keyed{agent.getX(), agent.getY(), index} : Keyed{agent.getY(), agent.getX(), index});
    }
    // Equal rotated points end on the stroke index.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.along != b.along)
            return a.along < b.along;
        if (a.across != b.across)
            return a.across < b.across;
        return a.index < b.index;
    });
    for (std::size_t k = 0; k < keyed.size(); ++k)
        group[k] = keyed[k].index;
}

// ---- Importance ------------------------------------------------------------------------------

void ParallelCanalSelect::cacStrokeImportance(const StrokeIndexList& group)
{
    m_strokeImportance.clear();
    std::unordered_map<const TopoArc*, std::uint64_t> strokeOf;
    for (std::uint64_t i = 0; i < m_strokes.size(); ++i)
        for (const TopoArc* arc : m_strokes[i])
            if (arc != nullptr)
                strokeOf.emplace(arc, i);
    if (strokeOf.empty())
        return;

    const std::unordered_set<std::uint64_t> listed(group.begin(), group.end());
    CartoKernel::CriticMethodWeight::Scores lengths;
    CartoKernel::CriticMethodWeight::Scores neighbourLengths;
    for (std::uint64_t s : group) {
        lengths.push_back(strokeLength(s));
        double neighbourLength = 0.0;
        if (s < m_strokes.size()) {
            const std::unordered_set<const TopoArc*> own(m_strokes[s].begin(), m_strokes[s].end());
            // A stroke met at several T junctions counts once.
            std::unordered_set<std::uint64_t> met;
            for (const TopoArc* arc : m_strokes[s]) {
                if (arc == nullptr)
                    continue;
                for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
                    if (node == nullptr || node->getArcSpokes().size() != 3)
                        continue;
                    const TopoArc* outside = nullptr;
                    std::size_t outsideCount = 0;
                    for (const TopoArc* spoke : node->getArcSpokes())
                        if (own.count(spoke) == 0) {
                            outside = spoke;
                            ++outsideCount;
                        }
                    if (outsideCount != 1)
                        continue;
                    const auto found = strokeOf.find(outside);
                    if (found != strokeOf.end() && listed.count(found->second) == 0 &&
                        met.insert(found->second).second && strokeLength(found->second) >= 2 * m_interValDis)
                        neighbourLength += strokeLength(found->second);
                }
            }
        }
        neighbourLengths.push_back(neighbourLength);
    }

    CartoKernel::CriticMethodWeight& weight = *m_criticWeight;
    weight.reset();
    weight.addSourceScores(lengths, true);
    weight.addSourceScores(neighbourLengths, true);
    weight.process();
    for (std::size_t j = 0; j < group.size(); ++j)
        m_strokeImportance[group[j]] = weight.cacImportance(j, kOrderBothCriteria);
}

} // namespace RefineKernel
} // namespace Vel
