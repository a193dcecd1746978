#pragma once

// The line of an arc as the doubtful-position steps read and write it: the
// arc's own line string, or, with working copies on (the speed mode of
// TopoArcProcessor), a copy of it made on the first write and read from then
// on. The copies are handed to the topology at the end of a pass
// (takeWorkingLines); until then the accessor owns them, so a pass that is
// given up leaks nothing.
//
// Moves of an arc end follow the mode: on own lines the end node's point
// moves with the vertex, and an arc is closed when it starts and ends at one
// node; on working copies no node moves (the topology update rebuilds the
// nodes from the lines), and a line is closed when its first and last
// vertices are equal.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {
namespace ArcSnap {

class ArcLines {
public:
    ArcLines() = default;
    ~ArcLines();
    ArcLines(const ArcLines&) = delete;
    ArcLines& operator=(const ArcLines&) = delete;

    void setWorkingCopies(bool on) { m_workingCopies = on; }
    bool workingCopies() const { return m_workingCopies; }

    // The line read for the arc: its working copy when it has one, else its
    // own line (null for an arc without one).
    const Geometries::LineString* read(const Algorithm::TopoArc* arc) const;
    // The line written for the arc: its own line, or with working copies on
    // its copy, cloned from the own line on first use (null for an arc
    // without a line).
    Geometries::LineString* write(Algorithm::TopoArc* arc);

    std::size_t pointCount(const Algorithm::TopoArc* arc) const;
    const Geometries::Point& point(const Algorithm::TopoArc* arc, std::uint64_t index) const;
    void setPoint(Algorithm::TopoArc* arc, std::uint64_t index, const Geometries::Point& target);
    // Inserts the point so that it becomes vertex index.
    void insertPoint(Algorithm::TopoArc* arc, std::uint64_t index, const Geometries::Point& target);
    void erasePoint(Algorithm::TopoArc* arc, std::uint64_t index);

    // Moves vertex index of the arc to the target; index 0 or the last index
    // moves the arc's end (its node too on own lines), and both ends of a
    // closed arc move together.
    void moveArcEnd(Algorithm::TopoArc* arc, std::uint64_t index, const Geometries::Point& target);
    // Moves the arc end at vertex index (0 or the last index) with every
    // arc at that end's node: each of them moves its end there (moveArcEnd).
    // An arc without nodes moves its own end only.
    void moveNodeArcs(Algorithm::TopoArc* arc, std::uint64_t index, const Geometries::Point& target);
    // Sets the first vertex (and on own lines the start node's point) when
    // the arc starts at `at`, and likewise the end.
    void moveEndsAt(Algorithm::TopoArc* arc, const Geometries::Point& at, const Geometries::Point& target);

    // The arcs with working copies, in creation order, and their copies,
    // which the caller takes over; the accessor holds none afterwards.
    std::vector<std::pair<Algorithm::TopoArc*, Geometries::LineString*> > takeWorkingLines();
    std::size_t workingLineCount() const { return m_copies.size(); }
    // Destroys the copies not taken.
    void clear();

private:
    bool closed(const Algorithm::TopoArc* arc) const;

    bool m_workingCopies = false;
    // Looked up by pointer only; every listing goes by creation order.
    std::unordered_map<const Algorithm::TopoArc*, Geometries::LineString*> m_copies;
};

} // namespace ArcSnap
} // namespace RefineKernel
} // namespace Vel
