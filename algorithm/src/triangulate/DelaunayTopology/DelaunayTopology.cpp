#include <Algorithm/triangulate/DelaunayTopology.h>

#include <Algorithm/triangulate/DelaunayTriangleLists.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/PointZ.h>
#include <Geometries/Polygon.h>

#include "index/LargeTableAllocator.h"
#include "triangulate/RecycledBlocks.h"
#include "triangulate/TriTopoSlotPool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::Point;
using Geometries::PointZ;

namespace {

// The constrained partners of every node, listed node by node: a segment
// is found among the few partners of one of its ends, in a list far smaller
// than a table of pairs. Positions and nodes take 32 bits (four billion
// nodes would not fit in memory), so that the lists, read at every new arc,
// stay small.
class ConstrainedPartners {
public:
    // The segments of the last run, both ways round; with a count limit
    // only that many from the start of the list. Ends at or beyond the node
    // count name no node and are left out. Nothing when not needed.
    ConstrainedPartners(const Delaunay::DelaunayTriangulation& record, unsigned long long limit,
                        unsigned long long nodeCount, bool needed)
    {
        if (!needed || record.constrainLines.empty())
            return;
        const Delaunay::IndexList& segments = record.constrainLines[0];
        unsigned long long count = segments.size() / 2;
        if (limit != 0)
            count = std::min(count, limit);
        if (count == 0)
            return;
        m_start.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
        for (unsigned long long p = 0; p < count; ++p) {
            const unsigned long long a = segments[2 * p];
            const unsigned long long b = segments[2 * p + 1];
            if (a < nodeCount && b < nodeCount) {
                ++m_start[a + 1];
                ++m_start[b + 1];
            }
        }
        for (std::size_t i = 1; i < m_start.size(); ++i)
            m_start[i] += m_start[i - 1];
        m_partners.resize(m_start.back());
        std::vector<std::uint32_t> next(m_start.begin(), m_start.end() - 1);
        for (unsigned long long p = 0; p < count; ++p) {
            const unsigned long long a = segments[2 * p];
            const unsigned long long b = segments[2 * p + 1];
            if (a < nodeCount && b < nodeCount) {
                m_partners[next[a]++] = static_cast<std::uint32_t>(b);
                m_partners[next[b]++] = static_cast<std::uint32_t>(a);
            }
        }
    }

    bool contains(unsigned long long a, unsigned long long b) const
    {
        if (a + 1 >= m_start.size())
            return false;
        for (std::uint32_t i = m_start[a]; i < m_start[a + 1]; ++i) {
            if (m_partners[i] == b)
                return true;
        }
        return false;
    }

private:
    std::vector<std::uint32_t> m_start;
    std::vector<std::uint32_t> m_partners;
};

// A T constructed in a slot of the pool, which is made on first use.
template <class T, class... Args>
T* makeInPool(TriTopoSlotPool*& pool, Args&&... args)
{
    if (!pool)
        pool = new TriTopoSlotPool(sizeof(T));
    void* slot = pool->allocate();
    try {
        return ::new (slot) T(std::forward<Args>(args)...);
    } catch (...) {
        TriTopoSlotPool::release(slot);
        throw;
    }
}

void reservePool(TriTopoSlotPool*& pool, std::size_t objectSize, std::size_t count)
{
    if (count == 0)
        return;
    if (!pool)
        pool = new TriTopoSlotPool(objectSize);
    pool->reserve(count);
}

// Room for size entries in the list; a list that grows by small builds
// still grows by doubling, not by exactly what each build adds.
template <class List>
void reserveGrowing(List& list, std::size_t size)
{
    if (size > list.capacity()) {
        list.reserve(std::max(size, 2 * list.capacity()));
        // Filled from end to end next.
        LargeTableBlocks::adviseRoomHugePages(list);
    }
}

void releasePool(TriTopoSlotPool*& pool, bool entitiesDeleted)
{
    // An entity taken out of the lists without being deleted keeps its
    // pool alive.
    if (pool && entitiesDeleted && pool->live() == 0)
        pool->releaseAll();
    else
        TriTopoSlotPool::detach(pool);
}

// The most nodes a topology keeps for its next build.
constexpr std::size_t kMaxSpareNodes = 1 << 16;

// A run of entity pointers of one of the topology's lists.
template <class T>
struct EntityRun {
    T* const* first;
    std::size_t count;
};

template <class List>
EntityRun<typename std::remove_pointer<typename List::value_type>::type> runOf(const List& list)
{
    return {list.data(), list.size()};
}

// Deletes the entities of the runs. When they hold every live slot of the
// pool, the pool's entities are destroyed in place and its blocks let go at
// once, instead of every slot going back to the free list first; the
// pointers then dangle as after any delete. The lists stay as they are.
template <class T>
void deleteListed(std::initializer_list<EntityRun<T> > runs, TriTopoSlotPool* pool)
{
    std::size_t pooled = 0;
    std::size_t listed = 0;
    // Told by address: the entities are not visited for it.
    if (pool && pool->live() > 0) {
        for (const EntityRun<T>& run : runs)
            pooled += pool->countHeld(run.first, run.count, listed);
    }
    std::size_t block = 0;
    const bool inPlace = pooled > 0 && pooled == pool->live();
    // Entities of the pool alone, with nothing to destroy, go with its
    // blocks untouched.
    if (inPlace && listed == pooled && std::is_trivially_destructible<T>::value) {
        pool->discardAll();
        return;
    }
    for (const EntityRun<T>& run : runs) {
        for (std::size_t i = 0; i < run.count; ++i) {
            T* item = run.first[i];
            if (inPlace && item && pool->holds(item, block))
                item->~T();
            else
                delete item;
        }
    }
    if (inPlace)
        pool->discardAll();
}

// The edge marks of the record when the build reads its edges from them:
// flat lists, every triangle listing its neighbours and every entry marked
// (see the record); null when it does not.
const unsigned char* edgeMarksRead(const Delaunay::DelaunayTriangulation& record, const DelaunayTriangleLists& input)
{
    const bool flat = record.triangles.empty() && !record.flatTriangles.empty();
    return flat && input.withNeighbours() == input.count() &&
                   record.flatEdgeMarks.size() == record.flatTriangles.size()
               ? record.flatEdgeMarks.data()
               : nullptr;
}

TriTopoNode* otherEnd(TriTopoArc* arc, const TriTopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// The noted points (x, y after x, y) of a triangle entry's three corners.
__attribute__((always_inline)) inline void cornersOf(const double* points, const std::uint32_t corners[3],
                                                     const double* p[3])
{
    for (int k = 0; k < 3; ++k)
        p[k] = points + 2 * static_cast<std::size_t>(corners[k]);
}

// The centre of three corners along one axis, summed in the order of
// TriTopoPolygon::getCenter, so that it is the same bit for bit.
__attribute__((always_inline)) inline double centreOf(double u, double v, double w)
{
    return (w + (v + u)) / 3.0;
}

// The box of the triangle with the corners and its centre as
// TriTopoPolygon::getCenter computes it (the first two corners summed
// either way round give the same centre).
template <class Box>
__attribute__((always_inline)) inline void fillTriangleBox(const double* const p[3], Box& box)
{
    for (int axis = 0; axis < 2; ++axis) {
        const double u = p[0][axis];
        const double v = p[1][axis];
        const double w = p[2][axis];
        box.min[axis] = std::min(u, std::min(v, w));
        box.max[axis] = std::max(u, std::max(v, w));
        box.centre[axis] = centreOf(u, v, w);
    }
}

} // namespace

// The box as the index keeps it and the centre as TriTopoPolygon::getCenter
// computes it, from the corners in the triangle's node order. Inline: the
// centre index reads every entry three times.
__attribute__((always_inline)) inline DelaunayTopology::TriangleBox
DelaunayTopology::boxOf(const TriangleEntry& entry) const
{
    const double* p[3];
    cornersOf(m_notedPoints.data(), entry.corners, p);
    TriangleBox box;
    fillTriangleBox(p, box);
    box.item = entry.item;
    return box;
}

__attribute__((always_inline)) inline DelaunayTopology::TriangleBox
DelaunayTopology::TriangleBoxes::operator[](std::size_t i) const
{
    return topology->boxOf(topology->m_triangleEntries[i]);
}

__attribute__((always_inline)) inline TriTopoPolygon* DelaunayTopology::TriangleBoxes::item(std::size_t i) const
{
    return topology->m_triangleEntries[i].item;
}

__attribute__((always_inline)) inline void DelaunayTopology::TriangleBoxes::fetch(std::size_t i) const
{
    const double* p[3];
    cornersOf(topology->m_notedPoints.data(), topology->m_triangleEntries[i].corners, p);
    for (int k = 0; k < 3; ++k)
        __builtin_prefetch(p[k]);
}

// The centres of the listed triangles in a uniform grid of one cell a
// centre, filled by one counting pass: a run of window searches needs no
// tree, and a small window visits only the few cells it covers. Finer
// cells (the triangles of mapped features crowd into few places) would
// spare a window few centres outside it for the starts of cells written
// and read on a large triangulation: at four cells a centre the flagging
// of a building layer's triangles missed the cache half as often again.
class TriangleCentreGrid {
public:
    // A centre with its triangle, or, for a centre outside the triangle's
    // box (a rounded centre of a degenerate triangle may lie just outside
    // it), with its entry in the index list, whose box a window holding the
    // centre may miss: the triangle's address when the centre lies in the
    // box (an address of an aligned object, its lowest bit clear), else
    // the entry shifted up by one with the lowest bit set. Three words: a
    // large triangulation's grid is a third smaller than with the triangle
    // and the entry side by side.
    struct Centre {
        double x;
        double y;
        std::uintptr_t ref;

        bool inBox() const { return (ref & 1u) == 0; }
        TriTopoPolygon* item() const { return reinterpret_cast<TriTopoPolygon*>(ref); }
        std::uint32_t entry() const { return static_cast<std::uint32_t>(ref >> 1); }
    };
    static_assert(alignof(TriTopoPolygon) > 1, "a triangle's address leaves the lowest bit clear");

    // The centres of the index entries (min, max and centre of each
    // triangle's corners, and the triangle): each entry's box is read off
    // its corners once, in the first pass, which keeps the centre and
    // whether the box holds it in lists read in turn by the two passes
    // that place the centres (the cells, then the places).
    template <class Entries>
    explicit TriangleCentreGrid(const Entries& entries)
    {
        const std::size_t count = entries.size();
        double minX = HUGE_VAL;
        double minY = HUGE_VAL;
        double maxX = -HUGE_VAL;
        double maxY = -HUGE_VAL;
        std::unique_ptr<double[]> centres(new double[2 * count]);
        std::unique_ptr<bool[]> inBox(new bool[count]);
        // The entries come in the triangulation's face order, their corners
        // anywhere among the points: those of an entry some way on are
        // asked for ahead.
        constexpr std::size_t kCornersAhead = 16;
        for (std::size_t i = 0; i < count; ++i) {
            if (i + kCornersAhead < count)
                entries.fetch(i + kCornersAhead);
            const auto& entry = entries[i];
            const double x = entry.centre[0];
            const double y = entry.centre[1];
            centres[2 * i] = x;
            centres[2 * i + 1] = y;
            inBox[i] = entry.min[0] <= x && x <= entry.max[0] && entry.min[1] <= y && y <= entry.max[1];
            // Written so that a NaN coordinate changes no bound.
            if (x < minX)
                minX = x;
            if (x > maxX)
                maxX = x;
            if (y < minY)
                minY = y;
            if (y > maxY)
                maxY = y;
        }
        m_minX = minX;
        m_minY = minY;
        const double width = maxX - minX;
        const double height = maxY - minY;
        const double cells = std::max(1.0, static_cast<double>(count) * 1.0);
        // At most 4096 cells a side, and one column (row) across an extent
        // of zero or one that is not finite.
        const auto cellsAlong = [](double extent, double side) -> std::size_t {
            if (!(extent > 0.0) || !std::isfinite(extent) || !(side > 0.0) || !std::isfinite(side))
                return 1;
            return static_cast<std::size_t>(std::min(4096.0, std::floor(extent / side) + 1.0));
        };
        if (width > 0.0 && height > 0.0) {
            const double side = std::sqrt(width * height / cells);
            m_columns = cellsAlong(width, side);
            m_rows = cellsAlong(height, side);
        } else {
            m_columns = cellsAlong(width, width / cells);
            m_rows = cellsAlong(height, height / cells);
        }
        m_scaleX = m_columns > 1 ? static_cast<double>(m_columns) / width : 0.0;
        m_scaleY = m_rows > 1 ? static_cast<double>(m_rows) / height : 0.0;

        // Counted into the slot after each cell, summed up to the starts,
        // and placed moving each cell's start up to the next cell's; the
        // starts are then moved back by one cell. The centres are written
        // once, in their places.
        std::unique_ptr<std::uint32_t[]> cellOf(new std::uint32_t[count]);
        m_start.assign(m_columns * m_rows + 1, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t cell = row(centres[2 * i + 1]) * m_columns + column(centres[2 * i]);
            cellOf[i] = static_cast<std::uint32_t>(cell);
            ++m_start[cell + 1];
        }
        for (std::size_t i = 1; i < m_start.size(); ++i)
            m_start[i] += m_start[i - 1];
        m_centres.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            Centre& c = m_centres[m_start[cellOf[i]]++];
            c.x = centres[2 * i];
            c.y = centres[2 * i + 1];
            c.ref = inBox[i] ? reinterpret_cast<std::uintptr_t>(entries.item(i)) : (std::uintptr_t(i) << 1) | 1u;
        }
        for (std::size_t i = m_start.size() - 1; i > 0; --i)
            m_start[i] = m_start[i - 1];
        m_start[0] = 0;
    }

    // The centres in the closed window.
    template <class Visit>
    void query(const double* min, const double* max, Visit&& visit) const
    {
        const std::size_t c0 = column(min[0]);
        const std::size_t c1 = column(max[0]);
        const std::size_t r0 = row(min[1]);
        const std::size_t r1 = row(max[1]);
        for (std::size_t r = r0; r <= r1; ++r) {
            std::size_t i = m_start[r * m_columns + c0];
            const std::size_t last = m_start[r * m_columns + c1 + 1];
            while (i < last) {
                // The run of the row's cells within one block.
                const Centre* block = m_centres.block(i);
                const std::size_t end = std::min(last, m_centres.blockEnd(i));
                for (; i < end; ++i) {
                    const Centre& c = block[i & CentreBlocks::kMask];
                    if (!(c.x > max[0] || min[0] > c.x || c.y > max[1] || min[1] > c.y))
                        visit(c);
                }
            }
        }
    }

private:
    // The same monotone map for centres and window bounds, so a centre in
    // a window lies in a cell between those of the window's corners.
    static std::size_t cellAlong(double value, double origin, double scale, std::size_t count)
    {
        const double t = (value - origin) * scale;
        if (!(t > 0.0))
            return 0;
        if (t >= static_cast<double>(count - 1))
            return count - 1;
        return static_cast<std::size_t>(t);
    }
    std::size_t column(double x) const { return cellAlong(x, m_minX, m_scaleX, m_columns); }
    std::size_t row(double y) const { return cellAlong(y, m_minY, m_scaleY, m_rows); }

    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_scaleX = 0.0;
    double m_scaleY = 0.0;
    std::size_t m_columns = 1;
    std::size_t m_rows = 1;
    // Positions in 32 bits: a topology of four billion triangles would not
    // fit in memory.
    std::vector<std::uint32_t> m_start;

    // The centres in blocks of the size the topology's entities are kept
    // in (RecycledBlocks.h). A grid that goes while a build is under way
    // leaves its blocks to the entities that build makes next: its pages,
    // touched already, then hold entities instead of being given back to
    // the system while fresh ones are mapped for those.
    class CentreBlocks {
    public:
        static constexpr unsigned kShift = 17;
        static constexpr std::size_t kMask = (std::size_t(1) << kShift) - 1;
        static_assert(sizeof(Centre) << kShift <= kRecycledBlockBytes && alignof(Centre) <= 64,
                      "a block holds the centres it is given");

        CentreBlocks() = default;
        CentreBlocks(const CentreBlocks&) = delete;
        CentreBlocks& operator=(const CentreBlocks&) = delete;
        ~CentreBlocks()
        {
            const bool keep = RecycledBlocksWanted::now();
            for (Centre* block : m_blocks) {
                if (keep)
                    keepRecycledBlock(block);
                else
                    freeRecycledBlock(block);
            }
        }

        // Room for count centres, their values unset; only on an empty list.
        void resize(std::size_t count)
        {
            m_blocks.reserve((count + kMask) >> kShift);
            for (std::size_t made = 0; made < count; made += kMask + 1)
                m_blocks.push_back(static_cast<Centre*>(newRecycledBlock()));
        }
        Centre& operator[](std::size_t i) { return m_blocks[i >> kShift][i & kMask]; }
        // The block holding centre i, and the position after its last.
        const Centre* block(std::size_t i) const { return m_blocks[i >> kShift]; }
        static std::size_t blockEnd(std::size_t i) { return (i | kMask) + 1; }

    private:
        std::vector<Centre*> m_blocks;
    };
    CentreBlocks m_centres;
};

// ---- Construction and release ----------------------------------------------

DelaunayTopology::DelaunayTopology()
    : m_tinyAreaScale(1e-5), m_triangleSkeletonMode(1), m_constrainLineCount(0)
{
}

DelaunayTopology::DelaunayTopology(const GeoVectorT<Point>& points, const AlgorithmVectorT<int>& attributes)
    : DelaunayTopology()
{
    addPoints(points, attributes);
}

DelaunayTopology::DelaunayTopology(const GeoVectorT<Point>& points, const AlgorithmVectorT<int>& attributes,
                                   const Delaunay::IndexLists& lines)
    : DelaunayTopology()
{
    addPoints(points, attributes);
    addConstrainLine(lines);
}

DelaunayTopology::~DelaunayTopology()
{
    // Nothing is built here again: the listed nodes go with the spare ones,
    // the arcs and the triangles, their pools' blocks all at once when
    // nothing taken out of the lists lives in them.
    deleteListed<TriTopoNode>({runOf(m_nodes), runOf(m_spareNodes)}, m_nodePool);
    deleteListed<TriTopoArc>({runOf(m_arcs)}, m_arcPool);
    deleteListed<TriTopoPolygon>({runOf(m_triangles)}, m_trianglePool);
    m_spareNodes.clear();
    m_nodes.clear();
    m_arcs.clear();
    m_triangles.clear();
    clear(true);
    TriTopoSlotPool::detach(m_nodePool);
    TriTopoSlotPool::detach(m_arcPool);
    TriTopoSlotPool::detach(m_trianglePool);
}

TriTopoNode* DelaunayTopology::newNode()
{
    return makeInPool<TriTopoNode>(m_nodePool);
}

TriTopoNode* DelaunayTopology::newNode(const Point& point)
{
    return makeInPool<TriTopoNode>(m_nodePool, point);
}

TriTopoArc* DelaunayTopology::newArc()
{
    return makeInPool<TriTopoArc>(m_arcPool);
}

TriTopoPolygon* DelaunayTopology::newTriangle()
{
    return makeInPool<TriTopoPolygon>(m_trianglePool);
}

void DelaunayTopology::reservePools(std::size_t nodes, std::size_t arcs, std::size_t triangles)
{
    reservePool(m_nodePool, sizeof(TriTopoNode), nodes);
    reservePool(m_arcPool, sizeof(TriTopoArc), arcs);
    reservePool(m_trianglePool, sizeof(TriTopoPolygon), triangles);
}

TriTopoNode* DelaunayTopology::takeNode(const Point& point)
{
    if (m_spareNodes.empty())
        return newNode(point);
    TriTopoNode* node = m_spareNodes.back();
    m_spareNodes.pop_back();
    node->setPoint(point);
    return node;
}

void DelaunayTopology::dropSpareNodes()
{
    for (TriTopoNode* node : m_spareNodes)
        delete node;
    m_spareNodes.clear();
}

void DelaunayTopology::releasePools(bool entitiesDeleted)
{
    // The node pool stays as it is while the spare nodes are all that
    // lives in it.
    if (!m_spareNodes.empty() && !(entitiesDeleted && m_nodePool && m_nodePool->live() == m_spareNodes.size()))
        dropSpareNodes();
    if (m_spareNodes.empty())
        releasePool(m_nodePool, entitiesDeleted);
    releasePool(m_arcPool, entitiesDeleted);
    releasePool(m_trianglePool, entitiesDeleted);
}

DelaunayTopology* DelaunayTopology::create()
{
    return new DelaunayTopology();
}

void DelaunayTopology::destroy(DelaunayTopology*& topology)
{
    delete topology;
    topology = nullptr;
}

// ---- Input and build -------------------------------------------------------

const std::string& DelaunayTopology::getLastBuildMessage() const
{
    static const std::string none;
    return m_delaunay ? m_delaunay->getLastMessage() : none;
}

Delaunay& DelaunayTopology::triangulation()
{
    if (!m_delaunay) {
        m_delaunay = std::make_unique<Delaunay>();
        // Only the build reads the record: the flat form spares two heap
        // lists a triangle.
        m_delaunay->setFlatLists(true);
    }
    return *m_delaunay;
}

void DelaunayTopology::addPoints(const GeoVectorT<Point>& points, const AlgorithmVectorT<int>& attributes)
{
    GeoVectorT<PointZ> attributed;
    // A short attribute list covers only the points it has values for.
    const std::size_t count = std::min<std::size_t>(points.size(), attributes.size());
    attributed.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        attributed.push_back(PointZ(points[i].getX(), points[i].getY(), attributes[i]));
    triangulation().addPoints(attributed);
}

void DelaunayTopology::addConstrainLine(const Delaunay::IndexLists& lines)
{
    triangulation().addConstrainLine(lines);
}

void DelaunayTopology::addGeometry(const Geometries::Geometry* geometry, double value, bool constrained, bool holes)
{
    triangulation().addGeometry(geometry, value, constrained, holes);
}

void DelaunayTopology::reservePoints(unsigned long long count, double value)
{
    triangulation().reservePoints(count, value);
}

void DelaunayTopology::buildDelaunayTopology(Delaunay::DelaunayType type, bool flag, const char* switches)
{
    Delaunay& delaunay = triangulation();
    // The blocks the run's mesh leaves go to the entities made from it;
    // those the build does not take are freed after it, also when it throws.
    const RecycledBlocksWanted recycled;
    delaunay.buildDelaunayTriangulation(type, switches);
    buildDelaunayTopology(delaunay, flag);
    // Only the build reads the triangles of the own triangulation (a later
    // build runs it again first): they go now, not with the topology.
    delaunay.releaseTriangles();
}

void DelaunayTopology::releaseBuildSegments()
{
    if (m_delaunay)
        m_delaunay->releaseSegments();
}

void DelaunayTopology::buildDelaunayTopologyOutside(Delaunay::DelaunayType type, bool flag,
                                                   const std::vector<const Geometries::Polygon*>& areas,
                                                   bool keepInput, const SliverTest* slivers)
{
    Delaunay& delaunay = triangulation();
    const RecycledBlocksWanted recycled;
    delaunay.buildDelaunayTriangulation(type, nullptr);
    const Delaunay::DelaunayTriangulation& record = *delaunay.getDelaunayTriangulation();
    // As buildDelaunayTopology(delaunay, flag) sets out.
    enterWaitingEntries();
    const unsigned long long nodeBase = m_nodes.size();
    m_builtTriangles = m_triangles.size();
    m_builtEntries = m_triangleEntries.size();
    // The sliver pass after the build tests the triangles as they are then,
    // which is as they are made when no flagging comes between (triangles
    // are left out) and no triangle of an earlier build is there to test
    // too. Slivers are found by their lengths (flatRatio): without one the
    // pass reads neighbours, which are not all made yet.
    const bool slivered = slivers && m_builtTriangles == 0 && slivers->flatRatio != 0.0;
    buildNodes(record);
    bool leftOut = false;
    if (m_nodes.size() != nodeBase) {
        // The node points are noted once, for the centre tests and then for
        // the build, which would note them.
        const std::size_t pointBase = notePoints(record);
        // From here on the points are read from the noted ones, and the
        // arcs take their segment type from the edge marks unless a count
        // of constraint lines limits which segments count: what nothing
        // reads any more goes now. Its room, on the heap (the segment list
        // always, the points when the owner reserved them there), is taken
        // by the centre tests' tables and the entities and lists made next,
        // which would take fresh pages otherwise.
        if (!keepInput) {
            delaunay.releasePoints();
            if (m_constrainLineCount == 0 && edgeMarksRead(record, DelaunayTriangleLists(record)))
                delaunay.releaseSegments();
        }
        std::size_t omittedCount = 0;
        const std::vector<std::uint32_t> omitted = trianglesInAreas(
            record, m_notedPoints.data() + 2 * pointBase, m_nodes.size() - nodeBase, areas, omittedCount);
        if (omitted.empty()) {
            buildTriangles(record, nodeBase, flag, nullptr, 0, true);
        } else {
            if (!m_standIn)
                m_standIn.reset(new TriTopoPolygon());
            m_standIn->m_flag = !flag;
            // The entries are read below only by a sliver pass after the
            // build (the centroid tests are made already).
            buildTriangles(record, nodeBase, flag, omitted.data(), omittedCount, true,
                           slivered && slivers->select == flag ? slivers : nullptr,
                           !m_deferEntries || (slivers && !slivered));
            leftOut = true;
        }
        if (m_deferEntries)
            dropUnnamedPoints();
    }
    delaunay.releaseTriangles();
    if (!keepInput) {
        delaunay.releasePoints();
        delaunay.releaseSegments();
    }
    if (!leftOut) {
        for (const Geometries::Polygon* polygon : areas)
            setTriangleFlagInGeometry(polygon, !flag, false);
    }
    // A made triangle is flagged flag: none is a sliver to deselect when
    // the test selects the other flag.
    if (slivers && !(leftOut && slivered))
        setTinyFlatTriangleFlag(slivers->select, slivers->setType, slivers->typeBits, slivers->angleTolerance,
                                slivers->flatRatio, true);
}

namespace {

// The arcs a triangle left out makes toward made triangles are named, for
// those triangles, by one word a triangle left out (see buildTriangles):
// the position of the first among the arcs the build makes, above three
// bits for the edges that made one. A record of more triangles (more than
// 178 million, three arcs each at most) is built whole.
constexpr unsigned kLeftOutEdgeBits = 3;
constexpr unsigned long long kMostLeftOutFrom = ((1ULL << (32 - kLeftOutEdgeBits)) - 1) / 3;

// The boxes and centres of a record's triangles, read off the noted points
// as boxOf reads them (the first two corners summed either way round give
// the same centre), for a centre grid over the record: the item of
// triangle i stands for its position, doubled so that the grid takes it
// for an address (lowest bit clear), and is never followed.
struct RecordBoxes {
    // The node points, x and y side by side.
    const double* xy;
    const std::uint32_t* corners;
    std::size_t count;

    struct Box {
        double min[2];
        double max[2];
        double centre[2];
    };
    std::size_t size() const { return count; }
    Box operator[](std::size_t i) const
    {
        const double* p[3] = {xy + 2 * corners[3 * i], xy + 2 * corners[3 * i + 1], xy + 2 * corners[3 * i + 2]};
        Box box;
        fillTriangleBox(p, box);
        return box;
    }
    TriTopoPolygon* item(std::size_t i) const
    {
        return reinterpret_cast<TriTopoPolygon*>(static_cast<std::uintptr_t>(i) << 1);
    }
    void fetch(std::size_t i) const
    {
        for (int k = 0; k < 3; ++k)
            __builtin_prefetch(xy + 2 * corners[3 * i + k]);
    }
};

} // namespace

std::vector<std::uint32_t> DelaunayTopology::trianglesInAreas(const Delaunay::DelaunayTriangulation& record,
                                                              const double* xy, std::size_t nodeCount,
                                                              const std::vector<const Geometries::Polygon*>& areas,
                                                              std::size_t& count) const
{
    count = 0;
    std::vector<std::uint32_t> ranks;
    const DelaunayTriangleLists input(record);
    const unsigned long long triangles = input.count();
    const std::size_t entries = 3 * static_cast<std::size_t>(triangles);
    const bool flat = record.triangles.empty() && !record.flatTriangles.empty();
    if (areas.empty() || !flat || triangles == 0 || input.withNeighbours() != triangles ||
        record.flatTriangles.size() != entries || record.flatEdgeMarks.size() != entries ||
        record.flatNeighbors.size() != entries || triangles >= kMadeBit || triangles > kMostLeftOutFrom)
        return ranks;
    const std::uint32_t* const corners = record.flatTriangles.data();
    const std::uint32_t* const neighbours = record.flatNeighbors.data();
    const unsigned char* const marks = record.flatEdgeMarks.data();
    // Every triangle with three distinct corners among the points, and
    // every earlier neighbour naming the place of the triangle in its list.
    // The tests of a triangle are gathered without a branch each (they all
    // pass on a sound list): an entry with no neighbour is the largest
    // number, beyond the triangles, which are fewer.
    for (std::size_t t = 0; t < static_cast<std::size_t>(triangles); ++t) {
        const std::uint32_t* c = corners + 3 * t;
        bool bad = (c[0] >= nodeCount) | (c[1] >= nodeCount) | (c[2] >= nodeCount) | (c[0] == c[1]) |
                   (c[1] == c[2]) | (c[0] == c[2]);
        for (std::size_t i = 0; i < 3; ++i) {
            const std::uint32_t n = neighbours[3 * t + i];
            bad |= (n != Delaunay::FLAT_NO_NEIGHBOR) &
                   ((n >= triangles) | (n == t) | ((n < t) & ((marks[3 * t + i] & 3u) == 3u)));
        }
        if (bad)
            return ranks;
    }
    const RecordBoxes boxes{xy, corners, static_cast<std::size_t>(triangles)};
    std::vector<char> inside(static_cast<std::size_t>(triangles), 0);
    {
        // The candidates of each polygon are those searchTrianglesByCenter
        // gives for its envelope.
        const TriangleCentreGrid grid(boxes);
        std::vector<CentredTriangle> candidates;
        std::vector<const CentredTriangle*> found;
        const std::unique_ptr<RingTests, RingTestsDeleter> tests = newRingTests();
        for (const Geometries::Polygon* polygon : areas) {
            if (!polygon)
                continue;
            const Envelope envelope = polygon->getEnvelope();
            if (!envelope.isValid())
                continue;
            const double* min = envelope.getMin().getArray();
            const double* max = envelope.getMax().getArray();
            candidates.clear();
            grid.query(min, max, [&](const TriangleCentreGrid::Centre& c) {
                if (!c.inBox()) {
                    const RecordBoxes::Box box = boxes[c.entry()];
                    if (!(box.min[0] <= max[0] && box.max[0] >= min[0] && box.min[1] <= max[1] &&
                          box.max[1] >= min[1]))
                        return;
                }
                // Field by field in place: a record put together on the
                // stack and copied whole is read back before its parts are
                // stored, which stalls.
                CentredTriangle& candidate = candidates.emplace_back();
                candidate.triangle = reinterpret_cast<TriTopoPolygon*>(c.ref);
                candidate.x = c.x;
                candidate.y = c.y;
            });
            found.clear();
            centresInPolygon(polygon, envelope, candidates, found, *tests);
            for (const CentredTriangle* hit : found)
                inside[reinterpret_cast<std::uintptr_t>(hit->triangle) >> 1] = 1;
        }
    }
    ranks.resize(static_cast<std::size_t>(triangles));
    std::uint32_t rank = 0;
    std::uint32_t place = 0;
    for (std::size_t t = 0; t < ranks.size(); ++t)
        ranks[t] = inside[t] ? rank++ : kMadeBit | place++;
    count = rank;
    if (count == 0)
        ranks.clear();
    return ranks;
}

void DelaunayTopology::buildDelaunayTopology(const Delaunay& delaunay, bool flag)
{
    const Delaunay::DelaunayTriangulation& record = *delaunay.getDelaunayTriangulation();
    // Corners and neighbours are read relative to what this build adds, so
    // a topology that already holds entities is extended, not cross-linked.
    const unsigned long long nodeBase = m_nodes.size();
    // What this build adds, if anything, starts here, after the entries an
    // earlier build left to later.
    enterWaitingEntries();
    m_builtTriangles = m_triangles.size();
    m_builtEntries = m_triangleEntries.size();
    buildNodes(record);
    if (m_nodes.size() == nodeBase)
        return;
    buildTriangles(record, nodeBase, flag, nullptr, 0, false, nullptr, !m_deferEntries);
    if (m_deferEntries)
        dropUnnamedPoints();
}

void DelaunayTopology::buildNodes(const Delaunay::DelaunayTriangulation& record)
{
    // A node keeps its first spokes in itself: nothing to reserve.
    const auto fresh = [this](std::size_t count) {
        return count > m_spareNodes.size() ? count - m_spareNodes.size() : 0;
    };
    if (record.pointZs.empty()) {
        reserveGrowing(m_nodes, m_nodes.size() + record.points.size());
        reservePools(fresh(record.points.size()), 0, 0);
        for (std::size_t i = 0; i < record.points.size(); ++i) {
            TriTopoNode* node = takeNode(record.points[i]);
            node->setID(static_cast<int>(i));
            m_nodes.push_back(node);
        }
        return;
    }
    m_nodes.reserve(m_nodes.size() + record.pointZs.size());
    reservePools(fresh(record.pointZs.size()), 0, 0);
    for (std::size_t i = 0; i < record.pointZs.size(); ++i) {
        const PointZ& p = record.pointZs[i];
        TriTopoNode* node = takeNode(Point(p.getX(), p.getY()));
        node->setID(static_cast<int>(i));
        node->setAttribute(p.getZ());
        m_nodes.push_back(node);
    }
}

// The arc between two nodes, found among the spokes of the node with fewer.
TriTopoArc* DelaunayTopology::findArc(TriTopoNode* a, TriTopoNode* b) const
{
    const TriTopoNode* from = a->getArcSpokeSize() <= b->getArcSpokeSize() ? a : b;
    const TriTopoNode* to = from == a ? b : a;
    for (unsigned long long i = 0; i < from->getArcSpokeSize(); ++i) {
        TriTopoArc* arc = from->getSpoke(i);
        if (otherEnd(arc, from) == to)
            return arc;
    }
    return nullptr;
}

std::size_t DelaunayTopology::notePoints(const Delaunay::DelaunayTriangulation& record)
{
    const std::size_t pointBase = m_notedPoints.size() / 2;
    const std::size_t count = record.pointZs.empty() ? record.points.size() : record.pointZs.size();
    reserveGrowing(m_notedPoints, 2 * (pointBase + count));
    m_notedPoints.resize(2 * (pointBase + count));
    double* const xy = m_notedPoints.data() + 2 * pointBase;
    const auto copyPoints = [&](const auto& points) {
        for (std::size_t i = 0; i < count; ++i) {
            xy[2 * i] = points[i].getX();
            xy[2 * i + 1] = points[i].getY();
        }
    };
    if (record.pointZs.empty())
        copyPoints(record.points);
    else
        copyPoints(record.pointZs);
    return pointBase;
}

void DelaunayTopology::buildTriangles(const Delaunay::DelaunayTriangulation& record, unsigned long long nodeBase,
                                      bool flag, const std::uint32_t* omitted, std::size_t omittedCount,
                                      bool pointsNoted, const SliverTest* slivers, bool noteEntries)
{
    const DelaunayTriangleLists input(record);
    const unsigned long long nodeCount = m_nodes.size() - nodeBase;
    const unsigned long long count = input.count();
    const unsigned long long withNeighbours = input.withNeighbours();
    // A run of the engine marks every edge of its flat lists (see the
    // record): the arc across an edge is then read from the neighbour's
    // place, and its segment mark replaces the look-up in the segment list,
    // which marks the same edges when every segment counts.
    const bool flat = record.triangles.empty() && !record.flatTriangles.empty();
    const unsigned char* const marks = edgeMarksRead(record, input);
    const bool segmentMarks = marks && m_constrainLineCount == 0;
    const ConstrainedPartners constrained(record, m_constrainLineCount, nodeCount, !segmentMarks);

    const std::size_t triangleBase = m_triangles.size();
    const std::size_t arcBase = m_arcs.size();
    // An edge is made by the first triangle that lists it: the one whose
    // neighbour across it comes later or is missing. Without neighbour
    // lists a planar triangulation has at most one and a half edges per
    // triangle plus the hull.
    unsigned long long arcCount = (count - withNeighbours) * 3 / 2 + (withNeighbours < count ? nodeCount + 3 : 0);
    if (marks) {
        // Every neighbour pair shares one edge, listed on both sides; an
        // edge without a neighbour is listed once. The marks say which, one
        // byte an entry instead of the neighbour's number.
        const std::size_t entries = 3 * static_cast<std::size_t>(count);
        unsigned long long boundary = 0;
        std::size_t k = 0;
        // Eight marks a word: bit 0 of each byte keeps whether both place
        // bits are set, and the product sums the bytes into the top one.
        for (; k + 8 <= entries; k += 8) {
            std::uint64_t word;
            std::memcpy(&word, marks + k, sizeof(word));
            const std::uint64_t none = word & (word >> 1) & 0x0101010101010101ULL;
            boundary += (none * 0x0101010101010101ULL) >> 56;
        }
        for (; k < entries; ++k)
            boundary += (marks[k] & 3u) == 3u;
        arcCount = (3 * count + boundary) / 2;
        if (omitted) {
            // Less the edges of the triangles left out that have no made
            // triangle on either side (a hull edge, one side).
            unsigned long long none = 0;
            unsigned long long between = 0;
            for (std::size_t e = 0; e < entries; ++e) {
                if ((omitted[e / 3] & kMadeBit) != 0)
                    continue;
                const unsigned long long n = Delaunay::widen(record.flatNeighbors[e]);
                if (n == Delaunay::NO_NEIGHBOR)
                    ++none;
                else if ((omitted[n] & kMadeBit) == 0)
                    ++between;
            }
            arcCount -= std::min(arcCount, none + between / 2);
        }
    } else {
        for (unsigned long long t = 0; t < withNeighbours; ++t) {
            for (unsigned long long i = 0, listed = input.neighbourCount(t); i < 3; ++i)
                arcCount += i >= listed || input.neighbour(t, i) > t;
        }
    }
    if (noteEntries) {
        m_pendingArcs.reserve(m_pendingArcs.size() + arcCount);
        m_triangleEntries.reserve(m_triangleEntries.size() + count - omittedCount);
        LargeTableBlocks::adviseRoomHugePages(m_pendingArcs);
        LargeTableBlocks::adviseRoomHugePages(m_triangleEntries);
    }
    reservePools(0, arcCount, count - omittedCount);
    // Straight from the pools reserved for them: the entities' constructors
    // cannot throw, and the slots are taken in line.
    TriTopoSlotPool* const arcPool = m_arcPool;
    TriTopoSlotPool* const trianglePool = m_trianglePool;
    static_assert(std::is_nothrow_default_constructible<TriTopoArc>::value &&
                      std::is_nothrow_default_constructible<TriTopoPolygon>::value,
                  "a slot taken for an entity is given back if its constructor throws");
    const auto makeArc = [&]() { return arcPool ? ::new (arcPool->allocate()) TriTopoArc() : newArc(); };
    // A triangle's slot is taken first, for its arcs to name it, and the
    // triangle is made in it once its arcs and nodes are known.
    const auto triangleSlot = [&]() -> void* {
        if (!trianglePool)
            return TriTopoPolygon::operator new(sizeof(TriTopoPolygon));
        return trianglePool->allocate();
    };

    // The new arcs and triangles are appended to the lists as they are
    // made, into room reserved for them: the lists always own exactly the
    // entities made, also after an exception, and their room is not
    // cleared first (the lists are larger than the cache, and clearing
    // them would write them to memory twice). An edge the run lists oddly
    // (a neighbour that was not built) may make more arcs than counted;
    // the list then grows.
    reserveGrowing(m_triangles, triangleBase + (omitted ? count - omittedCount : count));
    reserveGrowing(m_arcs, arcBase + arcCount);
    // The triangle made for each listed one, for the edge look-up and the
    // neighbour pass, is its entry in the triangle list: every listed
    // triangle takes one, null for one never made (which is all the edge
    // look-up asks of a triangle's place), so that no table beside the list
    // is written. The nulls leave the list after the neighbour pass, or when
    // the build throws. Written for every triangle as it comes and read only
    // for those before it (and by the neighbour pass, for all).
    // With triangles left out, whose ranks name the place among those made
    // of each made one (every triangle of such a record has its corners,
    // see trianglesInAreas), the list takes the made ones alone: the room a
    // null of each left out would take, about half the list, which lived
    // to the end, is not asked for.
    struct MadeTable {
        TriTopoPolygon* const* list;
        const std::uint32_t* ranks;
        TriTopoPolygon* operator[](unsigned long long t) const
        {
            if (!ranks)
                return list[t];
            const std::uint32_t rank = ranks[t];
            return (rank & kMadeBit) != 0 ? list[rank & ~kMadeBit] : nullptr;
        }
        // What the look-up of t reads first, to fetch ahead.
        const void* place(unsigned long long t) const
        {
            return ranks ? static_cast<const void*>(ranks + t) : static_cast<const void*>(list + t);
        }
        // The entry of a made t in the list, to fetch ahead once its rank is
        // at hand; the list's start for a triangle left out.
        const void* entry(unsigned long long t) const
        {
            if (!ranks)
                return list + t;
            const std::uint32_t rank = ranks[t];
            return list + ((rank & kMadeBit) != 0 ? rank & ~kMadeBit : 0);
        }
    };
    const MadeTable made{m_triangles.data() + triangleBase, omitted};
    bool skipped = false;
    // With edge marks (flat lists, every triangle listing its neighbours)
    // the neighbours are linked as the triangles are made, while no
    // triangle is left out and the marks agree; else by a pass after the
    // run. The triangles whose lists name no triangle somewhere, to pack.
    const std::uint32_t* const listedNeighbours = record.flatNeighbors.data();
    bool linkInLoop = marks != nullptr && record.flatNeighbors.size() == 3 * static_cast<std::size_t>(count);
    // The triangles left out (which come only with edge marks and links
    // made in the loop, see trianglesInAreas) are named by the stand-in;
    // the arcs each makes toward later triangles, in edge order, by its
    // rank, for those triangles to find as they would find a made
    // neighbour's. They are made one after the other, so one word a
    // triangle names them all: the position of the first in the arc list
    // (relative to this build's first), shifted above a bit for each edge
    // that made one; the arc of an edge is then the first plus the edges
    // before it that made one. A third of the room of a table of the three
    // arcs, which lived at the peak of the build. Each triangle left out
    // writes its word before any is read: the room is not cleared first.
    TriTopoPolygon* const standIn = omitted ? m_standIn.get() : nullptr;
    const std::unique_ptr<std::uint32_t[]> omittedArcs(omitted ? new std::uint32_t[omittedCount] : nullptr);
    const auto omittedArc = [&](unsigned long long across, unsigned edge) -> TriTopoArc* {
        const std::uint32_t word = omittedArcs[omitted[across]];
        if ((word & (1u << edge)) == 0)
            return nullptr;
        const std::uint32_t before = static_cast<std::uint32_t>(__builtin_popcount(word & ((1u << edge) - 1u)));
        return m_arcs[arcBase + (word >> kLeftOutEdgeBits) + before];
    };
    std::vector<unsigned long long> unpacked;
    const auto dropSkipped = [&]() {
        if (!skipped)
            return;
        std::size_t kept = triangleBase;
        for (std::size_t i = triangleBase; i < m_triangles.size(); ++i) {
            if (m_triangles[i])
                m_triangles[kept++] = m_triangles[i];
        }
        m_triangles.resize(kept);
        skipped = false;
    };
    struct MadePlaces {
        typedef unsigned long long value_type;
        MadeTable made;
        value_type operator[](unsigned long long t) const { return made[t] ? t : ~0ULL; }
    } built{made};
    // The arc made for edge e (corner e to corner e + 1) of each built
    // triangle: the triangle across an edge, listed by the run, finds the
    // arc there instead of searching the spokes of the edge's nodes. A
    // built triangle holds its three arcs in edge order (see below), so
    // they are read from it: no table beside the triangles. Read only for
    // triangles built before, which hold all three.
    struct MadeArcs {
        MadeTable made;
        TriTopoArc* operator[](unsigned long long k) const { return made[k / 3]->m_arcs[k % 3]; }
    } edgeArcs{made};

    // The new nodes, read through a local start: the list does not change
    // here, and its start need not be read again after every store into
    // the entities made.
    TriTopoNode* const* const nodes = m_nodes.data() + nodeBase;
    // The node points side by side, read in node order: the triangles
    // visit their corners in no useful order, and a small array of points
    // stays in the cache where the nodes do not. They stay for the
    // indexes, which put the arcs and triangles made here under the boxes
    // of their ends and corners (unless the entries wait: see
    // setDeferredIndexEntries).
    // Read from the record's list the nodes were just made from, in the
    // same order and with the same coordinates, without a visit to every
    // node.
    const std::size_t pointBase = pointsNoted ? m_notedPoints.size() / 2 - static_cast<std::size_t>(nodeCount)
                                              : notePoints(record);
    double* const xy = m_notedPoints.data() + 2 * pointBase;

    // The triangles of a run come in no spatial order: the entries of their
    // neighbours are scattered, so they are fetched a few triangles ahead.
    // Their places among those made are read for triangles built already
    // (before done), whose arcs the next step reads from them.
    const auto prefetch = [&](unsigned long long t, unsigned long long done) {
        if (t < withNeighbours) {
            for (unsigned long long i = 0, listed = input.neighbourCount(t); i < 3 && i < listed; ++i) {
                const unsigned long long n = input.neighbour(t, i);
                if (n < t) {
                    // With edge marks the neighbour's corners are not read.
                    if (!marks)
                        __builtin_prefetch(input.cornersAddress(n));
                    if (n < done) {
                        if (TriTopoPolygon* neighbour = made[n]) {
                            __builtin_prefetch(neighbour);
                            // The list this triangle links itself into.
                            if (linkInLoop)
                                __builtin_prefetch(&neighbour->m_neighbors[2], 1);
                        }
                    } else {
                        __builtin_prefetch(made.place(n));
                    }
                }
            }
        }
    };
    // Nearer, the arcs of those neighbours that are built already (before
    // done), which take this triangle as their right polygon.
    const auto prefetchArcs = [&](unsigned long long t, unsigned long long done) {
        if (t >= withNeighbours)
            return;
        for (unsigned long long i = 0, listed = input.neighbourCount(t); i < 3 && i < listed; ++i) {
            const unsigned long long n = input.neighbour(t, i);
            if (n < done && built[n] != ~0ULL) {
                const TriTopoPolygon* neighbour = made[n];
                for (int f = 0; f < 3; ++f) {
                    if (neighbour->m_arcs[f])
                        __builtin_prefetch(neighbour->m_arcs[f], 1);
                }
            }
        }
    };
    // Farther still, the places of the earlier neighbours among those
    // made: a third of the neighbours of a large run's triangles were
    // listed hundreds of thousands of triangles before, and the step above
    // reads their places, which would wait on memory there.
    const auto prefetchPlaces = [&](unsigned long long t) {
        if (t >= withNeighbours)
            return;
        for (unsigned long long i = 0, listed = input.neighbourCount(t); i < 3 && i < listed; ++i) {
            const unsigned long long n = input.neighbour(t, i);
            if (n < t)
                __builtin_prefetch(made.place(n));
        }
    };
    // Between the two, with triangles left out, the entries of the earlier
    // neighbours made, in the list, whose ranks the step before fetched.
    const auto prefetchEntries = [&](unsigned long long t) {
        if (!omitted || t >= withNeighbours)
            return;
        for (unsigned long long i = 0, listed = input.neighbourCount(t); i < 3 && i < listed; ++i) {
            const unsigned long long n = input.neighbour(t, i);
            if (n < t)
                __builtin_prefetch(made.entry(n));
        }
    };
    constexpr unsigned long long kMadeAhead = 16;
    constexpr unsigned long long kEntriesAhead = 12;
    constexpr unsigned long long kAhead = 8;
    constexpr unsigned long long kArcsAhead = 3;

    // The nodes, too, are met in no order: the spokes of the new arcs are
    // handed to the nodes after the run, in the order of the arcs, so that
    // the triangles' loop does not wait on them; the ends of each arc are
    // read back from its entry for the arc index, which names them by
    // position. The spokes are searched only where the lists
    // cannot name an arc; the first such search hands over the spokes of
    // the arcs made so far, read from the arcs, and the rest go straight to
    // their nodes.
    // Without entries (see setDeferredIndexEntries) the arcs themselves are
    // read back for their ends after the run, in the same order.
    const std::size_t pendingBase = m_pendingArcs.size();
    bool spokesNoted = true;
    constexpr std::size_t kNodesAhead = 16;
    const auto handOverInArcOrder = [&]() {
        const std::size_t end = m_arcs.size();
        for (std::size_t k = arcBase; k < end; ++k) {
            if (k + kNodesAhead < end) {
                const TriTopoArc* ahead = m_arcs[k + kNodesAhead];
                __builtin_prefetch(ahead->m_startNode, 1);
                __builtin_prefetch(ahead->m_endNode, 1);
            }
            TriTopoArc* arc = m_arcs[k];
            arc->m_startNode->addArcSpoke(arc);
            arc->m_endNode->addArcSpoke(arc);
        }
        spokesNoted = false;
    };
    // What this build makes without entries waits for them, also when it
    // throws: the lists are packed by then.
    struct WaitingEntries {
        const DelaunayTopology& topology;
        std::size_t triangles;
        std::size_t arcs;
        bool waiting;
        ~WaitingEntries()
        {
            if (!waiting)
                return;
            topology.m_waitingTriangles[0] = triangles;
            topology.m_waitingTriangles[1] = topology.m_triangles.size();
            topology.m_waitingArcs[0] = arcs;
            topology.m_waitingArcs[1] = topology.m_arcs.size();
        }
    } waiting{*this, triangleBase, arcBase, !noteEntries};
    // A new arc from corner a to corner b with the given triangle on its
    // left, entered in the arc list, the pending arcs and (unless they are
    // noted later) its nodes' spokes.
    const auto makeLeftArc = [&](TriTopoPolygon* left, unsigned long long a, unsigned long long b,
                                 unsigned char mark) __attribute__((always_inline)) {
        TriTopoArc* arc = makeArc();
        arc->m_leftPolygon = left;
        arc->m_startNode = nodes[a];
        arc->m_endNode = nodes[b];
        // As TriTopoArc::setEndNode computes it.
        const double dx = xy[2 * a] - xy[2 * b];
        const double dy = xy[2 * a + 1] - xy[2 * b + 1];
        arc->m_arcLength = std::sqrt(dy * dy + dx * dx);
        if (segmentMarks ? (mark & 4u) != 0 : constrained.contains(a, b))
            arc->m_type = 1;
        m_arcs.push_back(arc);
        if (noteEntries) {
            // Written field by field in place: a record put together on the
            // stack and copied whole is read back before its parts are
            // stored, which stalls.
            PendingArc& pending = m_pendingArcs.emplace_back();
            pending.arc = arc;
            pending.start = static_cast<std::uint32_t>(pointBase + a);
            pending.end = static_cast<std::uint32_t>(pointBase + b);
        }
        if (!spokesNoted) {
            nodes[a]->addArcSpoke(arc);
            nodes[b]->addArcSpoke(arc);
        }
        return arc;
    };
    try {
        for (unsigned long long t = 0; t < count; ++t) {
            if (t + kMadeAhead < count)
                prefetchPlaces(t + kMadeAhead);
            if (t + kEntriesAhead < count)
                prefetchEntries(t + kEntriesAhead);
            if (t + kAhead < count)
                prefetch(t + kAhead, t);
            if (t + kArcsAhead < count)
                prefetchArcs(t + kArcsAhead, t);
            DelaunayTriangleLists::Corners corners;
            if (!input.corners(t, corners) || corners[0] >= nodeCount || corners[1] >= nodeCount || corners[2] >= nodeCount) {
                m_triangles.push_back(nullptr);
                skipped = true;
                linkInLoop = false;
                continue;
            }
            if (omitted && (omitted[t] & kMadeBit) == 0) {
                // Left out: of its arcs, only those toward made triangles,
                // made as the full build makes them, the stand-in on its
                // side; the made neighbours before it list the stand-in in
                // its place. It takes no place among those made.
                const std::uint32_t first = static_cast<std::uint32_t>(m_arcs.size() - arcBase);
                std::uint32_t keptEdges = 0;
                for (int e = 0; e < 3; ++e) {
                    const unsigned long long a = corners[e];
                    const unsigned long long b = corners[e == 2 ? 0 : e + 1];
                    const int opposite = e == 0 ? 2 : e - 1;
                    const unsigned char mark = marks[3 * t + opposite];
                    const unsigned long long across = input.neighbour(t, opposite);
                    if (across == Delaunay::NO_NEIGHBOR || (omitted[across] & kMadeBit) == 0)
                        continue;
                    if (across < t) {
                        const unsigned mirror = mark & 3u;
                        made[across]->m_arcs[mirror == 2 ? 0 : mirror + 1]->m_rightPolygon = standIn;
                        continue;
                    }
                    makeLeftArc(standIn, a, b, mark);
                    keptEdges |= 1u << e;
                }
                omittedArcs[omitted[t]] = (first << kLeftOutEdgeBits) | keptEdges;
                const std::uint32_t* const listed = listedNeighbours + 3 * t;
                for (int i = 0; i < 3; ++i) {
                    const unsigned long long n = listed[i];
                    if (n < t && (omitted[n] & kMadeBit) != 0)
                        made[n]->m_neighbors[marks[3 * t + i] & 3u] = standIn;
                }
                continue;
            }
            void* const slot = triangleSlot();
            // Named by the arcs below; made in the slot after them.
            TriTopoPolygon* triangle = static_cast<TriTopoPolygon*>(slot);
            TriTopoArc* arcs[3];
            // Whether the first arc was made here, from corner 0 to corner
            // 1: its start is then known without reading the arc back.
            bool firstMadeHere = false;
            // Whether the first arc is the one the neighbour across made:
            // the engine lists every face's corners the same way round, so
            // the neighbour made it along the shared edge the other way,
            // from this triangle's corner 1, and the arc, whose line may
            // still be on its way from memory, is not read for its start.
            bool firstMadeAcross = false;
            // Edge by edge, each with its corner and entry places fixed.
            const auto edge = [&](auto which) __attribute__((always_inline)) {
                constexpr int e = decltype(which)::value;
                const unsigned long long a = corners[e];
                const unsigned long long b = corners[e == 2 ? 0 : e + 1];
                TriTopoNode* nodeA = nodes[a];
                TriTopoNode* nodeB = nodes[b];
                // An edge whose neighbour is not built yet (or that has none)
                // has no arc yet; where the lists cannot tell, the spokes are
                // searched.
                bool searchSpokes = false;
                TriTopoArc* arc = nullptr;
                // The neighbour across edge e is listed opposite corner
                // e + 2; its edge there is the one after the corner this
                // triangle is listed opposite of.
                const int opposite = e == 0 ? 2 : e - 1;
                const unsigned char mark = marks ? marks[3 * t + opposite] : 3u;
                const unsigned long long across = marks ? input.neighbour(t, opposite) : 0;
                const unsigned mirror = mark & 3u;
                if (marks && across < t && mirror != 3 && made[across]) {
                    // The neighbour's edge there; the marks say that this
                    // triangle, later, is its neighbour across it, so the
                    // neighbour made that edge's arc itself.
                    arc = made[across]->m_arcs[mirror == 2 ? 0 : mirror + 1];
                    firstMadeAcross = e == 0;
                } else if (omitted && across < t && (omitted[across] & kMadeBit) == 0) {
                    // The same, from a neighbour left out.
                    arc = omittedArc(across, mirror == 2 ? 0 : mirror + 1);
                    firstMadeAcross = e == 0;
                } else if (!marks || !(across == Delaunay::NO_NEIGHBOR || (across > t && across < count)))
                    arc = input.arcAcross(t, corners, e, built, edgeArcs, static_cast<TriTopoArc*>(nullptr),
                                          searchSpokes);
                if (searchSpokes) {
                    if (spokesNoted)
                        handOverInArcOrder();
                    arc = findArc(nodeA, nodeB);
                }
                if (arc) {
                    arc->m_rightPolygon = triangle;
                } else {
                    arc = makeLeftArc(triangle, a, b, mark);
                    if (e == 0)
                        firstMadeHere = true;
                }
                arcs[e] = arc;
            };
            edge(std::integral_constant<int, 0>());
            edge(std::integral_constant<int, 1>());
            edge(std::integral_constant<int, 2>());
            if (corners[0] != corners[1] && corners[1] != corners[2] && corners[0] != corners[2]) {
                // What adding the three arcs in turn gives: the first arc's
                // ends, then the corner the second arc adds, and the area.
                // An arc found elsewhere is read: the triangle that made it
                // may list the edge either way.
                const bool forward =
                    firstMadeHere || (!firstMadeAcross && arcs[0]->m_startNode == nodes[corners[0]]);
                const unsigned long long order[3] = {forward ? corners[0] : corners[1],
                                                     forward ? corners[1] : corners[0], corners[2]};
                TriTopoNode* const corner[3] = {nodes[order[0]], nodes[order[1]], nodes[order[2]]};
                const double* p0 = &xy[2 * order[0]];
                const double* p1 = &xy[2 * order[1]];
                const double* p2 = &xy[2 * order[2]];
                // As TriTopoPolygon::getTriArea and indexTriangle compute them.
                const double cross = (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0]);
                triangle = ::new (slot) TriTopoPolygon(arcs, corner, cross > 0.0 ? cross * 0.5 : cross * -0.5, flag);
                if (noteEntries) {
                    // In place, as the arc's record above.
                    TriangleEntry& entry = m_triangleEntries.emplace_back();
                    entry.item = triangle;
                    for (int k = 0; k < 3; ++k)
                        entry.corners[k] = static_cast<std::uint32_t>(pointBase + order[k]);
                }
                if (slivers) {
                    // The lengths the pass reads off the noted corners are
                    // the arcs': each was measured from the same two points
                    // (a difference of either sign gives the same square),
                    // and the test sorts them.
                    double lengths[3] = {arcs[0]->m_arcLength, arcs[1]->m_arcLength, arcs[2]->m_arcLength};
                    const double* const noted[3] = {p0, p1, p2};
                    deselectSliver(triangle, lengths, noted, *slivers);
                }
            } else {
                // A corner repeated leaves at most two distinct nodes: the
                // triangle has no place to be found at (see indexTriangle),
                // and no entry notes points, which would move those xy
                // reads from.
                triangle = ::new (slot) TriTopoPolygon();
                for (int e = 0; e < 3; ++e)
                    triangle->addArc(arcs[e]);
                triangle->m_flag = flag;
                if (slivers && triangle->getArcsSize() == 3) {
                    double lengths[3] = {triangle->getArc(0)->getArcLength(), triangle->getArc(1)->getArcLength(),
                                         triangle->getArc(2)->getArcLength()};
                    deselectSliver(triangle, lengths, nullptr, *slivers);
                }
            }
            if (linkInLoop) {
                // Each neighbour pair is linked by the later triangle, both
                // ways, in the places the lists give (the mark names this
                // triangle's place among the neighbour's): the earlier one
                // is at hand already, for the arc across. A list with an
                // entry that names no triangle is packed after the run.
                const std::uint32_t* const listed = listedNeighbours + 3 * t;
                triangle->m_neighborCount = 3;
                bool packed = true;
                for (int i = 0; i < 3; ++i) {
                    const unsigned long long n = listed[i];
                    if (n < t && omitted && (omitted[n] & kMadeBit) == 0) {
                        // Left out: the stand-in, which lists no neighbour.
                        triangle->m_neighbors[i] = standIn;
                    } else if (n < t) {
                        const unsigned mirror = marks[3 * t + i] & 3u;
                        TriTopoPolygon* const neighbour = made[n];
                        if (mirror == 3 || !neighbour) {
                            linkInLoop = false;
                            break;
                        }
                        triangle->m_neighbors[i] = neighbour;
                        neighbour->m_neighbors[mirror] = triangle;
                    } else if (n == t) {
                        triangle->m_neighbors[i] = triangle;
                    } else if (n >= count) {
                        packed = false;
                    }
                }
                if (!packed)
                    unpacked.push_back(t);
            }
            m_triangles.push_back(triangle);
        }
    } catch (...) {
        // The arcs made so far stay listed: their nodes get their spokes.
        if (spokesNoted)
            handOverInArcOrder();
        // As when the run throws before its neighbour pass: no triangle
        // made here has neighbours.
        for (std::size_t i = triangleBase; i < m_triangles.size(); ++i) {
            if (m_triangles[i])
                m_triangles[i]->clearNeighborPolygons();
        }
        dropSkipped();
        throw;
    }
    if (spokesNoted && !noteEntries) {
        handOverInArcOrder();
    } else if (spokesNoted) {
        // Every arc made has its entry for the arc index, in the same
        // order, naming its ends by position: the arcs go to their end
        // nodes in that order, as adding them arc by arc would, in one
        // pass after the run. The stores into the nodes are independent of
        // each other, so their misses overlap, and no list of the spokes
        // sorted by node is written and read back beside them.
        const PendingArc* const noted = m_pendingArcs.data() + pendingBase;
        const std::size_t arcsMade = m_pendingArcs.size() - pendingBase;
        const std::uint32_t firstPoint = static_cast<std::uint32_t>(pointBase);
        for (std::size_t k = 0; k < arcsMade; ++k) {
            if (k + kNodesAhead < arcsMade) {
                __builtin_prefetch(nodes[noted[k + kNodesAhead].start - firstPoint], 1);
                __builtin_prefetch(nodes[noted[k + kNodesAhead].end - firstPoint], 1);
            }
            TriTopoArc* arc = noted[k].arc;
            nodes[noted[k].start - firstPoint]->addArcSpoke(arc);
            nodes[noted[k].end - firstPoint]->addArcSpoke(arc);
        }
    }

    // The neighbours' places in the table of those made are scattered: they
    // are fetched a few triangles ahead.
    constexpr unsigned long long kPlacesAhead = 16;
    if (flat) {
        // Three entries a triangle, no neighbour beyond the triangles listed
        // (none is all ones, beyond them too): one test an entry.
        // The table of those made is small beside the triangles: it is read
        // without fetching ahead. Every triangle made here starts without
        // neighbours, so three entries never overfill its list.
        if (linkInLoop) {
            // Every entry naming a triangle is linked in its place; the
            // others leave their lists, the order kept.
            for (const unsigned long long t : unpacked) {
                TriTopoPolygon* triangle = made[t];
                const std::uint32_t* listed = listedNeighbours + 3 * t;
                unsigned char found = 0;
                for (int i = 0; i < 3; ++i) {
                    if (listed[i] < count)
                        triangle->m_neighbors[found++] = triangle->m_neighbors[i];
                }
                for (unsigned char i = found; i < 3; ++i)
                    triangle->m_neighbors[i] = nullptr;
                triangle->m_neighborCount = found;
            }
            dropSkipped();
            return;
        }
        for (unsigned long long t = 0; t < withNeighbours; ++t) {
            TriTopoPolygon* triangle = made[t];
            if (!triangle)
                continue;
            const std::uint32_t* listed = listedNeighbours + 3 * t;
            unsigned char found = 0;
            const auto link = [&](unsigned long long n) {
                TriTopoPolygon* neighbour = n < count ? made[n] : nullptr;
                if (neighbour)
                    triangle->m_neighbors[found++] = neighbour;
            };
            link(listed[0]);
            link(listed[1]);
            link(listed[2]);
            // What a link made as the triangles were, before it stopped,
            // leaves the list.
            for (unsigned char i = found; i < 3; ++i)
                triangle->m_neighbors[i] = nullptr;
            triangle->m_neighborCount = found;
        }
        dropSkipped();
        return;
    }
    for (unsigned long long t = 0; t < withNeighbours; ++t) {
        if (t + kPlacesAhead < withNeighbours) {
            const unsigned long long a = t + kPlacesAhead;
            for (unsigned long long i = 0, listed = input.neighbourCount(a); i < 3 && i < listed; ++i) {
                const unsigned long long n = input.neighbour(a, i);
                if (n < count)
                    __builtin_prefetch(made.place(n));
            }
        }
        TriTopoPolygon* triangle = made[t];
        if (!triangle)
            continue;
        const unsigned long long listed = input.neighbourCount(t);
        for (unsigned long long i = 0; i < listed && triangle->m_neighborCount < 3; ++i) {
            const unsigned long long n = input.neighbour(t, i);
            if (n == Delaunay::NO_NEIGHBOR || n >= count || !made[n])
                continue;
            triangle->m_neighbors[triangle->m_neighborCount++] = made[n];
        }
    }
    dropSkipped();
}

// ---- Access --------------------------------------------------------------

// The envelope as the index keeps it, read straight off the node points,
// and the centre as TriTopoPolygon::getCenter computes it.
void DelaunayTopology::indexTriangle(TriTopoPolygon* triangle) const
{
    // An incomplete triangle has no place to be found at.
    if (triangle->getNodesSize() != 3)
        return;
    TriangleEntry entry;
    entry.item = triangle;
    // Written into room made once (a copy adds triangle after triangle, and
    // an insert of a list costs more than the six stores).
    const std::size_t at = m_notedPoints.size();
    m_notedPoints.resize(at + 6);
    double* xy = m_notedPoints.data() + at;
    for (int k = 0; k < 3; ++k) {
        const double* p = triangle->getNode(k)->getPoint().getArray();
        entry.corners[k] = static_cast<std::uint32_t>(at / 2 + k);
        xy[2 * k] = p[0];
        xy[2 * k + 1] = p[1];
    }
    m_triangleEntries.push_back(entry);
}

void DelaunayTopology::indexArc(TriTopoArc* arc) const
{
    const TriTopoNode* start = arc->getStartNode();
    const TriTopoNode* end = arc->getEndNode();
    if (!start && !end)
        return;
    const double* p = (start ? start : end)->getPoint().getArray();
    const double* q = (end ? end : start)->getPoint().getArray();
    const std::size_t at = m_arcPoints.size();
    m_arcPoints.resize(at + 4);
    double* xy = m_arcPoints.data() + at;
    xy[0] = p[0];
    xy[1] = p[1];
    xy[2] = q[0];
    xy[3] = q[1];
    const std::uint32_t first = static_cast<std::uint32_t>(at / 2);
    m_pendingArcs.push_back({arc, first | kArcPoints, first + 1});
}

void DelaunayTopology::enterWaitingEntries() const
{
    const std::size_t firstTriangle = m_waitingTriangles[0];
    const std::size_t triangleEnd = std::min(m_waitingTriangles[1], m_triangles.size());
    const std::size_t firstArc = m_waitingArcs[0];
    const std::size_t arcEnd = std::min(m_waitingArcs[1], m_arcs.size());
    m_waitingTriangles[0] = m_waitingTriangles[1] = 0;
    m_waitingArcs[0] = m_waitingArcs[1] = 0;
    if (firstTriangle < triangleEnd) {
        m_triangleEntries.reserve(m_triangleEntries.size() + (triangleEnd - firstTriangle));
        m_notedPoints.reserve(m_notedPoints.size() + 6 * (triangleEnd - firstTriangle));
        for (std::size_t i = firstTriangle; i < triangleEnd; ++i) {
            if (m_triangles[i])
                indexTriangle(m_triangles[i]);
        }
    }
    if (firstArc < arcEnd) {
        m_pendingArcs.reserve(m_pendingArcs.size() + (arcEnd - firstArc));
        m_arcPoints.reserve(m_arcPoints.size() + 4 * (arcEnd - firstArc));
        for (std::size_t i = firstArc; i < arcEnd; ++i) {
            if (m_arcs[i])
                indexArc(m_arcs[i]);
        }
    }
}

void DelaunayTopology::dropUnnamedPoints() const
{
    if (m_triangleEntries.empty() && m_pendingArcs.empty()) {
        m_notedPoints.clear();
        m_notedPoints.shrink_to_fit();
    }
}

void DelaunayTopology::flushTriangleIndex() const
{
    enterWaitingEntries();
    for (; m_indexedTriangles < m_triangleEntries.size(); ++m_indexedTriangles) {
        const TriangleBox box = boxOf(m_triangleEntries[m_indexedTriangles]);
        m_triangleIndex.insertRect(box.min, box.max, box.item);
    }
}

void DelaunayTopology::flushArcIndex() const
{
    enterWaitingEntries();
    for (const PendingArc& entry : m_pendingArcs) {
        const bool own = (entry.start & kArcPoints) != 0;
        const double* points = own ? m_arcPoints.data() : m_notedPoints.data();
        const double* p = points + 2 * static_cast<std::size_t>(entry.start & ~kArcPoints);
        const double* q = points + 2 * static_cast<std::size_t>(entry.end);
        const double min[2] = {std::min(p[0], q[0]), std::min(p[1], q[1])};
        const double max[2] = {std::max(p[0], q[0]), std::max(p[1], q[1])};
        m_arcIndex.insertRect(min, max, entry.arc);
    }
    m_pendingArcs.clear();
    m_pendingArcs.shrink_to_fit();
    m_arcPoints.clear();
    m_arcPoints.shrink_to_fit();
    dropUnnamedPoints();
}

void DelaunayTopology::searchTrianglesByCenter(const Envelope& envelope, std::vector<CentredTriangle>& found) const
{
    found.clear();
    if (!envelope.isValid())
        return;
    enterWaitingEntries();
    const double* min = envelope.getMin().getArray();
    const double* max = envelope.getMax().getArray();
    const auto take = [&found](const TriangleBox& entry) {
        found.push_back(CentredTriangle{entry.item, entry.centre[0], entry.centre[1]});
    };
    if (m_centredTriangles != m_triangleEntries.size()) {
        // A window round every triangle, as the flagging by the outline of
        // the one source of a triangulation asks for, takes them all: one
        // pass with the index's own tests finds the same triangles without
        // packing an index that would be searched once.
        bool coversAll = true;
        for (const TriangleEntry& listed : m_triangleEntries) {
            const TriangleBox entry = boxOf(listed);
            if (entry.min[0] < min[0] || entry.max[0] > max[0] || entry.min[1] < min[1] || entry.max[1] > max[1]) {
                coversAll = false;
                break;
            }
        }
        if (coversAll) {
            found.reserve(m_triangleEntries.size());
            for (const TriangleEntry& listed : m_triangleEntries) {
                const TriangleBox entry = boxOf(listed);
                const double x = entry.centre[0];
                const double y = entry.centre[1];
                if (!(x > max[0] || min[0] > x || y > max[1] || min[1] > y) && entry.min[0] <= max[0] &&
                    entry.max[0] >= min[0] && entry.min[1] <= max[1] && entry.max[1] >= min[1])
                    take(entry);
            }
            return;
        }
    }
    if (m_centredTriangles != m_triangleEntries.size() || !m_centreIndex) {
        // Made once over every entry for the run of searches that follows.
        // A centre is a point, so a window holds only the triangles that
        // can pass a centroid test, where a triangle's box meets many
        // windows.
        m_centreIndex = std::make_unique<TriangleCentreGrid>(TriangleBoxes{this});
        m_centredTriangles = m_triangleEntries.size();
    }
    m_centreIndex->query(min, max, [&](const TriangleCentreGrid::Centre& c) {
        // Only what the box index would have found as well: a centre in
        // its box and the window says so already.
        TriTopoPolygon* item;
        if (c.inBox()) {
            item = c.item();
        } else {
            const TriangleEntry& listed = m_triangleEntries[c.entry()];
            const TriangleBox entry = boxOf(listed);
            if (!(entry.min[0] <= max[0] && entry.max[0] >= min[0] && entry.min[1] <= max[1] &&
                  entry.max[1] >= min[1]))
                return;
            item = listed.item;
        }
        // The test that follows may set the triangle's flag.
        __builtin_prefetch(&item->m_flag, 1);
        CentredTriangle& hit = found.emplace_back();
        hit.triangle = item;
        hit.x = c.x;
        hit.y = c.y;
    });
}

void DelaunayTopology::addTriTopoNodeDirectly(TriTopoNode* node)
{
    if (node)
        m_nodes.push_back(node);
}

void DelaunayTopology::addTriTopoArcDirectly(TriTopoArc* arc)
{
    if (!arc)
        return;
    enterWaitingEntries();
    m_arcs.push_back(arc);
    indexArc(arc);
}

void DelaunayTopology::addTriTopoPolygonDirectly(TriTopoPolygon* polygon)
{
    if (!polygon)
        return;
    enterWaitingEntries();
    m_triangles.push_back(polygon);
    indexTriangle(polygon);
}

TriTopoNode* DelaunayTopology::getTriTopoNode(const Point& point) const
{
    flushTriangleIndex();
    const std::vector<TriTopoPolygon*> found = m_triangleIndex.searchRect(point.getArray(), point.getArray());
    for (TriTopoPolygon* triangle : found) {
        TriTopoNode* node = triangle->searchTopoNode(point);
        if (node)
            return node;
    }
    return nullptr;
}

DelaunayTopology::TriTopoPolygonList DelaunayTopology::getTriTopoPolygons(const Envelope& envelope) const
{
    TriTopoPolygonList list;
    if (!envelope.isValid())
        return list;
    flushTriangleIndex();
    const std::vector<TriTopoPolygon*> found =
        m_triangleIndex.searchRect(envelope.getMin().getArray(), envelope.getMax().getArray());
    list.reserve(found.size());
    for (TriTopoPolygon* triangle : found)
        list.push_back(triangle);
    return list;
}

DelaunayTopology::TriTopoArcList DelaunayTopology::searchTriTopoArcs(const Envelope& envelope) const
{
    TriTopoArcList list;
    if (!envelope.isValid())
        return list;
    flushArcIndex();
    const std::vector<TriTopoArc*> found =
        m_arcIndex.searchRect(envelope.getMin().getArray(), envelope.getMax().getArray());
    list.reserve(found.size());
    for (TriTopoArc* arc : found)
        list.push_back(arc);
    return list;
}

DelaunayTopology::TriTopoPolygonList DelaunayTopology::getFlagedTriTopoPolygons(bool flag) const
{
    TriTopoPolygonList list;
    for (TriTopoPolygon* triangle : m_triangles) {
        if (triangle && triangle->getFlag() == flag)
            list.push_back(triangle);
    }
    return list;
}

// ---- Node attributes -------------------------------------------------------

Envelope DelaunayTopology::nodeAttributeBox(const Point& point, double tolerance) const
{
    Envelope box(point.getX(), point.getY(), point.getX(), point.getY());
    if (tolerance > 0.0)
        box.expandBy(tolerance);
    return box;
}

void DelaunayTopology::addNodeAttributes(const Point& point, const AlgorithmVectorT<double>& values, double tolerance)
{
    if (values.empty())
        return;
    const Envelope box = nodeAttributeBox(point, tolerance);
    const std::vector<unsigned long long> found =
        m_nodeAttributeIndex.searchRect(box.getMin().getArray(), box.getMax().getArray());
    if (!found.empty()) {
        AlgorithmVectorT<double>& list = m_nodeAttributes[found.front()];
        for (double value : values)
            list.push_back(value);
        return;
    }
    m_nodeAttributeIndex.insertRect(box.getMin().getArray(), box.getMax().getArray(), m_nodeAttributes.size());
    m_nodeAttributes.push_back(values);
}

bool DelaunayTopology::searchNodeAttributes(const Point& point, AlgorithmVectorT<double>& values,
                                            double tolerance) const
{
    const Envelope box = nodeAttributeBox(point, tolerance);
    const std::vector<unsigned long long> found =
        m_nodeAttributeIndex.searchRect(box.getMin().getArray(), box.getMax().getArray());
    if (found.empty())
        return false;
    values = m_nodeAttributes[found.front()];
    return true;
}

// ---- Clearing and spoke order ------------------------------------------------

void DelaunayTopology::clear(bool deleteEntities)
{
    if (m_delaunay)
        m_delaunay->clearData();
    if (deleteEntities) {
        // Nodes of this topology's pool are kept as spares (up to a bound,
        // so that one large build does not hold its memory for good);
        // deleting them and making them anew gives the same nodes.
        const bool keep = m_nodePool && m_nodes.size() + m_spareNodes.size() <= kMaxSpareNodes;
        for (TriTopoNode* node : m_nodes) {
            if (keep && node && TriTopoSlotPool::poolOf(node) == m_nodePool) {
                node->reset();
                m_spareNodes.push_back(node);
            } else {
                delete node;
            }
        }
        deleteListed<TriTopoArc>({runOf(m_arcs)}, m_arcPool);
        deleteListed<TriTopoPolygon>({runOf(m_triangles)}, m_trianglePool);
    }
    releasePools(deleteEntities);
    m_nodes.clear();
    m_arcs.clear();
    m_triangles.clear();
    m_triangleIndex.removeAll();
    m_arcIndex.removeAll();
    m_triangleEntries.clear();
    m_builtTriangles = 0;
    m_builtEntries = 0;
    m_indexedTriangles = 0;
    m_centreIndex.reset();
    m_centredTriangles = 0;
    m_pendingArcs.clear();
    m_notedPoints.clear();
    m_arcPoints.clear();
    m_waitingTriangles[0] = m_waitingTriangles[1] = 0;
    m_waitingArcs[0] = m_waitingArcs[1] = 0;
    m_flagMemory.clear();
    if (!m_nodeAttributes.empty()) {
        m_nodeAttributeIndex.removeAll();
        m_nodeAttributes.clear();
    }
    m_constrainLineCount = 0;
}

void DelaunayTopology::sortArcSpokesByAngle(const TriTopoNode* node, TriTopoArcList& arcs)
{
    if (!node || arcs.size() < 2)
        return;
    struct Spoke {
        TriTopoArc* arc;
        double dx;
        double dy;
        double key;
    };
    std::vector<Spoke> spokes;
    spokes.reserve(arcs.size());
    const Point& origin = node->getPoint();
    for (TriTopoArc* arc : arcs) {
        Spoke spoke{arc, 0.0, 0.0, 0.0};
        const TriTopoNode* end = arc ? otherEnd(arc, node) : nullptr;
        if (end) {
            spoke.dx = end->getPoint().getX() - origin.getX();
            spoke.dy = end->getPoint().getY() - origin.getY();
        }
        spokes.push_back(spoke);
    }
    std::stable_sort(spokes.begin(), spokes.end(), [](const Spoke& a, const Spoke& b) { return a.dy > b.dy; });

    // Within a group the key grows with the cotangent of the direction, so
    // one sort orders a half plane by angle.
    auto sortGroup = [](std::vector<Spoke>::iterator first, std::vector<Spoke>::iterator last) {
        if (first == last)
            return;
        const bool upper = first->dy > 0.0;
        const double k = upper ? first->dy : (last - 1)->dy;
        for (auto it = first; it != last; ++it) {
            if (it->dy != 0.0)
                it->key = it->dx * (k * 1e10 / it->dy);
            else
                it->key = it->dx > 0.0 ? DBL_MAX : -DBL_MAX;
        }
        if (upper)
            std::stable_sort(first, last, [](const Spoke& a, const Spoke& b) { return a.key > b.key; });
        else
            std::stable_sort(first, last, [](const Spoke& a, const Spoke& b) { return a.key < b.key; });
    };

    if (spokes.back().dy * spokes.front().dy < 0.0) {
        if (spokes.size() != 2) {
            auto split = std::find_if(spokes.begin() + 1, spokes.end(), [](const Spoke& s) { return s.dy < 0.0; });
            sortGroup(spokes.begin(), split);
            sortGroup(split, spokes.end());
        }
    } else {
        sortGroup(spokes.begin(), spokes.end());
    }
    // The positive x direction is the angle 2 pi: last.
    if (spokes.front().dy == 0.0 && spokes.front().key == DBL_MAX)
        std::rotate(spokes.begin(), spokes.begin() + 1, spokes.end());

    for (std::size_t i = 0; i < spokes.size(); ++i)
        arcs[i] = spokes[i].arc;
}

} // namespace Algorithm
} // namespace Vel
