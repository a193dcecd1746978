/*
 * Lets arc lines be edited in one of two modes. With m_workingCopies set, the first write to an
 * arc clones its line into m_copies, and later reads and edits of that arc use the clone, leaving
 * the arc and its nodes untouched. Otherwise edits land on the arc's own line, and moving an end
 * moves its node too. The clones belong to this object until takeWorkingLines hands them over or
 * clear destroys them.
 */
#include <RefineKernel/ArcSnap/ArcLines.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {
namespace ArcSnap {

using Algorithm::TopoArc;
using Geometries::LineString;
using Geometries::Point;

ArcLines::~ArcLines()
{
    clear();
}

const LineString* ArcLines::read(const TopoArc* arc) const
{
    // Reading makes no clone: an arc that was not written yet still shows its own line.
    if (!m_copies.empty()) {
        const auto found = m_copies.find(arc);
        if (found != m_copies.end())
            return found->second;
    }
    return arc->getLineString();
}

LineString* ArcLines::write(TopoArc* arc)
{
    if (!m_workingCopies)
        return arc->getLineString();
    const auto found = m_copies.find(arc);
    if (found != m_copies.end())
        return found->second;
    const LineString* own = arc->getLineString();
    if (own == nullptr)
        return nullptr;
    LineString* copy = own->clone();
    m_copies.emplace(arc, copy);
    return copy;
}

std::size_t ArcLines::pointCount(const TopoArc* arc) const
{
    const LineString* line = read(arc);
    return line != nullptr ? static_cast<std::size_t>(line->getPointsCount()) : 0;
}

// Nothing is checked here: the arc needs a line, and index must be below pointCount(arc).
const Point& ArcLines::point(const TopoArc* arc, std::uint64_t index) const
{
    return read(arc)->getPoint(index);
}

void ArcLines::setPoint(TopoArc* arc, std::uint64_t index, const Point& target)
{
    LineString* line = write(arc);
    if (line != nullptr && index < line->getPointsCount())
        line->getPoint(index) = target;
}

void ArcLines::insertPoint(TopoArc* arc, std::uint64_t index, const Point& target)
{
    LineString* line = write(arc);
    // An index equal to the point count is accepted and appends; setPoint and erasePoint stop one
    // short of it.
    if (line != nullptr && index <= line->getPointsCount())
        line->insert(index, target);
}

void ArcLines::erasePoint(TopoArc* arc, std::uint64_t index)
{
    LineString* line = write(arc);
    if (line != nullptr && index < line->getPointsCount())
        line->erase(line->getPoints().begin() + static_cast<std::ptrdiff_t>(index));
}

bool ArcLines::closed(const TopoArc* arc) const
{
    // Nodes do not follow the working copies, so closure is judged there by equal end coordinates
    // instead of a shared node.
    if (m_workingCopies) {
        const LineString* line = read(arc);
        return line != nullptr && line->getPointsCount() > 1 && line->getStart() == line->getEnd();
    }
    return arc->getStartNode() != nullptr && arc->getStartNode() == arc->getEndNode();
}

void ArcLines::moveArcEnd(TopoArc* arc, std::uint64_t index, const Point& target)
{
    LineString* line = write(arc);
    if (line == nullptr || line->getPointsCount() == 0)
        return;
    const std::uint64_t last = line->getPointsCount() - 1;
    if (index > last)
        return;
    const bool end = index == 0 || index == last;
    // Both ends of a closed line are one place, so both are written or the ring would open: with 5
    // points, index 0 or 4 sets vertices 0 and 4.
    if (end && closed(arc)) {
        if (!m_workingCopies && arc->getStartNode() != nullptr)
            arc->getStartNode()->setPoint(target);
        line->getPoint(0) = target;
        line->getPoint(last) = target;
        return;
    }
    if (!m_workingCopies) {
        // On a one-point line index 0 is also the last; the end node then moves only if there is
        // no start node.
        if (index == 0 && arc->getStartNode() != nullptr)
            arc->getStartNode()->setPoint(target);
        else if (index == last && arc->getEndNode() != nullptr)
            arc->getEndNode()->setPoint(target);
    }
    line->getPoint(index) = target;
}

void ArcLines::moveNodeArcs(TopoArc* arc, std::uint64_t index, const Point& target)
{
    // Any index other than 0 selects the end node.
    Algorithm::TopoNode* at = index != 0 ? arc->getEndNode() : arc->getStartNode();
    if (at == nullptr) {
        moveArcEnd(arc, index, target);
        return;
    }
    // A copy: the spokes are read while their ends move.
    const Algorithm::AlgorithmVectorT<TopoArc*> spokes(at->getArcSpokes());
    for (TopoArc* spoke : spokes) {
        if (spoke == nullptr)
            continue;
        const std::size_t count = pointCount(spoke);
        // A spoke that starts and ends at this node is passed as index 0; moveArcEnd moves its
        // other end too when closed holds for it.
        if (count != 0)
            moveArcEnd(spoke, at == spoke->getStartNode() ? 0 : count - 1, target);
    }
}

void ArcLines::moveEndsAt(TopoArc* arc, const Point& at, const Point& target)
{
    LineString* line = write(arc);
    if (line == nullptr || line->getPointsCount() == 0)
        return;
    if (line->getStart() == at) {
        if (!m_workingCopies && arc->getStartNode() != nullptr)
            arc->getStartNode()->setPoint(target);
        line->getStart() = target;
    }
    // Tested apart from the start, so a line with both ends at this place has both moved. The
    // parameter at is read again here, after the start was written, so it must not refer to the
    // line's own first point.
    if (line->getEnd() == at) {
        if (!m_workingCopies && arc->getEndNode() != nullptr)
            arc->getEndNode()->setPoint(target);
        line->getEnd() = target;
    }
}

std::vector<std::pair<TopoArc*, LineString*> > ArcLines::takeWorkingLines()
{
    std::vector<std::pair<TopoArc*, LineString*> > out;
    out.reserve(m_copies.size());
    for (const auto& entry : m_copies)
        out.emplace_back(const_cast<TopoArc*>(entry.first), entry.second);
    // The map is keyed by arc pointers, whose order can differ between runs; sorting by serial
    // makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const std::pair<TopoArc*, LineString*>& a,
                                         const std::pair<TopoArc*, LineString*>& b) {
        return a.first->getSerial() < b.first->getSerial();
    });
    // Only the entries go, not the lines: the caller now owns them, and a later clear will not
    // destroy them.
    m_copies.clear();
    return out;
}

void ArcLines::clear()
{
    for (auto& entry : m_copies)
        Geometries::GeometryFactory::destoryGeometry(entry.second);
    m_copies.clear();
}

} // namespace ArcSnap
} // namespace RefineKernel
} // namespace Vel
