#pragma once

// The working line of the four-unit step pass over a long ring or open
// line: its vertices in slots that keep their place while others are
// removed, linked in line order, with a count tree that turns a position
// into a slot and back, so an edit costs what it touches and not the length
// of the line.
// Read through a LineView, forward or turned, the line answers every
// question of the rule book as the contiguous points would.

#include "LineRoutines.h"

#include <CartoOps/building/RectPolygonSimplify.h>

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

namespace Vel {
namespace CartoKernel {
namespace RectLine {

class StepLine {
public:
    // The line's points (a ring's closing point included); the squared
    // distance within which a vertex is close to the one before it (below
    // 0: none is).
    StepLine(const Points& line, bool closed, double closeLimit);

    bool closed() const { return m_closed; }
    // Points of the line as contiguous points would hold them: the
    // vertices and a ring's closing point.
    int count() const { return m_closed ? m_alive + 1 : m_alive; }
    // Whether an open line's ends have come to coincide: it is then closed.
    bool endsMeet() const;
    const Geometries::Point& point(int slot) const { return m_points[static_cast<std::size_t>(slot)]; }
    int start() const { return m_start; }
    int next(int slot) const { return m_next[static_cast<std::size_t>(slot)]; }
    int prev(int slot) const { return m_prev[static_cast<std::size_t>(slot)]; }
    bool alive(int slot) const { return m_live[static_cast<std::size_t>(slot)] != 0; }
    int slots() const { return static_cast<int>(m_points.size()); }
    // The slot at a position of the line (a ring's closing position is the
    // first vertex again) and the position of a live slot; an open line's
    // ends have no slot beyond them (-1).
    int slotAt(int position) const;
    int positionOf(int slot) const;
    // The position seen from the turned ring.
    int turnedPosition(int position) const
    {
        if (!m_closed)
            return count() - 1 - position;
        return position == 0 || position == count() - 1 ? 0 : count() - 1 - position;
    }

    // Whether the ring runs counter-clockwise, forward or turned, as the
    // ring test of a contiguous ring answers.
    bool counterclockwise(bool turned) const;

    // The ring as contiguous points, its closing point included.
    void take(Points& out) const;

    // The close-vertex clean-up of the whole ring: every vertex within the
    // squared limit of the vertex before it goes (a ring's first vertex
    // stays; the closing pair takes the vertex before it), all at once.
    void removeCloseVertices();
    // The near-collinear clean-up, asked of the touched vertices and their
    // neighbours only (an open line's ends stay); false when a ring fell
    // below four points.
    bool removeSameLinePoints(double tolerance, bool everyVertex);

    // The one edit of a record, its indices counted on the ring forward or
    // turned: false when the record is not of the form a long ring's edit
    // takes (the caller then edits the contiguous ring).
    bool applyEdit(const RectPolygonSimplify::SimplifyPointInfo& info);

    // The live slots touched since the last call: changed, or beside a
    // removed vertex.
    std::vector<int> takeTouched();
    // The slots removed since the last call.
    std::vector<int> takeRemoved();

    // The vertices the close-vertex clean-up would remove at most.
    int closeCount() const { return static_cast<int>(m_close.size()); }

private:
    void fenwickAdd(int slot, int delta);
    int prefix(int slot) const;
    int kth(int k) const;
    void setPoint(int slot, const Geometries::Point& p);
    void touch(int slot);
    void unlink(int slot);
    void commitRemoved(const std::vector<int>& removed, bool backward);
    void noteClose(int slot);

    std::vector<Geometries::Point> m_points;
    std::vector<int> m_next, m_prev, m_tree;
    std::vector<char> m_live;
    int m_alive = 0, m_start = 0, m_log = 1;
    bool m_closed = true;
    double m_closeLimit = -1.0;
    std::set<int> m_close;
    std::set<std::tuple<double, double, int>> m_byHeight;
    std::vector<int> m_touched, m_removed;
};

// The points of a line by position, contiguous or a StepLine forward or
// turned: what the rule book and the edit-angle test read.
class LineView {
public:
    LineView(const Points& points, bool closed) : m_points(&points), m_closed(closed) {}
    LineView(const StepLine& line, bool turned) : m_step(&line), m_closed(line.closed()), m_turned(turned) {}

    int count() const
    {
        return m_step != nullptr ? m_step->count() : static_cast<int>(m_points->size());
    }
    bool closed() const { return m_closed; }
    // A StepLine is read from the slot last read when the position lies
    // near it: the units read runs of neighbouring vertices. The StepLine
    // must not change while the view is read.
    const Geometries::Point& at(int i) const
    {
        if (m_step == nullptr)
            return (*m_points)[static_cast<std::size_t>(i)];
        int position = m_turned ? m_step->turnedPosition(i) : i;
        if (m_closed && position == m_step->count() - 1)
            position = 0;
        const int d = position - m_lastPosition;
        if (m_lastSlot >= 0 && d >= -kWalk && d <= kWalk) {
            for (int k = 0; k < d; ++k)
                m_lastSlot = m_step->next(m_lastSlot);
            for (int k = 0; k > d; --k)
                m_lastSlot = m_step->prev(m_lastSlot);
        } else {
            m_lastSlot = m_step->slotAt(position);
        }
        m_lastPosition = position;
        return m_step->point(m_lastSlot);
    }
    bool counterclockwise() const;

private:
    static constexpr int kWalk = 8;
    const Points* m_points = nullptr;
    const StepLine* m_step = nullptr;
    bool m_closed = false, m_turned = false;
    mutable int m_lastPosition = 0, m_lastSlot = -1;
};

// The rule book of the step pass over any view (see processFourUnit).
bool fourUnitRules(const RectSimplifySettings& s, const LineView& line, const LineView* reversed,
    std::uint64_t vertex, RectPolygonSimplify::SimplifyPointInfo& info);
// The acute state of an edit judged on the view it is counted on (see
// isAcuteLineString, for a forward record).
unsigned char editAcuteState(const LineView& line, const RectPolygonSimplify::SimplifyPointInfo& info, double limit);

} // namespace RectLine
} // namespace CartoKernel
} // namespace Vel
