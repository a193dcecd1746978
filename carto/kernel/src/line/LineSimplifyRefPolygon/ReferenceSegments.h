#pragma once

// The segments of a set of reference lines in box trees, built once and
// asked for every candidate simplification: which reference lines a line
// meets and where it crosses them, and which point of a line is nearest. An
// index over some of the lines of another shares its trees (one per line)
// and packs only a tree over their blocks. The meeting test is exact wherever double
// arithmetic can tell the orientation of the points for sure; where it
// cannot, the answer is "unsure" and the caller asks GEOS instead, so the
// answers are GEOS's own. Functions of the library, not exported.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {
namespace RefSimplify {

// Whether the closed segments p1-p2 and q1-q2 meet: 1 or 0, or -1 when an
// orientation is too close to zero for double arithmetic to decide.
int segmentsMeet(const Geometries::Point& p1, const Geometries::Point& p2, const Geometries::Point& q1,
                 const Geometries::Point& q2);

class ReferenceSegments {
public:
    enum Answer { kNo = 0, kYes = 1, kUnsure = -1 };

    // Indexes the segments of the lines (kept by pointer: they must outlive
    // the index).
    explicit ReferenceSegments(const Geometries::GeoVectorT<Geometries::LineString*>& lines);
    // The lines of `all` listed in `selection`, line s of this index being
    // line selection[s] of `all`: the segment boxes of `all` are shared, not
    // made again, and every answer is the one an index built over the
    // selected lines alone would give. `all` may be released before this
    // index (its lines may not).
    ReferenceSegments(const ReferenceSegments& all, const std::vector<std::size_t>& selection);

    // The number of lines indexed (selected).
    std::size_t lineCount() const { return m_count; }

    // Whether the line meets any of the reference lines.
    Answer meetsAny(const Geometries::LineString* line) const;

    // The indexes (ascending) of the reference lines the line meets; false
    // when a pair of segments cannot be decided.
    bool meetingLines(const Geometries::LineString* line, std::vector<std::size_t>& out) const;

    // A point where a line meets a reference line; computed when it is no
    // vertex of either, and so rounded.
    struct Meeting {
        Geometries::Point point;
        bool computed;
    };

    // For each of the reference lines listed (ascending), the points where
    // the line meets it, each once. False when the line runs along a
    // stretch of one of them, or a crossing lies too close to a segment end
    // or to undecidable orientations for its computed coordinates to be
    // trusted.
    bool meetingPoints(const Geometries::LineString* line, const std::vector<std::size_t>& references,
                       std::vector<std::vector<Meeting>>& out) const;

    // The point of reference line `line` nearest to the point, with the
    // index of its segment: the same as nearestOnLine finds (the later
    // segment on ties). False for a line without segments.
    bool nearest(std::size_t line, const Geometries::Point& point, Geometries::Point& foot, int& segment) const;

    // Among the listed reference lines (ascending), the one nearest to the
    // point (the first on ties) with its nearest point and segment, as
    // nearest() gives them; `alone` tells whether every other listed line
    // lies more than `tie` farther. False when no listed line has a segment.
    bool nearestOfLines(const std::vector<std::size_t>& lines, const Geometries::Point& point, double tie,
                        std::size_t& line, Geometries::Point& foot, int& segment, bool& alone) const;

    // The other indexed lines that come within `distance` of line `line`:
    // one of their segment boxes meets a segment box of it grown by the
    // distance (touching counts), ascending.
    std::vector<std::size_t> linesNear(std::size_t line, double distance) const;

    // Appends to `out` the index of every segment of line `line` whose box
    // meets the box (touching counts).
    void segmentsMeeting(std::size_t line, double minX, double minY, double maxX, double maxY,
                         std::vector<unsigned>& out) const;

    // nearestIsClear over the index, for reference line `line`.
    bool nearestIsClear(std::size_t line, const Geometries::Point& point, const Geometries::Point& nearest,
                        double tie) const;

private:
    struct Box {
        double minX, minY, maxX, maxY;
        bool meets(const Box& other) const
        {
            return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
        }
    };
    struct Entry {
        unsigned line;
        unsigned segment;
    };

    // Calls visit(entry) for every segment of an indexed line whose box
    // meets the box, the entry naming the line by its index here, until
    // visit answers false; false then. Lines flagged in `skip` (by index
    // here) may be left out.
    template <class Visit>
    bool search(const Box& box, Visit&& visit, const std::vector<char>* skip = nullptr) const;
    // The same over the segments of line `line` alone.
    template <class Visit>
    bool searchLine(std::size_t line, const Box& box, Visit&& visit) const;
    // The same below node `node` of level `level` of the tree of line
    // `line` (whose box meets the box).
    template <class Visit>
    bool descend(std::size_t line, std::size_t level, std::size_t node, const Box& box, Visit&& visit) const;
    // The box of a node of the tree of the shared line (level 0: a leaf).
    const Box& nodeBox(std::size_t line, std::size_t level, std::size_t node) const;
    // Packs the nodes of the lines' trees at the block level (or their
    // roots, when lower) by place, under a tree over them all.
    void buildBlocks();
    // The tree over m_blocks, in their order.
    void buildLevels();

    // The box of segment k of the vertices.
    static Box boxOf(const Geometries::GeoVectorT<Geometries::Point>& v, std::size_t k)
    {
        return Box{std::min(v[k].getX(), v[k + 1].getX()), std::min(v[k].getY(), v[k + 1].getY()),
                   std::max(v[k].getX(), v[k + 1].getX()), std::max(v[k].getY(), v[k + 1].getY())};
    }

    // The box around the point reaching `radius` (a little more, so that
    // rounding cannot leave out a segment at that distance).
    static Box around(const Geometries::Point& point, double radius);

    // Grows the box over the part.
    static void cover(Box& box, const Box& part);

    // The segments of every line given to the first constructor, shared by
    // the selections made from it. Each line has a box tree of its own, so
    // that a selection needs no building: a leaf holds up to kFanout
    // consecutive segments of one line, entries leafStart[i]..
    // leafStart[i + 1] - 1, in the box leaves[i]; the leaves of line j are
    // lineLeaf[j]..lineLeaf[j + 1] - 1, and levels[j][h] holds the boxes of
    // runs of kFanout nodes of the level below (the leaves below h = 0),
    // up to a single node. Consecutive segments of a line lie close
    // together, so runs of them make tight boxes.
    // A node of the tree of line `line` here, at level `level`.
    struct Block {
        unsigned line;
        unsigned level;
        unsigned node;
    };
    struct Segments {
        Geometries::GeoVectorT<Geometries::LineString*> lines;
        std::vector<Box> extents;
        std::vector<Entry> entries;
        std::vector<Box> leaves;
        std::vector<unsigned> leafStart;
        std::vector<unsigned> lineLeaf;
        std::vector<std::vector<std::vector<Box>>> levels;
        // The blocks of all lines as the first index packs them (`line`
        // naming the shared line), and the places in that packing of the
        // blocks of line j: lineBlocks[lineBlockStart[j]..lineBlockStart[j + 1] - 1].
        std::vector<Block> blocks;
        std::vector<unsigned> lineBlockStart;
        std::vector<unsigned> lineBlocks;
    };

    // The shared index of line `line` here.
    std::size_t sharedLine(std::size_t line) const { return m_selection.empty() ? line : m_selection[line]; }
    const Geometries::LineString* lineOf(std::size_t line) const { return m_segments->lines[sharedLine(line)]; }
    const Box& extentOf(std::size_t line) const { return m_segments->extents[sharedLine(line)]; }

    std::shared_ptr<const Segments> m_segments;
    std::size_t m_count = 0;
    // With a selection: the shared index of each line here (empty when all
    // lines are indexed in their order).
    std::vector<unsigned> m_selection;
    // The blocks packed by place: m_levels[0][p] is the box of
    // m_blocks[p]; every next level holds the boxes of runs of kFanout
    // nodes of the one below.
    std::vector<Block> m_blocks;
    std::vector<std::vector<Box>> m_levels;
};

} // namespace RefSimplify
} // namespace CartoKernel
} // namespace Vel
