// The topological join at zero tolerance without the planar topology.
//
// The topology's build of open lines links each line as an arc (start node,
// then end node, each found by its exact coordinates or appended to the
// node list). The self-intersection step then cuts the lines that touch
// themselves, in list order, their pieces going to the end of the arc
// list; the arc-arc step splits the arcs at their contacts from the last
// arc to the first. Each arc's pieces go, in order along it, to the end of
// the spoke lists of their nodes (new nodes at the end of the node list),
// and the arc leaves the spoke lists of its end nodes. Where lines meet
// only at vertices they share, the contacts are exactly those shared
// interior vertices; the few lines with other contacts are cut by the
// intersection steps themselves, in small topologies of their own, which
// find the same points (the arc-arc step is given only the stretches of
// the lines around their touching segments). The linking is replayed here in the same order,
// then the duplicate step, and the result is walked as the join walks the
// topology.

#include "DirectJoin.h"

#include "../CuttingTopology.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/ExactPointHash.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory_resource>
#include <set>

namespace Vel {
namespace CartoKernel {
namespace DirectJoin {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

// The join's working lists, sized by the input, all come from one arena of
// the call (see scratchBytes) instead of a few dozen blocks of their own.
template <class T>
using Scratch = std::pmr::vector<T>;

// ---- Points by exact coordinates ------------------------------------------------------------

// An open-addressing table of distinct vertices: the arc that has the
// vertex first, and whether another arc has it too.
class VertexTable {
public:
    struct Entry {
        double x;
        double y;
        int member;
        bool shared;
        bool used;
    };

    VertexTable(std::size_t count, std::pmr::memory_resource* memory) : m_entries(memory)
    {
        std::size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        m_entries.assign(size, Entry{0.0, 0.0, -1, false, false});
        m_mask = size - 1;
    }

    // The entry of the point, made when new. A reference stays valid until
    // the next call.
    Entry& at(double x, double y)
    {
        // -0.0 and 0.0 are one coordinate.
        x += 0.0;
        y += 0.0;
        Entry* entry = find(x, y);
        if (!entry->used) {
            if (2 * (m_used + 1) > m_entries.size()) {
                grow();
                entry = find(x, y);
            }
            entry->x = x;
            entry->y = y;
            entry->used = true;
            ++m_used;
        }
        return *entry;
    }

    // The entry of the point, or null.
    const Entry* lookup(double x, double y) const
    {
        const Entry& entry = m_entries[slotOf(x + 0.0, y + 0.0)];
        return entry.used ? &entry : nullptr;
    }

    // Notes that the point lies on the arc: it is shared once a second arc
    // has it.
    template <class P>
    void addOwner(const P& p, int arc)
    {
        Entry& entry = at(p.getX(), p.getY());
        if (entry.member < 0)
            entry.member = arc;
        else if (entry.member != arc)
            entry.shared = true;
    }

    template <class P>
    bool shared(const P& p) const
    {
        const Entry* entry = lookup(p.getX(), p.getY());
        return entry != nullptr && entry->shared;
    }

private:
    // The slot holding the point, or the free slot where it would go.
    std::size_t slotOf(double x, double y) const
    {
        std::size_t slot = hash(x, y) & m_mask;
        while (true) {
            const Entry& entry = m_entries[slot];
            if (!entry.used || (entry.x == x && entry.y == y))
                return slot;
            slot = (slot + 1) & m_mask;
        }
    }

    Entry* find(double x, double y) { return &m_entries[slotOf(x, y)]; }

    void grow()
    {
        Scratch<Entry> old(m_entries.get_allocator());
        old.swap(m_entries);
        m_entries.assign(old.size() * 2, Entry{0.0, 0.0, -1, false, false});
        m_mask = m_entries.size() - 1;
        for (const Entry& entry : old)
            if (entry.used)
                *find(entry.x, entry.y) = entry;
    }

    static std::size_t hash(double x, double y) { return Algorithm::exactPointHash(x, y); }

    Scratch<Entry> m_entries;
    std::size_t m_mask = 0;
    std::size_t m_used = 0;
};

// ---- The contact check ----------------------------------------------------------------------

// A vertex's coordinates. The check reads the lines' vertices from a packed
// copy of these, at less than half the size of the points themselves.
struct XY {
    double x;
    double y;
    double getX() const { return x; }
    double getY() const { return y; }
};

inline bool operator==(const XY& a, const XY& b) { return a.x == b.x && a.y == b.y; }

// A segment: its first vertex (the second follows it), its line and its
// place on the line.
struct Segment {
    const XY* a;
    int member;
    int index;
};

// A segment's box, widened by the reach.
struct Box {
    double minX, minY, maxX, maxY;
};

// Whether the boxes meet (their edges included). Every side is compared:
// the outcome is seldom predictable, and no branch is cheaper than a
// mispredicted one.
bool boxesMeet(const Box& a, const Box& b)
{
    return !(a.maxX < b.minX) & !(b.maxX < a.minX) & !(a.maxY < b.minY) & !(b.maxY < a.minY);
}

Box unite(const Box& a, const Box& b)
{
    return Box{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX), std::max(a.maxY, b.maxY)};
}

// The squared distance from p to the segment from a along (dx, dy), whose
// squared length is length (its nearest point a + t (dx, dy), t clamped to
// [0, 1]); the clamped ends need no division.
inline double squaredDistanceAlong(const XY& p, const XY& a, double dx, double dy, double length)
{
    double ex, ey;
    const double along = (p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy;
    if (!(length > 0) || along <= 0) {
        ex = a.getX() - p.getX();
        ey = a.getY() - p.getY();
    } else if (along >= length) {
        ex = a.getX() + dx - p.getX();
        ey = a.getY() + dy - p.getY();
    } else {
        const double t = along / length;
        ex = a.getX() + t * dx - p.getX();
        ey = a.getY() + t * dy - p.getY();
    }
    return ex * ex + ey * ey;
}

// The squared distance from p to the segment ab.
double squaredDistanceToSegment(const XY& p, const XY& a, const XY& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    return squaredDistanceAlong(p, a, dx, dy, dx * dx + dy * dy);
}

double orientation(const XY& a, const XY& b, const XY& c)
{
    return (b.getX() - a.getX()) * (c.getY() - a.getY()) - (b.getY() - a.getY()) * (c.getX() - a.getX());
}

// Whether the line folds back at its vertex b, between a and c: the
// neighbouring segments run back along each other. (abX, abY) and ab are
// b - a and its squared length, (bcX, bcY) and bc those of c - b.
bool foldsBack(const XY& a, const XY& b, const XY& c, double abX, double abY, double ab, double bcX,
               double bcY, double bc, double squaredReach)
{
    if (a == c)
        return true;
    // Where a lies behind b as seen along bc, its distance to bc is the
    // length of ab, which is beyond the reach.
    if ((a.getX() - b.getX()) * bcX + (a.getY() - b.getY()) * bcY > 0 &&
        squaredDistanceAlong(a, b, bcX, bcY, bc) <= squaredReach)
        return true;
    return squaredDistanceAlong(c, a, abX, abY, ab) <= squaredReach;
}

// Whether the point lies outside the box. Outside a segment's box widened
// by the reach, it is beyond the reach of the segment (but for the rounding
// of the widening, far below the reach's own margin).
inline bool outside(const XY& p, const Box& box)
{
    // The four tests are or-ed as integers, without branches.
    return (static_cast<int>(p.getX() < box.minX) | static_cast<int>(p.getX() > box.maxX)
               | static_cast<int>(p.getY() < box.minY) | static_cast<int>(p.getY() > box.maxY))
        != 0;
}

// Whether two segments that are not neighbours on one line meet other than
// at one shared end point that the intersection steps take as it is: a
// crossing, a touch inside a segment, an overlap, a near miss, or any
// contact of two segments of one line. sBox and tBox are their boxes
// widened by the reach; a vertex outside the other's box needs no distance.
// When they share exactly one end point, sEnd and tEnd tell which (0: the
// first, 1: the second); otherwise they are -1.
bool touches(const Segment& s, const Segment& t, const Box& sBox, const Box& tBox, double squaredReach, int& sEnd,
             int& tEnd)
{
    sEnd = -1;
    tEnd = -1;
    const XY* sOther = nullptr;
    const XY* tOther = nullptr;
    int sharedCount = 0;
    const XY* sEnds[2] = {s.a, s.a + 1};
    const XY* tEnds[2] = {t.a, t.a + 1};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (*sEnds[i] == *tEnds[j]) {
                ++sharedCount;
                sOther = sEnds[1 - i];
                tOther = tEnds[1 - j];
                sEnd = i;
                tEnd = j;
            }
    if (sharedCount > 1) {
        sEnd = -1;
        tEnd = -1;
        return true;
    }
    if (sharedCount == 1) {
        // One line passing twice through a point is split by the
        // self-intersection step; folding back along the other segment is
        // an overlap.
        return s.member == t.member ||
            (!outside(*sOther, tBox) && squaredDistanceToSegment(*sOther, *t.a, t.a[1]) <= squaredReach) ||
            (!outside(*tOther, sBox) && squaredDistanceToSegment(*tOther, *s.a, s.a[1]) <= squaredReach);
    }
    const XY& sa = s.a[0];
    const XY& sb = s.a[1];
    const XY& ta = t.a[0];
    const XY& tb = t.a[1];
    const double o1 = orientation(sa, sb, ta);
    const double o2 = orientation(sa, sb, tb);
    const double o3 = orientation(ta, tb, sa);
    const double o4 = orientation(ta, tb, sb);
    if (((o1 < 0 && o2 > 0) || (o1 > 0 && o2 < 0)) && ((o3 < 0 && o4 > 0) || (o3 > 0 && o4 < 0)))
        return true;
    return (!outside(ta, sBox) && squaredDistanceToSegment(ta, sa, sb) <= squaredReach) ||
        (!outside(tb, sBox) && squaredDistanceToSegment(tb, sa, sb) <= squaredReach) ||
        (!outside(sa, tBox) && squaredDistanceToSegment(sa, ta, tb) <= squaredReach) ||
        (!outside(sb, tBox) && squaredDistanceToSegment(sb, ta, tb) <= squaredReach);
}

// The lines that touch themselves (self) and those that touch other lines
// (cross) other than at shared vertices, and the vertices two untouched
// lines share.
//
// Neighbouring segments of a line are checked along the line. For the
// other pairs, runs of up to kRun segments of one line go with their boxes
// into a uniform grid; each pair of runs whose boxes meet is taken once, in
// the cell holding the lower-left corner of the overlap, and only their
// segments inside that overlap are paired. The pairs within a run, and
// those with the run before it on the line, are taken as the run is made.
class Contacts {
public:
    // The most segments of one line in a run.
    static constexpr std::uint32_t kRun = 8;

    explicit Contacts(std::pmr::memory_resource* memory)
        : self(memory), cross(memory), m_memory(memory), m_runs(memory), m_vertexBase(memory), m_linePoints(memory),
          m_plainVertices(memory), m_xy(memory), m_endXY(memory), m_vertexFlags(memory), m_sharedEnds(memory)
    {
    }

    // false when a line has a zero-length segment, a non-finite coordinate
    // or neighbouring segments that fold back.
    bool find(const std::vector<Member>& members);

    bool plain(int member) const { return !self[member] && !cross[member]; }
    // Whether the vertex of a plain line lies on another arc: on another
    // plain line (the contact check finds those) or where marked.
    bool sharedWithPlain(int member, std::uint32_t vertex) const
    {
        return (m_vertexFlags[m_vertexBase[member] + vertex] & kShared) != 0;
    }
    void markSharedWithPlain(int member, std::uint32_t vertex) { m_vertexFlags[m_vertexBase[member] + vertex] |= kShared; }
    // Whether the line's segment (numbered by its first vertex) touches a
    // segment of another line.
    bool touchesOther(int member, std::uint32_t segment) const
    {
        return (m_vertexFlags[m_vertexBase[member] + segment] & kTouching) != 0;
    }
    // Whether the segment touches another segment of its own line.
    bool touchesItsLine(int member, std::uint32_t segment) const
    {
        return (m_vertexFlags[m_vertexBase[member] + segment] & kTouchingItsLine) != 0;
    }

    // The grid cell of a point: the same coordinates always give the same
    // cell, points outside the grid go to its border.
    template <class P>
    std::size_t cellOf(const P& p) const
    {
        const double x = (p.getX() + 0.0 - m_minX) * m_perCell;
        const double y = (p.getY() + 0.0 - m_minY) * m_perCell;
        const std::size_t c = static_cast<std::size_t>(std::min(static_cast<double>(m_columns - 1), std::max(0.0, x)));
        const std::size_t r = static_cast<std::size_t>(std::min(static_cast<double>(m_rows - 1), std::max(0.0, y)));
        return r * m_columns + c;
    }
    std::size_t cellCount() const { return m_columns * m_rows; }

    // The line's vertices and their count.
    const Point* points(int member) const { return m_linePoints[member]; }
    // The line's vertex k in the packed copy.
    const XY& vertex(int member, std::uint32_t k) const { return m_xy[m_vertexBase[member] + k]; }
    // The packed copy of the line's vertices, or null where a point made
    // from it would differ from a copy of the line's own (a vertex with a
    // spatial reference id).
    const XY* xy(int member) const { return m_plainVertices[member] ? m_xy.data() + m_vertexBase[member] : nullptr; }
    std::uint32_t count(int member) const { return m_vertexBase[member + 1] - m_vertexBase[member]; }
    // The coordinates of the line's first (0) or last (1) vertex.
    const double* end(int member, int which) const { return &m_endXY[4 * member + 2 * which]; }

    // A run of segments of one line: its box, the first of the cells the
    // box covers (together, for the grid's pair tests), its first vertex,
    // the line, the place of its first segment on the line, its segment
    // count and the last of the cells.
    struct Run {
        Box box;
        std::uint32_t column0, row0;
        const XY* points;
        int member;
        std::uint32_t first;
        std::uint32_t count;
        std::uint32_t column1, row1;
    };
    const Scratch<Run>& runs() const { return m_runs; }
    std::size_t columns() const { return m_columns; }

    Scratch<char> self;
    Scratch<char> cross;

    // End points shared by segments of two lines (their members and global
    // vertex numbers), kept for the lines that turn out untouched.
    struct SharedEnd {
        int memberA;
        int memberB;
        std::uint32_t vertexA;
        std::uint32_t vertexB;
    };

private:
    Segment segment(const Run& run, std::uint32_t k) const
    {
        return Segment{run.points + k, run.member, static_cast<int>(run.first + k)};
    }
    // Tests two segments whose boxes (given) meet and that are not
    // neighbours.
    void touch(const Segment& s, const Segment& t, const Box& sBox, const Box& tBox);
    // Written side by side into place: a box made apart and then copied
    // is read back before its halves are stored.
    void setSegmentBox(Box& box, const XY& a, const XY& b) const
    {
        box.minX = std::min(a.getX(), b.getX()) - m_reach;
        box.minY = std::min(a.getY(), b.getY()) - m_reach;
        box.maxX = std::max(a.getX(), b.getX()) + m_reach;
        box.maxY = std::max(a.getY(), b.getY()) + m_reach;
    }
    void pairWithinRun(std::uint32_t run, const Box* boxes);
    // The run and the one before it on its line, given the segment boxes of
    // both.
    void pairWithPrevious(std::uint32_t run, const Box* boxes, const Box* before);
    void pairRuns(std::uint32_t a, std::uint32_t b);

    std::pmr::memory_resource* m_memory;
    // The runs, line after line.
    Scratch<Run> m_runs;
    Scratch<std::uint32_t> m_vertexBase;
    Scratch<const Point*> m_linePoints;
    Scratch<char> m_plainVertices;
    // Every line's vertices, line after line (from m_vertexBase).
    Scratch<XY> m_xy;
    Scratch<double> m_endXY;
    // By global vertex number: whether the vertex is shared with a plain
    // line (kShared), and whether the segment from it touches another
    // line's (kTouching) or another of its own line (kTouchingItsLine).
    static constexpr unsigned char kShared = 1;
    static constexpr unsigned char kTouching = 2;
    static constexpr unsigned char kTouchingItsLine = 4;
    Scratch<unsigned char> m_vertexFlags;
    Scratch<SharedEnd> m_sharedEnds;
    double m_reach = 0.0;
    double m_squaredReach = 0.0;
    double m_minX = 0.0, m_minY = 0.0, m_perCell = 1.0;
    std::size_t m_columns = 1, m_rows = 1;
};

void Contacts::touch(const Segment& s, const Segment& t, const Box& sBox, const Box& tBox)
{
    int sEnd, tEnd;
    if (touches(s, t, sBox, tBox, m_squaredReach, sEnd, tEnd)) {
        if (s.member == t.member) {
            self[s.member] = 1;
            m_vertexFlags[m_vertexBase[s.member] + s.index] |= kTouchingItsLine;
            m_vertexFlags[m_vertexBase[t.member] + t.index] |= kTouchingItsLine;
        } else {
            cross[s.member] = 1;
            cross[t.member] = 1;
            m_vertexFlags[m_vertexBase[s.member] + s.index] |= kTouching;
            m_vertexFlags[m_vertexBase[t.member] + t.index] |= kTouching;
        }
    } else if (sEnd >= 0 && s.member != t.member) {
        m_sharedEnds.push_back(SharedEnd{s.member, t.member, m_vertexBase[s.member] + s.index + sEnd,
                                         m_vertexBase[t.member] + t.index + tEnd});
    }
}

void Contacts::pairWithinRun(std::uint32_t r, const Box* boxes)
{
    const Run& run = m_runs[r];
    const std::uint32_t count = run.count;
    if (count < 3)
        return;
    // The boxes of the segments from each one to the run's end: a segment
    // that misses that of the one after next misses all of them.
    Box after[kRun];
    after[count - 1] = boxes[count - 1];
    for (std::uint32_t k = count - 1; k-- > 0;)
        after[k] = unite(boxes[k], after[k + 1]);
    for (std::uint32_t k = 0; k + 2 < count; ++k) {
        if (!boxesMeet(boxes[k], after[k + 2]))
            continue;
        for (std::uint32_t l = k + 2; l < count; ++l)
            if (boxesMeet(boxes[k], boxes[l]))
                touch(segment(run, k), segment(run, l), boxes[k], boxes[l]);
    }
}

void Contacts::pairWithPrevious(std::uint32_t r, const Box* boxes, const Box* before)
{
    const Run& run = m_runs[r];
    const Run& previous = m_runs[r - 1];
    // The boxes of the run before from its first segment up to each one: a
    // segment that misses that of the last one it may meet meets none.
    Box upTo[kRun];
    upTo[0] = before[0];
    for (std::uint32_t k = 1; k < previous.count; ++k)
        upTo[k] = unite(upTo[k - 1], before[k]);
    for (std::uint32_t l = 0; l < run.count; ++l) {
        // The first segment follows the last one of the run before.
        const std::uint32_t end = l == 0 ? previous.count - 1 : previous.count;
        if (end == 0 || !boxesMeet(boxes[l], upTo[end - 1]))
            continue;
        for (std::uint32_t k = 0; k < end; ++k)
            if (boxesMeet(before[k], boxes[l]))
                touch(segment(previous, k), segment(run, l), before[k], boxes[l]);
    }
}

void Contacts::pairRuns(std::uint32_t ai, std::uint32_t bi)
{
    const Run& a = m_runs[ai];
    const Run& b = m_runs[bi];
    const bool sameLine = a.member == b.member;
    // Every pair is tested, also once the lines' flags are set: the
    // segments that touch are kept.
    const Box& boxA = a.box;
    const Box& boxB = b.box;
    const Box overlap{std::max(boxA.minX, boxB.minX), std::max(boxA.minY, boxB.minY), std::min(boxA.maxX, boxB.maxX),
                      std::min(boxA.maxY, boxB.maxY)};
    // The segments' boxes are made again from the vertices, which the
    // tests read anyway.
    std::uint32_t inA[kRun];
    std::uint32_t inB[kRun];
    Box boxesA[kRun];
    Box boxesB[kRun];
    std::uint32_t countA = 0, countB = 0;
    for (std::uint32_t k = 0; k < a.count; ++k) {
        inA[countA] = k;
        setSegmentBox(boxesA[countA], a.points[k], a.points[k + 1]);
        countA += boxesMeet(boxesA[countA], overlap) ? 1 : 0;
    }
    if (countA == 0)
        return;
    for (std::uint32_t k = 0; k < b.count; ++k) {
        inB[countB] = k;
        setSegmentBox(boxesB[countB], b.points[k], b.points[k + 1]);
        countB += boxesMeet(boxesB[countB], overlap) ? 1 : 0;
    }
    for (std::uint32_t i = 0; i < countA; ++i)
        for (std::uint32_t j = 0; j < countB; ++j) {
            const std::uint32_t k = inA[i];
            const std::uint32_t l = inB[j];
            // Neighbours were checked along the line.
            if (sameLine && (a.first + k == b.first + l + 1 || b.first + l == a.first + k + 1))
                continue;
            if (boxesMeet(boxesA[i], boxesB[j]))
                touch(segment(a, k), segment(b, l), boxesA[i], boxesB[j]);
        }
}

bool Contacts::find(const std::vector<Member>& members)
{
    self.assign(members.size(), 0);
    cross.assign(members.size(), 0);
    m_sharedEnds.clear();
    m_vertexBase.resize(members.size() + 1);
    m_linePoints.clear();
    m_linePoints.reserve(members.size());
    m_plainVertices.assign(members.size(), 1);
    m_endXY.clear();
    m_endXY.reserve(4 * members.size());
    double maxAbs = 0.0;
    std::size_t points = 0;
    for (const Member& member : members)
        points += member.line->getPoints().size();
    m_xy.resize(points);
    std::uint32_t vertices = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
        m_vertexBase[m] = vertices;
        const auto& points = members[m].line->getPoints();
        XY* xy = m_xy.data() + vertices;
        vertices += static_cast<std::uint32_t>(points.size());
        bool plainVertices = true;
        for (const Point& p : points) {
            if (!std::isfinite(p.getX()) || !std::isfinite(p.getY()))
                return false;
            maxAbs = std::max({maxAbs, std::fabs(p.getX()), std::fabs(p.getY())});
            xy->x = p.getX();
            xy->y = p.getY();
            ++xy;
            // Called directly: Point does not override it.
            plainVertices &= p.Geometry::getSRID() == 0;
        }
        m_plainVertices[m] = plainVertices ? 1 : 0;
        m_linePoints.push_back(points.data());
        m_endXY.push_back(points[0].getX());
        m_endXY.push_back(points[0].getY());
        m_endXY.push_back(points[points.size() - 1].getX());
        m_endXY.push_back(points[points.size() - 1].getY());
    }
    m_vertexBase[members.size()] = vertices;
    m_vertexFlags.assign(vertices, 0);
    if (members.empty())
        return true;
    // Far wider than the slack of the intersection steps: a pair this close
    // is taken as touching.
    const double reach = 1e-9 + maxAbs * 1e-12;
    m_squaredReach = reach * reach;

    const std::size_t total = vertices - members.size();
    m_runs.clear();
    const std::size_t runCount = total / kRun + members.size();
    m_runs.reserve(runCount);
    m_reach = reach;
    // The segment boxes of the run being made and of the one before.
    Box boxBuffers[2][kRun];
    std::uint32_t buffer = 0;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const XY* points = m_xy.data() + m_vertexBase[m];
        const std::uint32_t segments = count(static_cast<int>(m)) - 1;
        double lastX = 0.0, lastY = 0.0, lastLength = 0.0;
        for (std::uint32_t first = 0; first < segments; first += kRun) {
            const std::uint32_t last = std::min(segments, first + kRun);
            Box* boxes = boxBuffers[buffer];
            Box run{0.0, 0.0, 0.0, 0.0};
            for (std::uint32_t i = first; i < last; ++i) {
                const XY& a = points[i];
                const XY& b = points[i + 1];
                const double dx = b.getX() - a.getX();
                const double dy = b.getY() - a.getY();
                const double squared = dx * dx + dy * dy;
                if (squared <= m_squaredReach)
                    return false;
                if (i > 0 && foldsBack(points[i - 1], a, b, lastX, lastY, lastLength, dx, dy, squared, m_squaredReach))
                    return false;
                lastX = dx;
                lastY = dy;
                lastLength = squared;
                Box& box = boxes[i - first];
                setSegmentBox(box, a, b);
                if (i == first) {
                    run = box;
                } else {
                    run.minX = std::min(run.minX, box.minX);
                    run.minY = std::min(run.minY, box.minY);
                    run.maxX = std::max(run.maxX, box.maxX);
                    run.maxY = std::max(run.maxY, box.maxY);
                }
            }
            m_runs.push_back(Run{run, 0, 0, points + first, static_cast<int>(m), first, last - first, 0, 0});
            // Within the run, and with the run before on the line while
            // both are at hand.
            const std::uint32_t r = static_cast<std::uint32_t>(m_runs.size() - 1);
            pairWithinRun(r, boxes);
            if (first > 0)
                pairWithPrevious(r, boxes, boxBuffers[1 - buffer]);
            buffer = 1 - buffer;
        }
    }
    if (m_runs.empty())
        return true;
    Box all = m_runs[0].box;
    double extent = 0.0;
    for (const Run& each : m_runs) {
        const Box& run = each.box;
        all = unite(all, run);
        extent += std::max(run.maxX - run.minX, run.maxY - run.minY);
    }
    const std::size_t n = m_runs.size();
    double cell = extent / static_cast<double>(n);
    // At most about two cells per run.
    const double area = (all.maxX - all.minX) * (all.maxY - all.minY);
    cell = std::max(cell, std::sqrt(area / (2.0 * static_cast<double>(n))));
    if (!(cell > 0))
        cell = 1.0;
    m_minX = all.minX;
    m_minY = all.minY;
    m_perCell = 1.0 / cell;
    m_columns = static_cast<std::size_t>((all.maxX - all.minX) / cell) + 1;
    m_rows = static_cast<std::size_t>((all.maxY - all.minY) / cell) + 1;
    auto column = [&](double x) {
        return static_cast<std::uint32_t>(
            std::min(static_cast<double>(m_columns - 1), std::max(0.0, (x - m_minX) * m_perCell)));
    };
    auto row = [&](double y) {
        return static_cast<std::uint32_t>(
            std::min(static_cast<double>(m_rows - 1), std::max(0.0, (y - m_minY) * m_perCell)));
    };

    Scratch<std::uint32_t> start(m_columns * m_rows + 1, 0, m_memory);
    for (std::size_t i = 0; i < n; ++i) {
        Run& run = m_runs[i];
        const Box& runBox = run.box;
        run.column0 = column(runBox.minX);
        run.column1 = column(runBox.maxX);
        run.row0 = row(runBox.minY);
        run.row1 = row(runBox.maxY);
        for (std::size_t r = run.row0; r <= run.row1; ++r)
            for (std::size_t c = run.column0; c <= run.column1; ++c)
                ++start[r * m_columns + c + 1];
    }
    for (std::size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    Scratch<std::uint32_t> filled(start.begin(), start.end() - 1, m_memory);
    Scratch<std::uint32_t> entries(start.back(), m_memory);
    for (std::size_t i = 0; i < n; ++i) {
        const Run& run = m_runs[i];
        for (std::size_t r = run.row0; r <= run.row1; ++r)
            for (std::size_t c = run.column0; c <= run.column1; ++c)
                entries[filled[r * m_columns + c]++] = static_cast<std::uint32_t>(i);
    }

    // Each pair of runs in a cell whose boxes meet, taken in the cell that
    // holds the lower-left corner of their overlap (column and row are
    // monotone: it is the later of their first cells). A crowded cell's runs
    // go by the left side of their boxes: a run meets only those that start
    // before it ends.
    const auto takeHere = [&](std::uint32_t ai, std::uint32_t bi, std::size_t c, std::size_t r) {
        // Runs following each other on a line were paired as they were made.
        if ((ai + 1 == bi || bi + 1 == ai) && m_runs[ai].member == m_runs[bi].member)
            return false;
        return std::max(m_runs[ai].column0, m_runs[bi].column0) == c && std::max(m_runs[ai].row0, m_runs[bi].row0) == r;
    };
    std::vector<std::pair<double, std::uint32_t> > cellRuns;
    for (std::size_t r = 0; r < m_rows; ++r) {
        for (std::size_t c = 0; c < m_columns; ++c) {
            const std::size_t cellIndex = r * m_columns + c;
            const std::uint32_t* inCell = entries.data() + start[cellIndex];
            const std::uint32_t count = start[cellIndex + 1] - start[cellIndex];
            if (count < 2)
                continue;
            if (count <= 8) {
                for (std::uint32_t i = 0; i + 1 < count; ++i)
                    for (std::uint32_t j = i + 1; j < count; ++j)
                        if (boxesMeet(m_runs[inCell[i]].box, m_runs[inCell[j]].box) &&
                            takeHere(inCell[i], inCell[j], c, r))
                            pairRuns(inCell[i], inCell[j]);
                continue;
            }
            cellRuns.clear();
            for (std::uint32_t i = 0; i < count; ++i)
                cellRuns.emplace_back(m_runs[inCell[i]].box.minX, inCell[i]);
            std::sort(cellRuns.begin(), cellRuns.end());
            for (std::size_t i = 0; i < cellRuns.size(); ++i) {
                const std::uint32_t ai = cellRuns[i].second;
                const Box& a = m_runs[ai].box;
                for (std::size_t j = i + 1; j < cellRuns.size(); ++j) {
                    if (cellRuns[j].first > a.maxX)
                        break;
                    const std::uint32_t bi = cellRuns[j].second;
                    const Box& b = m_runs[bi].box;
                    if (a.maxY < b.minY || b.maxY < a.minY)
                        continue;
                    if (takeHere(ai, bi, c, r))
                        pairRuns(ai, bi);
                }
            }
        }
    }
    for (const SharedEnd& ends : m_sharedEnds)
        if (plain(ends.memberA) && plain(ends.memberB)) {
            m_vertexFlags[ends.vertexA] |= kShared;
            m_vertexFlags[ends.vertexB] |= kShared;
        }
    return true;
}

// ---- Arcs, nodes and the walk ---------------------------------------------------------------

struct Arc {
    const Point* points;
    // The same vertices in the contact check's packed copy, or null: the
    // walk makes the joined lines from these where it can, reading less
    // than the points themselves (see Contacts::xy).
    const XY* xy;
    std::uint32_t count;
    int member;
    int start;
    int end;
    bool alive;
    // The (layer id, id) pairs of the duplicates merged into the arc.
    std::vector<int> common;
};

std::array<double, 4> envelopeOf(const Arc& arc)
{
    std::array<double, 4> box{arc.points[0].getX(), arc.points[0].getY(), arc.points[0].getX(),
                              arc.points[0].getY()};
    for (std::uint32_t i = 1; i < arc.count; ++i) {
        box[0] = std::min(box[0], arc.points[i].getX());
        box[1] = std::min(box[1], arc.points[i].getY());
        box[2] = std::max(box[2], arc.points[i].getX());
        box[3] = std::max(box[3], arc.points[i].getY());
    }
    return box;
}

// The arcs at a node in the order they were linked there. Most nodes have
// a few; up to kInPlace are kept in place, more on the heap.
class SpokeList {
public:
    std::size_t size() const { return m_size; }
    int operator[](std::size_t i) const { return data()[i]; }
    const int* begin() const { return data(); }
    const int* end() const { return data() + m_size; }

    void push_back(int arc)
    {
        if (!m_onHeap && m_size == kInPlace) {
            m_heap.assign(m_inPlace, m_inPlace + kInPlace);
            m_onHeap = true;
        }
        if (m_onHeap)
            m_heap.push_back(arc);
        else
            m_inPlace[m_size] = arc;
        ++m_size;
    }

private:
    static constexpr std::uint32_t kInPlace = 4;

    const int* data() const { return m_onHeap ? m_heap.data() : m_inPlace; }
    int* data() { return m_onHeap ? m_heap.data() : m_inPlace; }

    friend void removeFirst(SpokeList& spokes, int arc);

    int m_inPlace[kInPlace];
    std::uint32_t m_size = 0;
    bool m_onHeap = false;
    std::vector<int> m_heap;
};

void removeFirst(SpokeList& spokes, int arc)
{
    int* data = spokes.data();
    int* found = std::find(data, data + spokes.m_size, arc);
    if (found == data + spokes.m_size)
        return;
    std::copy(found + 1, data + spokes.m_size, found);
    --spokes.m_size;
    if (spokes.m_onHeap)
        spokes.m_heap.pop_back();
}

// The arc-node structure as the topology's build links it.
class Linking {
public:
    // ends: about how many line ends there are.
    Linking(std::size_t ends, std::pmr::memory_resource* memory)
        : arcs(memory), spokes(memory), m_memory(memory), m_slots(memory), m_nodeXY(memory)
    {
        std::size_t size = 16;
        while (size < 2 * ends)
            size *= 2;
        m_slots.assign(size, -1);
        m_mask = size - 1;
        spokes.reserve(ends);
        m_nodeXY.reserve(2 * ends);
    }

    // The node at the point's exact coordinates, made when new. The table
    // holds node numbers only; their coordinates lie in node order beside
    // it, so that both stay small.
    int nodeAt(const Point& p) { return nodeAt(p.getX(), p.getY()); }
    int nodeAt(double px, double py)
    {
        // -0.0 and 0.0 are one coordinate.
        const double x = px + 0.0;
        const double y = py + 0.0;
        std::size_t slot = Algorithm::exactPointHash(x, y) & m_mask;
        while (true) {
            const int node = m_slots[slot];
            if (node < 0)
                break;
            if (m_nodeXY[2 * node] == x && m_nodeXY[2 * node + 1] == y)
                return node;
            slot = (slot + 1) & m_mask;
        }
        const int node = static_cast<int>(spokes.size());
        m_slots[slot] = node;
        spokes.emplace_back();
        m_nodeXY.push_back(x);
        m_nodeXY.push_back(y);
        if (2 * spokes.size() > m_slots.size())
            grow();
        return node;
    }

    void link(const Point* points, const XY* xy, std::uint32_t count, int member, int start, int end)
    {
        const int id = static_cast<int>(arcs.size());
        spokes[start].push_back(id);
        if (end != start)
            spokes[end].push_back(id);
        arcs.push_back(Arc{points, xy, count, member, start, end, true, {}});
    }

    // The pieces of one arc, in order along it, each linked from the node
    // the one before ended at; the arc then leaves its nodes.
    void replace(int arc, const std::vector<std::pair<const Point*, std::uint32_t> >& pieces)
    {
        const int member = arcs[arc].member;
        const Point* const from = arcs[arc].points;
        const Point* const to = from + arcs[arc].count;
        const XY* const xy = arcs[arc].xy;
        const std::less<const Point*> before;
        int previous = -1;
        for (const auto& piece : pieces) {
            // A piece that is a run of the arc's own vertices keeps their
            // packed copy.
            const XY* pieceXY =
                xy != nullptr && !before(piece.first, from) && before(piece.first, to) ? xy + (piece.first - from) : nullptr;
            const int start = previous >= 0 ? previous : nodeAt(piece.first[0]);
            const int end = nodeAt(piece.first[piece.second - 1]);
            link(piece.first, pieceXY, piece.second, member, start, end);
            previous = end;
        }
        removeFirst(spokes[arcs[arc].start], arc);
        if (arcs[arc].end != arcs[arc].start)
            removeFirst(spokes[arcs[arc].end], arc);
        arcs[arc].alive = false;
    }

    // Storage for the vertices of pieces that are not runs of a line's own.
    std::vector<Point>& store()
    {
        m_store.emplace_back();
        return m_store.back();
    }

    std::pmr::memory_resource* memory() const { return m_memory; }

    Scratch<Arc> arcs;
    Scratch<SpokeList> spokes;

private:
    void grow()
    {
        m_slots.assign(2 * m_slots.size(), -1);
        m_mask = m_slots.size() - 1;
        for (std::size_t node = 0; node < spokes.size(); ++node) {
            std::size_t slot = Algorithm::exactPointHash(m_nodeXY[2 * node], m_nodeXY[2 * node + 1]) & m_mask;
            while (m_slots[slot] >= 0)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = static_cast<int>(node);
        }
    }

    std::pmr::memory_resource* m_memory;
    Scratch<int> m_slots;
    std::size_t m_mask = 0;
    Scratch<double> m_nodeXY;
    std::deque<std::vector<Point> > m_store;
};

typedef std::vector<std::pair<const Point*, std::uint32_t> > Pieces;

// A run of an arc's vertices, from its vertex from on, given to a small
// topology as a line of its own.
struct Part {
    int arc;
    std::uint32_t from;
    std::uint32_t count;
};

// The pieces of each part after the given topology step, in order along
// it; false when they do not run from its start to its end one after the
// other.
bool cutParts(Linking& linking, const std::vector<Part>& parts, bool selfStep, std::vector<Pieces>& cut)
{
    CuttingTopology cutting;
    // The arc-arc step packs the arc and node indexes from the lists: the
    // arcs and nodes entering need not be inserted one by one.
    if (!selfStep)
        cutting.topology().beginBuildInput();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Point* vertices = linking.arcs[parts[k].arc].points + parts[k].from;
        Geometries::GeoVectorT<Point> points;
        points.reserve(parts[k].count);
        for (std::uint32_t i = 0; i < parts[k].count; ++i)
            points.push_back(vertices[i]);
        // The arc takes the line over instead of a copy of it.
        LineString* line = GeometryFactory::createLineString(std::move(points));
        Algorithm::TopoArc* topoArc = Algorithm::TopoArc::createArc(line, true);
        if (topoArc == nullptr) {
            GeometryFactory::destoryGeometry(line);
            continue;
        }
        topoArc->setID(static_cast<int>(k));
        topoArc->setLayerID(0);
        cutting.topology().addTopoArc(topoArc, true, -1, -1);
    }
    if (selfStep) {
        cutting.topology().dealArcSelfIntersection();
    } else {
        cutting.topology().endBuildInput();
        cutting.topology().dealArcsIntersection();
    }

    std::vector<std::vector<const Algorithm::TopoArc*> > byPart(parts.size());
    for (const Algorithm::TopoArc* piece : cutting.topology().getTopoArcs()) {
        if (piece == nullptr || piece->getLineString() == nullptr)
            continue;
        const int k = piece->getID();
        if (k < 0 || static_cast<std::size_t>(k) >= parts.size())
            return false;
        byPart[k].push_back(piece);
    }
    cut.assign(parts.size(), Pieces());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Point* vertices = linking.arcs[parts[k].arc].points + parts[k].from;
        if (byPart[k].empty())
            return false;
        Point at = vertices[0];
        for (const Algorithm::TopoArc* piece : byPart[k]) {
            const auto& points = piece->getLineString()->getPoints();
            // Consecutive repeats go as the redundant-vertex step removes
            // them: the first and the last of a run stay.
            std::vector<Point>& kept = linking.store();
            kept.reserve(points.size());
            for (std::size_t i = 0; i < points.size(); ++i)
                if (kept.empty() || !(points[i] == kept.back()))
                    kept.push_back(points[i]);
            if (!(kept.back() == points[points.size() - 1]))
                kept.back() = points[points.size() - 1];
            if (kept.size() < 2 || !(kept.front() == at))
                return false;
            at = kept.back();
            cut[k].emplace_back(kept.data(), static_cast<std::uint32_t>(kept.size()));
        }
        if (!(at == vertices[parts[k].count - 1]))
            return false;
    }
    return true;
}

// Whether the build would still normalize or drop the piece.
bool changedByBuild(const std::pair<const Point*, std::uint32_t>& piece)
{
    return piece.first[0] == piece.first[piece.second - 1] && piece.second <= 3;
}

// The pieces of the arcs after the self-intersection step (selfStep) or
// the arc-arc step. The first cuts an arc only where two of its segments
// touch, the second only where a segment touches one of another arc or
// shares an end point with it. Where the contact check knows which
// segments of an arc touch (known(arc); touching(arc, k) for its segment k),
// only the stretch around them is given to the step: for the arc-arc step
// each run of touching segments with the segment before and after it, for
// the self-intersection step, whose segments may meet anywhere along the
// arc, one stretch from the segment before the first to the one after the
// last. The arc-arc step's cuts elsewhere are at vertices shared with
// another arc, where every arc is split later anyway; an end of a stretch
// lies on no touching segment, so no cut falls there. The pieces of the
// stretches are joined again with the vertices between them.
template <class Known, class Touching>
bool cutAtContacts(Linking& linking, const std::vector<int>& arcs, bool selfStep, Known known, Touching touching,
                   std::vector<Pieces>& cut)
{
    std::vector<Part> parts;
    // The first part of each arc, and one past its last.
    std::vector<std::size_t> firstPart(arcs.size() + 1, 0);
    for (std::size_t k = 0; k < arcs.size(); ++k) {
        firstPart[k] = parts.size();
        const int arc = arcs[k];
        const std::uint32_t segments = linking.arcs[arc].count - 1;
        if (!known(arc)) {
            parts.push_back(Part{arc, 0, segments + 1});
            continue;
        }
        const std::size_t before = parts.size();
        for (std::uint32_t i = 0; i < segments; ++i) {
            if (!touching(arc, i))
                continue;
            const std::uint32_t from = i > 0 ? i - 1 : 0;
            const std::uint32_t last = std::min(segments - 1, i + 1);
            // Runs meeting or sharing a vertex are one run.
            if (parts.size() > before && (selfStep || parts.back().from + parts.back().count - 1 >= from))
                parts.back().count = last + 2 - parts.back().from;
            else
                parts.push_back(Part{arc, from, last + 2 - from});
        }
        if (parts.size() == before)
            parts.push_back(Part{arc, 0, segments + 1});
    }
    firstPart[arcs.size()] = parts.size();
    std::vector<Pieces> partCut;
    if (!cutParts(linking, parts, selfStep, partCut))
        return false;

    cut.assign(arcs.size(), Pieces());
    std::vector<Point> joined;
    const auto keep = [&linking](std::vector<Point>& points) {
        std::vector<Point>& kept = linking.store();
        kept.swap(points);
        return std::pair<const Point*, std::uint32_t>(kept.data(), static_cast<std::uint32_t>(kept.size()));
    };
    for (std::size_t k = 0; k < arcs.size(); ++k) {
        const Arc& arc = linking.arcs[arcs[k]];
        const std::size_t first = firstPart[k];
        const std::size_t end = firstPart[k + 1];
        if (end == first + 1 && parts[first].from == 0 && parts[first].count == arc.count) {
            // The whole arc went as one part.
            cut[k] = partCut[first];
        } else {
            bool split = false;
            for (std::size_t p = first; p < end; ++p)
                split |= partCut[p].size() > 1;
            if (!split) {
                // Every run came back whole: so does the arc, as it is.
                cut[k].emplace_back(arc.points, arc.count);
            } else {
                // The vertices before the first run, then each run's pieces,
                // the first and last of them joined with the vertices up to
                // the run before and from the run after.
                joined.assign(arc.points, arc.points + parts[first].from);
                for (std::size_t p = first; p < end; ++p) {
                    const Pieces& pieces = partCut[p];
                    for (std::size_t j = 0; j < pieces.size(); ++j) {
                        if (j > 0) {
                            cut[k].push_back(keep(joined));
                            joined.clear();
                        }
                        joined.insert(joined.end(), pieces[j].first, pieces[j].first + pieces[j].second);
                    }
                    const std::uint32_t after = parts[p].from + parts[p].count;
                    const std::uint32_t upTo = p + 1 < end ? parts[p + 1].from : arc.count;
                    joined.insert(joined.end(), arc.points + after, arc.points + upTo);
                }
                cut[k].push_back(keep(joined));
                joined.clear();
            }
        }
        for (const auto& piece : cut[k])
            if (changedByBuild(piece))
                return false;
    }
    return true;
}

// The piece split further at its interior vertices shared with other arcs
// (shared(i) tells of vertex i).
template <class Shared>
void splitAtShared(const Point* points, std::uint32_t count, Shared shared, Pieces& out)
{
    std::uint32_t from = 0;
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        if (!shared(i))
            continue;
        out.emplace_back(points + from, i - from + 1);
        from = i;
    }
    out.emplace_back(points + from, count - from);
}

// The duplicate step at zero tolerance: arcs in the order of their ids
// (then of their making) take over the arcs at their start node that have
// the same ends, the same envelope and (beyond two vertices) lie on them;
// the kept arc lists the ids of those it took. Then, from the last node to
// the first, two arcs alone at a node that list the same features are
// joined there, the arc of the smaller id keeping the line. The passes
// repeat while some arc is taken over.
class DuplicateStep {
public:
    DuplicateStep(Linking& linking, const std::vector<Member>& members, Scratch<char>& nodeGone)
        : m_linking(linking), m_arcs(linking.arcs), m_spokes(linking.spokes), m_members(members), m_nodeGone(nodeGone),
          m_ends(linking.memory()), m_alive(linking.memory()), m_hasCommon(linking.memory())
    {
    }

    void run()
    {
        // Ends, life and taken-over ids of the arcs, kept apart from the
        // arcs: every pass asks about all of them.
        m_ends.resize(m_arcs.size());
        m_alive.resize(m_arcs.size());
        m_hasCommon.assign(m_arcs.size(), 0);
        for (std::size_t a = 0; a < m_arcs.size(); ++a) {
            m_ends[a] = std::make_pair(m_arcs[a].start, m_arcs[a].end);
            m_alive[a] = m_arcs[a].alive ? 1 : 0;
        }
        Scratch<char> candidate(m_linking.memory());
        if (!markCandidates(candidate))
            return;
        // The live arcs by id, then in the order they were made.
        int maxId = 0;
        for (const Member& member : m_members)
            maxId = std::max(maxId, member.index);
        Scratch<int> start(static_cast<std::size_t>(maxId) + 2, 0, m_linking.memory());
        std::size_t live = 0;
        for (std::size_t a = 0; a < m_arcs.size(); ++a)
            if (m_alive[a]) {
                ++start[static_cast<std::size_t>(idOf(static_cast<int>(a))) + 1];
                ++live;
            }
        for (std::size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        Scratch<int> sorted(live, m_linking.memory());
        for (std::size_t a = 0; a < m_arcs.size(); ++a)
            if (m_alive[a])
                sorted[static_cast<std::size_t>(start[static_cast<std::size_t>(idOf(static_cast<int>(a)))]++)] =
                    static_cast<int>(a);
        // Without a join, a pass over the same arcs takes over nothing more:
        // every duplicate still alive was alive when its arc took over.
        while (takeOverDuplicates(sorted, candidate)) {
            if (!joinAtSharedFeatureNodes() || !markCandidatesNearJoins(candidate))
                break;
        }
    }

private:
    int idOf(int arc) const { return m_members[m_arcs[arc].member].index; }

    bool endsWithin(int other, int arc) const
    {
        const auto& o = m_ends[other];
        const auto& e = m_ends[arc];
        return (o.first == e.first || o.first == e.second) && (o.second == e.first || o.second == e.second);
    }

    // Marks the live arcs that have another arc at their start node whose
    // ends are among theirs: only those can take over a duplicate. False
    // when no such pair has the same envelope either, when the step has
    // nothing to do.
    bool markCandidates(Scratch<char>& candidate) const
    {
        candidate.assign(m_arcs.size(), 0);
        bool any = false;
        for (std::size_t n = 0; n < m_spokes.size(); ++n)
            markCandidatesAt(static_cast<int>(n), candidate, any);
        return any;
    }

    // markCandidates after a join pass, at the end nodes of the arcs it
    // extended only. Elsewhere no arc and no spoke has changed since the
    // last take-over pass, which left no live arc with a duplicate among
    // its spokes: another pass would take over nothing there.
    bool markCandidatesNearJoins(Scratch<char>& candidate)
    {
        candidate.assign(m_arcs.size(), 0);
        bool any = false;
        for (int arc : m_extended)
            if (m_alive[arc]) {
                markCandidatesAt(m_ends[arc].first, candidate, any);
                markCandidatesAt(m_ends[arc].second, candidate, any);
            }
        m_extended.clear();
        return any;
    }

    void markCandidatesAt(int n, Scratch<char>& candidate, bool& any) const
    {
        const SpokeList& spokes = m_spokes[n];
        if (spokes.size() < 2)
            return;
        for (int a : spokes) {
            if (m_ends[a].first != n)
                continue;
            for (int other : spokes)
                if (other != a && endsWithin(other, a)) {
                    candidate[a] = 1;
                    if (!any && envelopeOf(m_arcs[a]) == envelopeOf(m_arcs[other]))
                        any = true;
                }
        }
    }

    LineString* lineOf(const Arc& arc) const
    {
        Geometries::GeoVectorT<Point> points;
        points.reserve(arc.count);
        for (std::uint32_t i = 0; i < arc.count; ++i)
            points.push_back(arc.points[i]);
        return GeometryFactory::createLineString(std::move(points));
    }

    bool isDuplicate(const Arc& arc, const Arc& other) const
    {
        auto isEnd = [&](int node) { return node == arc.start || node == arc.end; };
        if (!isEnd(other.start) || !isEnd(other.end))
            return false;
        if (envelopeOf(arc) != envelopeOf(other))
            return false;
        if (arc.count == 2 && other.count == 2)
            return true;
        const bool otherIsReference = other.count <= arc.count;
        LineString* reference = lineOf(otherIsReference ? other : arc);
        LineString* tested = lineOf(otherIsReference ? arc : other);
        const bool collinear = Algorithm::GeometryAlgorithm::polylineCollinear(
            reference, tested, 0.0, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
        GeometryFactory::destoryGeometry(reference);
        GeometryFactory::destoryGeometry(tested);
        return collinear;
    }

    bool takeOverDuplicates(const Scratch<int>& sorted, const Scratch<char>& candidate)
    {
        bool found = false;
        std::vector<int> duplicates;
        for (int a : sorted) {
            if (!candidate[a] || !m_alive[a])
                continue;
            duplicates.clear();
            for (int spoke : m_spokes[m_arcs[a].start])
                if (spoke != a && isDuplicate(m_arcs[a], m_arcs[spoke]))
                    duplicates.push_back(spoke);
            for (int d : duplicates) {
                if (idOf(d) != idOf(a)) {
                    m_arcs[a].common.push_back(0);
                    m_arcs[a].common.push_back(idOf(d));
                }
                m_arcs[a].common.insert(m_arcs[a].common.end(), m_arcs[d].common.begin(), m_arcs[d].common.end());
                m_hasCommon[a] = m_arcs[a].common.empty() ? 0 : 1;
                removeFirst(m_spokes[m_arcs[d].start], d);
                if (m_arcs[d].end != m_arcs[d].start)
                    removeFirst(m_spokes[m_arcs[d].end], d);
                m_arcs[d].alive = false;
                m_alive[d] = 0;
                found = true;
            }
        }
        return found;
    }

    std::set<std::pair<int, int> > features(int arc) const
    {
        std::set<std::pair<int, int> > all;
        const std::vector<int>& common = m_arcs[arc].common;
        for (std::size_t i = 0; i + 1 < common.size(); i += 2)
            all.insert(std::make_pair(common[i], common[i + 1]));
        all.insert(std::make_pair(0, idOf(arc)));
        return all;
    }

    // Whether some arcs were joined.
    bool joinAtSharedFeatureNodes()
    {
        bool joined = false;
        for (std::size_t n = m_spokes.size(); n-- > 0;) {
            if (m_nodeGone[n] || m_spokes[n].size() != 2)
                continue;
            int kept = m_spokes[n][0];
            int absorbed = m_spokes[n][1];
            if (!m_hasCommon[kept] || !m_hasCommon[absorbed])
                continue;
            const Arc& a = m_arcs[kept];
            const Arc& b = m_arcs[absorbed];
            if (kept == absorbed || a.start == a.end || b.start == b.end)
                continue;
            if (features(kept) != features(absorbed))
                continue;
            if (idOf(absorbed) < idOf(kept))
                std::swap(kept, absorbed);
            extend(kept, absorbed, static_cast<int>(n));
            m_extended.push_back(kept);
            const Arc& gone = m_arcs[absorbed];
            const int far = gone.start == static_cast<int>(n) ? gone.end : gone.start;
            removeFirst(m_spokes[far], absorbed);
            removeFirst(m_spokes[n], absorbed);
            m_arcs[absorbed].alive = false;
            m_alive[absorbed] = 0;
            m_nodeGone[n] = 1;
            joined = true;
        }
        return joined;
    }

    // The kept arc runs on over the absorbed one beyond the node.
    void extend(int kept, int absorbed, int node)
    {
        Arc& survivor = m_arcs[kept];
        const Arc& other = m_arcs[absorbed];
        std::vector<Point>& joined = m_linking.store();
        joined.reserve(survivor.count + other.count);
        const std::uint32_t m = other.count;
        int newEnd = -1;
        const bool atStart = survivor.start == node;
        if (atStart) {
            if (other.start == node) {
                for (std::uint32_t i = m; i-- > 1;)
                    joined.push_back(other.points[i]);
                newEnd = other.end;
            } else {
                for (std::uint32_t i = 0; i + 1 < m; ++i)
                    joined.push_back(other.points[i]);
                newEnd = other.start;
            }
            joined.insert(joined.end(), survivor.points, survivor.points + survivor.count);
        } else {
            joined.insert(joined.end(), survivor.points, survivor.points + survivor.count);
            if (other.start == node) {
                for (std::uint32_t i = 1; i < m; ++i)
                    joined.push_back(other.points[i]);
                newEnd = other.end;
            } else {
                for (std::uint32_t i = m - 1; i-- > 0;)
                    joined.push_back(other.points[i]);
                newEnd = other.start;
            }
        }
        survivor.points = joined.data();
        survivor.xy = nullptr;
        survivor.count = static_cast<std::uint32_t>(joined.size());
        SpokeList& spokes = m_spokes[newEnd];
        if (std::find(spokes.begin(), spokes.end(), kept) == spokes.end())
            spokes.push_back(kept);
        if (atStart)
            survivor.start = newEnd;
        else
            survivor.end = newEnd;
        m_ends[kept] = std::make_pair(survivor.start, survivor.end);
    }

    Linking& m_linking;
    Scratch<Arc>& m_arcs;
    Scratch<SpokeList>& m_spokes;
    const std::vector<Member>& m_members;
    Scratch<char>& m_nodeGone;
    Scratch<std::pair<int, int> > m_ends;
    Scratch<char> m_alive;
    Scratch<char> m_hasCommon;
    // The arcs the last join pass extended.
    std::vector<int> m_extended;
};

// About the bytes the join's working lists take for lines of `points`
// vertices in all: the contact check's copy of the vertices, its runs and
// grid, and per line its ends, about three arcs and two nodes with their
// flags, and the growing lists of shared ends and of the vertices hashed.
// The arena takes this as its first block; more blocks follow only if the
// lists outgrow it.
std::size_t scratchBytes(std::size_t lines, std::size_t points)
{
    const std::size_t runs = points / Contacts::kRun + lines;
    const std::size_t perPoint = sizeof(XY) + 1;
    // A run, its entries in about two grid cells, the cells' starts and
    // fill counters and flags.
    const std::size_t perRun = sizeof(Contacts::Run) + 2 * (3 * sizeof(std::uint32_t) + 1);
    const std::size_t perLine = 3 + sizeof(std::uint32_t) + sizeof(const Point*) + 4 * sizeof(double) +
                                3 * (sizeof(Arc) + 2 * sizeof(int) + 2 * sizeof(std::pair<int, int>) + 4) +
                                2 * (sizeof(SpokeList) + 2 * sizeof(double) + 1) + 8 * sizeof(int) +
                                6 * sizeof(Contacts::SharedEnd) + 6 * sizeof(VertexTable::Entry);
    return points * perPoint + runs * perRun + lines * perLine;
}

} // namespace

Route join(const std::vector<Member>& members, MultiLineString* joined,
           PolylinePlastic::IndexList& firsts, PolylinePlastic::SourceLists* sources, PolylinePlastic::IntList* ids)
{
    // One block for the working lists (freed only as the call ends): the
    // lists of a large input would otherwise be a few dozen blocks of
    // hundreds of kilobytes each, which the allocator maps or carves from
    // the top of its heap and hands back on every call.
    std::size_t points = 0;
    for (const Member& member : members)
        points += member.line->getPoints().size();
    std::pmr::monotonic_buffer_resource arena(scratchBytes(members.size(), points));
    Contacts contacts(&arena);
    if (!contacts.find(members))
        return Route::Topology;
    const Scratch<char>& self = contacts.self;
    const Scratch<char>& cross = contacts.cross;

    Linking linking(2 * members.size(), &arena);
    Scratch<Arc>& arcs = linking.arcs;
    Scratch<SpokeList>& spokes = linking.spokes;
    // Lines split at their shared vertices leave about three arcs a line
    // (the replaced ones stay in the list): reserved at once rather than
    // moved as the list grows.
    arcs.reserve(members.size() * 3);

    // Each line as an arc: its start node, then its end node.
    for (std::size_t m = 0; m < members.size(); ++m) {
        const int member = static_cast<int>(m);
        const double* first = contacts.end(member, 0);
        const double* last = contacts.end(member, 1);
        const int start = linking.nodeAt(first[0], first[1]);
        const int end = linking.nodeAt(last[0], last[1]);
        linking.link(contacts.points(member), contacts.xy(member), contacts.count(member), member, start, end);
    }

    // The lines touching themselves, cut by the self-intersection step in
    // line order; their pieces go to the end of the arc list.
    std::vector<int> selfArcs;
    for (std::size_t m = 0; m < members.size(); ++m)
        if (self[m])
            selfArcs.push_back(static_cast<int>(m));
    if (!selfArcs.empty()) {
        std::vector<Pieces> cut;
        const auto known = [](int) { return true; };
        const auto touching = [&contacts](int arc, std::uint32_t segment) {
            return contacts.touchesItsLine(arc, segment);
        };
        if (!cutAtContacts(linking, selfArcs, true, known, touching, cut))
            return Route::Topology;
        for (std::size_t k = 0; k < selfArcs.size(); ++k)
            if (cut[k].size() > 1)
                linking.replace(selfArcs[k], cut[k]);
    }

    // The arcs of lines crossing others, cut by the arc-arc step among
    // themselves.
    Scratch<int> order(&arena);
    for (std::size_t a = 0; a < arcs.size(); ++a)
        if (arcs[a].alive)
            order.push_back(static_cast<int>(a));
    std::vector<int> crossArcs;
    Scratch<int> crossSlot(arcs.size(), -1, &arena);
    for (int a : order)
        if (cross[arcs[a].member]) {
            crossSlot[a] = static_cast<int>(crossArcs.size());
            crossArcs.push_back(a);
        }
    // The arc made for a line that does not touch itself is the line: the
    // contact check knows which of its segments touch another line.
    const auto known = [&](int arc) { return static_cast<std::size_t>(arc) < members.size() && !self[arc]; };
    const auto touching = [&contacts](int arc, std::uint32_t segment) { return contacts.touchesOther(arc, segment); };
    std::vector<Pieces> crossCut;
    if (!crossArcs.empty() && !cutAtContacts(linking, crossArcs, false, known, touching, crossCut))
        return Route::Topology;

    // Every arc is then split at the interior vertices it shares with
    // another arc (of those before the arc-arc step). The vertices of the
    // touched lines' arcs are hashed with the arcs they lie on; an untouched
    // line's vertex can only equal one of theirs, or one of the cut pieces',
    // in a grid cell that holds such a vertex, so only those are hashed too.
    // Untouched lines share other vertices only where the contact check
    // found their segments sharing an end point.
    Scratch<char> touchedCell(contacts.cellCount(), 0, &arena);
    std::size_t touchedVertices = 0;
    for (int a : order)
        if (!contacts.plain(arcs[a].member))
            touchedVertices += arcs[a].count;
    VertexTable sharing(touchedVertices, &arena);
    for (int a : order) {
        const Arc& arc = arcs[a];
        if (contacts.plain(arc.member))
            continue;
        for (std::uint32_t k = 0; k < arc.count; ++k) {
            touchedCell[contacts.cellOf(arc.points[k])] = 1;
            sharing.addOwner(arc.points[k], a);
        }
    }
    for (const Pieces& pieces : crossCut)
        for (const auto& piece : pieces)
            for (std::uint32_t k = 0; k < piece.second; ++k)
                touchedCell[contacts.cellOf(piece.first[k])] = 1;
    if (touchedVertices > 0) {
        std::vector<std::pair<int, std::uint32_t> > hashed;
        for (const Contacts::Run& run : contacts.runs()) {
            if (!contacts.plain(run.member))
                continue;
            bool near = false;
            for (std::size_t r = run.row0; r <= run.row1 && !near; ++r)
                for (std::size_t c = run.column0; c <= run.column1 && !near; ++c)
                    near = touchedCell[r * contacts.columns() + c] != 0;
            if (!near)
                continue;
            // A plain line's arc is the one made for it; the run's packed
            // vertices are the line's.
            for (std::uint32_t k = 0; k <= run.count; ++k)
                if (touchedCell[contacts.cellOf(run.points[k])]) {
                    sharing.addOwner(run.points[k], run.member);
                    hashed.emplace_back(run.member, run.first + k);
                }
        }
        for (const auto& vertex : hashed)
            if (sharing.shared(contacts.vertex(vertex.first, vertex.second)))
                contacts.markSharedWithPlain(vertex.first, vertex.second);
    }

    // Split from the last arc to the first, as the arc-arc step splits.
    Pieces pieces;
    for (std::size_t k = order.size(); k-- > 0;) {
        const int a = order[k];
        pieces.clear();
        const auto byHash = [&](const Point* points) {
            return [&sharing, points](std::uint32_t i) { return sharing.shared(points[i]); };
        };
        if (crossSlot[a] >= 0) {
            for (const auto& piece : crossCut[crossSlot[a]])
                splitAtShared(piece.first, piece.second, byHash(piece.first), pieces);
        } else if (contacts.plain(arcs[a].member)) {
            const int member = arcs[a].member;
            splitAtShared(arcs[a].points, arcs[a].count,
                          [&contacts, member](std::uint32_t i) { return contacts.sharedWithPlain(member, i); }, pieces);
        } else {
            splitAtShared(arcs[a].points, arcs[a].count, byHash(arcs[a].points), pieces);
        }
        if (pieces.size() < 2)
            continue;
        // A plain line's vertices are all distinct (the contact check takes
        // a line through one point twice as touching itself): no piece of
        // it is closed.
        const bool plain = contacts.plain(arcs[a].member);
        if (!plain)
            for (const auto& piece : pieces)
                if (piece.second < 2 || changedByBuild(piece))
                    return Route::Topology;
        linking.replace(a, pieces);
    }

    Scratch<char> nodeGone(spokes.size(), 0, &arena);
    DuplicateStep(linking, members, nodeGone).run();

    auto lengthOf = [&](const Arc& arc) {
        // Read just before the walk copies the same vertices.
        const auto along = [&arc](const auto* points) {
            double length = 0.0;
            for (std::uint32_t i = 1; i < arc.count; ++i) {
                // As Point::Distance measures.
                const double dx = points[i - 1].getX() - points[i].getX();
                const double dy = points[i - 1].getY() - points[i].getY();
                length += std::sqrt(dy * dy + dx * dx);
            }
            return length;
        };
        return arc.xy != nullptr ? along(arc.xy) : along(arc.points);
    };
    // Which arcs are still free to take, kept apart from the arcs: the walk
    // asks about every spoke it passes.
    Scratch<char> free(arcs.size(), &arena);
    for (std::size_t a = 0; a < arcs.size(); ++a)
        free[a] = arcs[a].alive ? 1 : 0;
    auto isFree = [&](int arc) { return free[arc] != 0; };

    // The walk of the topological join: start nodes with one free spoke in
    // node order, then nodes with any free spoke; each line follows the
    // first free spoke at every node of more than one spoke.
    std::size_t single = 0;
    std::size_t any = 0;
    const std::size_t nodeCount = spokes.size();
    // The arcs of a line and whether each is walked from its start.
    std::vector<std::pair<int, bool> > chain;
    while (true) {
        int start = -1;
        int startArc = -1;
        for (; single < nodeCount && start < 0; ++single)
            if (!nodeGone[single] && spokes[single].size() == 1 && isFree(spokes[single][0])) {
                start = static_cast<int>(single);
                startArc = spokes[single][0];
            }
        if (start < 0) {
            for (; any < nodeCount && start < 0; ++any) {
                if (nodeGone[any])
                    continue;
                for (int spoke : spokes[any])
                    if (isFree(spoke)) {
                        start = static_cast<int>(any);
                        startArc = spoke;
                        break;
                    }
            }
            // The cursor stays on a node that may have more free spokes.
            if (start >= 0)
                --any;
        } else {
            --single;
        }
        if (start < 0)
            break;

        Arc& first = arcs[startArc];
        const int firstIndex = members[first.member].index;
        firsts.push_back(static_cast<unsigned long long>(firstIndex));
        free[startArc] = 0;
        if (ids != nullptr)
            for (int value : first.common)
                ids->push_back(value);

        const bool startReversed = first.start != start;
        std::size_t total = first.count;

        chain.clear();
        chain.emplace_back(startArc, !startReversed);
        int last = startArc;
        int node = startReversed ? first.start : first.end;
        while (spokes[node].size() != 1) {
            int next = -1;
            for (int spoke : spokes[node])
                if (spoke != last && isFree(spoke)) {
                    next = spoke;
                    break;
                }
            // A loop stays free: it would end the line where it began.
            if (next < 0 || next == startArc || arcs[next].start == arcs[next].end)
                break;
            Arc& arc = arcs[next];
            free[next] = 0;
            if (ids != nullptr)
                for (int value : arc.common)
                    ids->push_back(value);
            const bool forward = arc.start == node;
            total += arc.count - 1;
            chain.emplace_back(next, forward);
            last = next;
            node = forward ? arc.end : arc.start;
        }
        // One arc keeps its own direction; several follow the majority of
        // the length walked.
        // Arcs all walked one way leave the other sum at 0 (every arc has a
        // length above 0): the line keeps that way, and nothing need be
        // measured.
        bool reversed = startReversed;
        bool mixed = false;
        for (std::size_t k = 1; k < chain.size() && !mixed; ++k)
            mixed = chain[k].second != chain[0].second;
        if (mixed) {
            double along = 0.0;
            double against = 0.0;
            for (const auto& link : chain)
                (link.second ? along : against) += lengthOf(arcs[link.first]);
            reversed = !(along > against);
        }

        // The arcs' vertices in the walk's order, each arc after the first
        // without the vertex it shares with the one before; a reversed line
        // takes the arcs from the last, each without that same vertex.
        // Made whole and then filled in: a vertex made from the packed copy
        // equals a copy of the point (the copy check leaves out lines
        // whose points would differ), and is read from half the memory.
        Geometries::GeoVectorT<Point> vertices;
        vertices.resize(total);
        Point* out = vertices.data();
        const auto put = [&out](const Arc& arc, bool forward, std::uint32_t from, std::uint32_t to) {
            // Vertices from to to (exclusive) of the arc as walked.
            if (from >= to)
                return;
            if (arc.xy != nullptr) {
                const XY* xy = arc.xy;
                if (forward) {
                    for (std::uint32_t k = from; k < to; ++k, ++out) {
                        out->setX(xy[k].x);
                        out->setY(xy[k].y);
                    }
                } else {
                    for (std::uint32_t k = arc.count - 1 - from; k + 1 > arc.count - to; --k, ++out) {
                        out->setX(xy[k].x);
                        out->setY(xy[k].y);
                    }
                }
            } else if (forward) {
                out = std::copy(arc.points + from, arc.points + to, out);
            } else {
                for (std::uint32_t k = arc.count - 1 - from; k + 1 > arc.count - to; --k)
                    *out++ = arc.points[k];
            }
        };
        if (!reversed) {
            put(arcs[chain[0].first], chain[0].second, 0, arcs[chain[0].first].count);
            for (std::size_t k = 1; k < chain.size(); ++k)
                put(arcs[chain[k].first], chain[k].second, 1, arcs[chain[k].first].count);
        } else {
            for (std::size_t k = chain.size(); k-- > 1;) {
                const Arc& arc = arcs[chain[k].first];
                put(arc, !chain[k].second, 0, arc.count - 1);
            }
            put(arcs[chain[0].first], !chain[0].second, 0, arcs[chain[0].first].count);
        }
        assert(out == vertices.data() + total);
        joined->addLineString(GeometryFactory::createLineString(std::move(vertices)), true);
        if (sources != nullptr) {
            Algorithm::AlgorithmVectorT<int> source;
            source.reserve(chain.size());
            for (const auto& link : chain)
                source.push_back(members[arcs[link.first].member].index);
            sources->push_back(source);
        }
    }
    return Route::Direct;
}

} // namespace DirectJoin
} // namespace CartoKernel
} // namespace Vel
