// The one source that sees CGAL. It is compiled with the flags of the
// CGAL::CGAL target (-frounding-math for the interval filters of the exact
// predicates); no other file includes a CGAL header.

#include "triangulate/TriangulationAdapter.h"

#include "index/LargeTableAllocator.h"
#include "triangulate/HilbertOrder.h"
#include "triangulate/InCircleFilter.h"
#include "triangulate/PointsOnSegments.h"
#include "triangulate/RecycledBlocks.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

// Where the mesh of a run whose triangles a topology is built from keeps its
// records: in blocks that outlive the mesh, kept for the topology's
// entities (RecycledBlocks.h). Laid out one after the other in them, as they
// come; a record block that does not fit what is left of a block starts the
// next. Nothing is freed before the arena ends: the engine frees its record
// blocks only when the mesh is destroyed.
class MeshArena {
public:
    MeshArena() : m_previous(s_current) { s_current = this; }
    ~MeshArena()
    {
        s_current = m_previous;
        for (void* block : m_blocks)
            keepRecycledBlock(block);
    }
    MeshArena(const MeshArena&) = delete;
    MeshArena& operator=(const MeshArena&) = delete;

    // The arena of the run under way on this thread, if any.
    static MeshArena* current() { return s_current; }

    // Whether a request of that many bytes is laid out here: the larger
    // record blocks; the first, small ones stay with the heap.
    static bool takes(std::size_t bytes, std::size_t alignment)
    {
        return bytes >= kSmallestBytes && bytes <= kRecycledBlockBytes &&
               alignment <= static_cast<std::size_t>(kRecycledBlockAlignment);
    }

    void* allocate(std::size_t bytes, std::size_t alignment)
    {
        std::size_t at = (m_used + alignment - 1) & ~(alignment - 1);
        if (m_blocks.empty() || at + bytes > kRecycledBlockBytes) {
            m_blocks.reserve(m_blocks.size() + 1);
            m_blocks.push_back(newRecycledBlock());
            at = 0;
        }
        m_used = at + bytes;
        return static_cast<char*>(m_blocks.back()) + at;
    }

    bool holds(const void* p) const
    {
        const char* at = static_cast<const char*>(p);
        for (void* block : m_blocks) {
            const char* start = static_cast<const char*>(block);
            if (at >= start && at < start + kRecycledBlockBytes)
                return true;
        }
        return false;
    }

private:
    static constexpr std::size_t kSmallestBytes = std::size_t(1) << 14;
    static thread_local MeshArena* s_current;

    MeshArena* m_previous;
    std::vector<void*> m_blocks;
    std::size_t m_used = 0;
};

thread_local MeshArena* MeshArena::s_current = nullptr;

// The records of the traced run's mesh (below): the only ones the arena
// lays out. Their containers free their blocks only when the mesh goes;
// the engine's other containers, lists and maps made and freed as it
// works, stay with the heap, where their memory comes back at once.
template <class Base, std::size_t Alignment>
class AlignedRecord;
template <class T>
struct IsMeshRecord : std::false_type {};
template <class Base, std::size_t Alignment>
struct IsMeshRecord<AlignedRecord<Base, Alignment> > : std::true_type {};

// The engine's allocator: the arena's blocks for the mesh records it takes
// while one is under way, the heap as std::allocator for everything else.
template <class T>
class MeshAllocator {
public:
    typedef T value_type;

    MeshAllocator() noexcept {}
    template <class U>
    MeshAllocator(const MeshAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        MeshArena* arena = MeshArena::current();
        if (IsMeshRecord<T>::value && arena && n <= SIZE_MAX / sizeof(T) &&
            MeshArena::takes(n * sizeof(T), alignof(T)))
            return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        MeshArena* arena = MeshArena::current();
        if (IsMeshRecord<T>::value && arena && arena->holds(p))
            return;
        std::allocator<T>().deallocate(p, n);
    }

    friend bool operator==(const MeshAllocator&, const MeshAllocator&) { return true; }
    friend bool operator!=(const MeshAllocator&, const MeshAllocator&) { return false; }
};

} // namespace
} // namespace Algorithm
} // namespace Vel

// Every container of the engine takes the allocator above.
#define CGAL_ALLOCATOR(T) ::Vel::Algorithm::MeshAllocator<T>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_plus_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_conformer_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace Vel {
namespace Algorithm {

namespace {

// Point and triangle numbers are held in 32 bits: a mesh of four billion
// vertices or faces would not fit in memory. Smaller records keep a face
// within one cache line and two vertices in one, as in a mesh without them.
const std::uint32_t UNSET = UINT32_MAX;

// Index of the point a vertex stands for; vertices the engine adds start
// without one.
struct VertexInfo {
    std::uint32_t index = UNSET;
};

// The vertex of the traced constrained run also heads the list of the
// segment record's nodes standing on it.
struct TracedVertexInfo : VertexInfo {
    std::uint32_t firstNode = UINT32_MAX;
};

struct FaceInfo {
    std::uint32_t index = UNSET;
    bool removed = false;
};

std::uint32_t number(std::size_t index)
{
    return static_cast<std::uint32_t>(index);
}

typedef CGAL::Exact_predicates_inexact_constructions_kernel Kernel;
typedef CGAL::Triangulation_vertex_base_with_info_2<VertexInfo, Kernel> VertexBase;
typedef CGAL::Constrained_triangulation_face_base_2<Kernel> ConstrainedFaceBase;
typedef CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel, ConstrainedFaceBase> FaceBase;
typedef CGAL::Triangulation_data_structure_2<VertexBase, FaceBase> DataStructure;
// Exact_predicates_tag: crossing segments meet in a new vertex.
typedef CGAL::Constrained_Delaunay_triangulation_2<Kernel, DataStructure, CGAL::Exact_predicates_tag> Cdt;
// The plus layer remembers how every input segment was cut, so its pieces
// can be read back in order.
typedef CGAL::Constrained_triangulation_plus_2<Cdt> PlusMesh;

// Thrown when a split run has added all the vertices it may: the run stops
// and fails.
struct SplitLimitReached {};

// The mesh of the runs with the plus layer. A split run gives it a number of
// vertices it may add by halving pieces and at crossings; other runs add
// without a limit.
class Mesh : public PlusMesh {
public:
    void limitAddedVertices(std::size_t count) { m_vertexBudget = count; }
    // One more vertex to be added; throws SplitLimitReached when none is
    // left.
    void spendVertex()
    {
        if (m_vertexBudget == 0)
            throw SplitLimitReached();
        --m_vertexBudget;
    }

    // A crossing of two constraints, where the engine adds a vertex.
    Vertex_handle intersect(Face_handle f, int i, Vertex_handle vaa, Vertex_handle vbb) override
    {
        spendVertex();
        return PlusMesh::intersect(f, i, vaa, vbb);
    }

private:
    std::size_t m_vertexBudget = SIZE_MAX;
};

typedef Mesh::Vertex_handle VertexHandle;
typedef Mesh::Face_handle FaceHandle;
typedef Mesh::Constraint_id ConstraintId;
typedef Kernel::Point_2 MeshPoint;

// A record of the engine placed on a boundary of its own size: a face of 64
// bytes on one cache line, a vertex of 32 on one half, where the engine's
// blocks, aligned for any plain object only, would let most faces and half
// the vertices straddle two lines. Only the addresses change, not the
// order of the records in their blocks, which is the order they are
// listed in.
template <class Base, std::size_t Alignment>
class alignas(Alignment) AlignedRecord : public Base {
public:
    using Base::Base;

    template <class Tds>
    struct Rebind_TDS {
        typedef AlignedRecord<typename Base::template Rebind_TDS<Tds>::Other, Alignment> Other;
    };
};

// The engine of the traced constrained run (below): the constrained Delaunay
// triangulation of Cdt, with vertices that carry its record.
typedef AlignedRecord<CGAL::Triangulation_vertex_base_with_info_2<TracedVertexInfo, Kernel>, 32> TracedVertexBase;
typedef AlignedRecord<FaceBase, 64> TracedFaceBase;
typedef CGAL::Triangulation_data_structure_2<TracedVertexBase, TracedFaceBase> TracedDataStructure;
typedef CGAL::Constrained_Delaunay_triangulation_2<Kernel, TracedDataStructure, CGAL::Exact_predicates_tag>
    TracedCdtBase;
// The alignment pads nothing: the records fill their boundaries exactly.
static_assert(sizeof(TracedDataStructure::Face) == 64, "a traced face fills one cache line");
static_assert(sizeof(TracedDataStructure::Vertex) == 32, "a traced vertex fills half a cache line");

// Runs without segments need no constraint bookkeeping: a plain Delaunay
// triangulation with smaller faces builds the same mesh faster.
typedef CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel> PlainFaceBase;
typedef CGAL::Delaunay_triangulation_2<Kernel, CGAL::Triangulation_data_structure_2<VertexBase, PlainFaceBase> >
    PointMesh;

// A segment piece that is still not an edge after this many halvings is
// inserted as a constraint as it stands: it crosses another segment, and the
// engine then puts a vertex at the crossing.
const int MAX_SPLIT_DEPTH = 24;

// The vertices a split run may add, by halving and at crossings: this many
// for every input point and segment, and this many more. The runs of the
// tests add at most 4 for each; the depth limit alone would let one
// segment take 2^24.
const std::size_t SPLIT_VERTICES_PER_INPUT = 64;
const std::size_t SPLIT_VERTICES_BASE = std::size_t(1) << 16;

// Keeps the first of the index pairs naming the same edge, in order. The
// pairs are bucketed by their lower end (a counting pass, in list order), so
// a pair is compared only with the earlier pairs sharing that end. The
// tables hold indices of Index, wide enough for top + 1 and the pair count.
template <class Index>
void removeRepeatedPairs(std::vector<std::size_t>& segments, std::size_t count, std::size_t top)
{
    std::vector<Index> start;
    start.reserve(top + 2);
    LargeTableBlocks::adviseRoomHugePages(start);
    start.assign(top + 2, 0);
    for (std::size_t k = 0; k < count; ++k)
        ++start[std::min(segments[2 * k], segments[2 * k + 1]) + 1];
    for (std::size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    // Per bucket, the upper ends of the pairs in list order.
    std::vector<Index> highs;
    highs.reserve(count);
    LargeTableBlocks::adviseRoomHugePages(highs);
    highs.resize(count);
    std::vector<Index> next;
    next.reserve(start.size() - 1);
    LargeTableBlocks::adviseRoomHugePages(next);
    next.assign(start.begin(), start.end() - 1);
    std::vector<bool> repeated(count, false);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t a = segments[2 * k];
        const std::size_t b = segments[2 * k + 1];
        const std::size_t low = std::min(a, b);
        const Index high = static_cast<Index>(std::max(a, b));
        for (std::size_t i = start[low]; i < next[low] && !repeated[k]; ++i)
            repeated[k] = highs[i] == high;
        highs[next[low]++] = high;
    }
    std::size_t kept = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (repeated[k])
            continue;
        segments[2 * kept] = segments[2 * k];
        segments[2 * kept + 1] = segments[2 * k + 1];
        ++kept;
    }
    segments.resize(2 * kept);
}

void removeRepeatedSegments(std::vector<std::size_t>& segments)
{
    const std::size_t count = segments.size() / 2;
    if (count < 2)
        return;
    std::size_t top = 0;
    for (std::size_t k = 0; k < 2 * count; ++k)
        top = std::max(top, segments[k]);
    // Tables of 32-bit entries when every bucket bound and pair count fits:
    // half the fresh room of word-wide ones.
    constexpr std::size_t kNarrow = std::numeric_limits<std::uint32_t>::max();
    if (top < kNarrow - 1 && count <= kNarrow)
        removeRepeatedPairs<std::uint32_t>(segments, count, top);
    else
        removeRepeatedPairs<std::size_t>(segments, count, top);
}

} // namespace

void TriangulationOutput::clear()
{
    pointCount = 0;
    positions.clear();
    addedXY.clear();
    addedAttributes.clear();
    triangles.clear();
    neighbours.clear();
    segments.clear();
    cornerXY.clear();
    flatTriangles.clear();
    flatNeighbours.clear();
    flatEdgeMarks.clear();
}

bool TriangulationSwitches::parse(const char* text, TriangulationSwitches& switches)
{
    switches = TriangulationSwitches();
    if (!text)
        return false;
    bool neighbours = false;
    bool zeroBased = false;
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case 'p': switches.segments = true; break;
        case 'c': switches.convexHull = true; break;
        case 'D': switches.conforming = true; break;
        case 's': switches.splitSegments = true; break;
        case 'n': neighbours = true; break;
        case 'z': zeroBased = true; break;
        // Quiet, verbose, consistency checks, the choice of algorithm and
        // the edge list change nothing in what is read back.
        case 'Q': case 'V': case 'C': case 'i': case 'F': case 'l': case 'e':
        case '-':
            break;
        default:
            return false;
        }
    }
    // The record is read back through the neighbour list with zero-based
    // indices.
    return neighbours && zeroBased;
}

namespace {

// Whether edge i of the face (the one across from corner i) is a mesh
// segment; the faces of a run without segments have no marks.
template <class F>
auto isConstrained(const F& f, int i, int) -> decltype(f.is_constrained(i))
{
    return f.is_constrained(i);
}
template <class F>
bool isConstrained(const F&, int, long)
{
    return false;
}

// The points of a run in a triangulation of type Tr: insertion with the
// merge of coincident points, and the read-back of the kept faces.
template <class Tr>
struct PointSet {
    typedef typename Tr::Vertex_handle Vertex;
    typedef typename Tr::Face_handle Face;

    Tr mesh;
    std::vector<Vertex> vertices;        // by input index, when kept or merged
    bool merged = false;                 // some input points coincide
    std::vector<std::size_t> survivors;  // input index -> first coincident input index, when merged

    // The engine's own insertion, unless Tr offers one for points that come
    // before any segment.
    template <class M>
    static auto insertPoint(M& m, const MeshPoint& p, Face hint, int) -> decltype(m.insertPoint(p, hint))
    {
        return m.insertPoint(p, hint);
    }
    template <class M>
    static Vertex insertPoint(M& m, const MeshPoint& p, Face hint, long)
    {
        return m.insert(p, hint);
    }

    // Vertices are kept by input index when segments will need them. Given
    // snap (which needs them kept), the distinct points are indexed in it,
    // and points a hair apart are merged too.
    void insertPoints(const TriangulationInput& input, bool keepVertices, TriangulationOutput& output,
                      PointsOnSegments* snap = nullptr);
    bool mergeNearPoints(const TriangulationInput& input, PointsOnSegments* snap);
    std::size_t survivor(std::size_t index) const { return merged ? survivors[index] : index; }
    void numberInputPoints(TriangulationOutput& output);
    void writeTriangles(TriangulationOutput& output);
};

template <class Tr>
void PointSet<Tr>::insertPoints(const TriangulationInput& input, bool keepVertices, TriangulationOutput& output,
                                PointsOnSegments* snap)
{
    const std::size_t count = input.xy.size() / 2;
    // Insertion along a spatial order with the last vertex as hint keeps the
    // point location walks short. The points are sorted with their input
    // indices beside them: the same order as sorting the indices through
    // the points (the sort moves elements by position, and compares the
    // same points), without a look-up at every comparison. The order is
    // the engine's spatial sort: its shuffle, then the same order made
    // with fewer mispredicted branches (HilbertOrder.h).
    // The entries are written once, in their shuffled places, into room
    // that is not cleared first: the list is larger than the cache, and
    // clearing it or writing it in input order before the shuffle would
    // write it to memory twice more.
    const std::unique_ptr<HilbertEntry[]> entries(new HilbertEntry[count]);
    LargeTableBlocks::adviseHugePages(entries.get(), count * sizeof(HilbertEntry));
    shuffledEntries(input.xy.data(), count, entries.get());
    HilbertEntry* const order = entries.get();
    HilbertEntry* const orderEnd = order + count;
    hilbertOrder(order, orderEnd);

    // A point equal to one inserted before lands on its vertex; the vertex
    // stands for the lowest input index of its group.
    if (keepVertices) {
        vertices.reserve(count);
        LargeTableBlocks::adviseRoomHugePages(vertices);
        vertices.assign(count, Vertex());
    }
    merged = false;
    Face hint;
    for (const HilbertEntry* at = order; at != orderEnd; ++at) {
        const HilbertEntry& entry = *at;
        const std::size_t i = entry.index;
        Vertex v = insertPoint(mesh, MeshPoint(entry.xy[0], entry.xy[1]), hint, 0);
        if (v->info().index == UNSET) {
            v->info().index = number(i);
        } else {
            merged = true;
            if (i < v->info().index)
                v->info().index = number(i);
        }
        if (keepVertices)
            vertices[i] = v;
        hint = v->face();
    }
    output.pointCount = count;
    if (keepVertices && mergeNearPoints(input, snap))
        merged = true;
    if (!merged)
        return;
    if (!keepVertices) {
        // Rare: find every point's vertex again, now that all exist.
        vertices.assign(count, Vertex());
        for (const HilbertEntry* at = order; at != orderEnd; ++at) {
            const HilbertEntry& entry = *at;
            vertices[entry.index] = insertPoint(mesh, MeshPoint(entry.xy[0], entry.xy[1]), hint, 0);
            hint = vertices[entry.index]->face();
        }
    }
    numberInputPoints(output);
}

// Merges the points that lie a hair apart, within the rounding of their
// coordinates, as coincident ones are merged: into the vertex of the lowest
// input index among them, whose point stays; the other vertices go. Two
// copies of a segment (a wall two outlines share, densified from its two
// ends) often have such points, and are one segment only where these are
// one point. Two points that an input segment joins (a ring densified to a
// point a hair short of its next corner) are that segment's ends and stay
// apart.
template <class Tr>
bool PointSet<Tr>::mergeNearPoints(const TriangulationInput& input, PointsOnSegments* snap)
{
    if (snap == nullptr)
        return false;
    // The distinct points: each vertex stands for the lowest input index on
    // it.
    std::vector<std::size_t> distinct;
    distinct.reserve(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (vertices[i]->info().index == i)
            distinct.push_back(i);
    }
    snap->index(input.xy, distinct, input.segments);
    typedef std::pair<std::size_t, std::size_t> Pair;
    const std::vector<Pair> near = snap->coincident();
    if (near.empty())
        return false;
    const auto ordered = [](std::size_t a, std::size_t b) { return a < b ? Pair(a, b) : Pair(b, a); };
    std::vector<bool> joined(near.size(), false);
    const std::vector<std::size_t>& segments = input.segments;
    for (std::size_t s = 0; s + 1 < segments.size(); s += 2) {
        if (segments[s] >= vertices.size() || segments[s + 1] >= vertices.size())
            continue;
        const Pair pair = ordered(vertices[segments[s]]->info().index, vertices[segments[s + 1]]->info().index);
        const auto at = std::lower_bound(near.begin(), near.end(), pair);
        if (at != near.end() && *at == pair)
            joined[static_cast<std::size_t>(at - near.begin())] = true;
    }

    std::vector<std::uint32_t> lowest; // by vertex index: the lowest vertex index it is merged with
    const auto find = [&](std::uint32_t i) {
        while (lowest[i] != i)
            i = lowest[i] = lowest[lowest[i]];
        return i;
    };
    for (std::size_t k = 0; k < near.size(); ++k) {
        if (joined[k])
            continue;
        if (lowest.empty()) {
            lowest.resize(vertices.size());
            for (std::size_t i = 0; i < lowest.size(); ++i)
                lowest[i] = number(i);
        }
        const std::uint32_t a = find(number(near[k].first));
        const std::uint32_t b = find(number(near[k].second));
        lowest[std::max(a, b)] = std::min(a, b);
    }
    if (lowest.empty())
        return false;
    std::vector<Vertex> gone;
    std::vector<Vertex> kept(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const std::uint32_t own = vertices[i]->info().index;
        const std::uint32_t group = find(own);
        if (own == i && group != own)
            gone.push_back(vertices[i]);
        kept[i] = vertices[group];
    }
    for (const Vertex& v : gone)
        mesh.remove(v);
    vertices.swap(kept);
    return true;
}

// Renumbers the survivors of the merge in input order and lists every input
// index's merged position.
template <class Tr>
void PointSet<Tr>::numberInputPoints(TriangulationOutput& output)
{
    const std::size_t count = vertices.size();
    survivors.resize(count);
    // The vertices lie in insertion order in memory, not in input order:
    // they are fetched a few ahead.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(&vertices[i + kAhead]->info());
        survivors[i] = vertices[i]->info().index;
    }
    output.positions.assign(count, 0);
    std::size_t next = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (survivors[i] == i)
            output.positions[i] = next++;
    }
    for (std::size_t i = 0; i < count; ++i)
        output.positions[i] = output.positions[survivors[i]];
    for (std::size_t i = 0; i < count; ++i) {
        if (survivors[i] == i)
            vertices[i]->info().index = number(output.positions[i]);
    }
    output.pointCount = next;
}

template <class Tr>
void PointSet<Tr>::writeTriangles(TriangulationOutput& output)
{
    if (output.cornersOnly) {
        for (auto f = mesh.finite_faces_begin(); f != mesh.finite_faces_end(); ++f) {
            if (f->info().removed)
                continue;
            for (int i = 0; i < 3; ++i) {
                output.cornerXY.push_back(f->vertex(i)->point().x());
                output.cornerXY.push_back(f->vertex(i)->point().y());
            }
        }
        return;
    }
    std::size_t count = 0;
    for (auto f = mesh.finite_faces_begin(); f != mesh.finite_faces_end(); ++f) {
        if (!f->info().removed)
            f->info().index = number(count++);
    }
    if (output.flatLists) {
        // Appended into room reserved for exactly the entries: sized with
        // zeros first, the lists (larger than the cache) would be written
        // to memory twice.
        output.flatTriangles.clear();
        output.flatNeighbours.clear();
        output.flatEdgeMarks.clear();
        output.flatTriangles.reserve(3 * count);
        output.flatNeighbours.reserve(3 * count);
        output.flatEdgeMarks.reserve(3 * count);
        // The corner and neighbour lists of a large mesh are tens of
        // megabytes of fresh room, written here from end to end.
        LargeTableBlocks::adviseRoomHugePages(output.flatTriangles);
        LargeTableBlocks::adviseRoomHugePages(output.flatNeighbours);
        auto& corners = output.flatTriangles;
        auto& neighbours = output.flatNeighbours;
        auto& marks = output.flatEdgeMarks;
        // The faces are read in memory order, their neighbours, whose
        // numbers are read, are not: those of a face some way on are
        // fetched ahead, far enough for a fetch from memory to arrive in
        // the few steps each face takes (16 faces ahead left most of the
        // neighbours' reads waiting).
        constexpr int kAhead = 48;
        auto ahead = mesh.all_faces_begin();
        const auto facesEnd = mesh.all_faces_end();
        for (int k = 0; k < kAhead && ahead != facesEnd; ++k)
            ++ahead;
        for (auto f = mesh.finite_faces_begin(); f != mesh.finite_faces_end(); ++f) {
            if (ahead != facesEnd) {
                for (int i = 0; i < 3; ++i) {
                    __builtin_prefetch(&*ahead->neighbor(i));
                    __builtin_prefetch(&ahead->vertex(i)->info());
                }
                ++ahead;
            }
            if (f->info().removed)
                continue;
            for (int i = 0; i < 3; ++i) {
                corners.push_back(f->vertex(i)->info().index);
                const Face n = f->neighbor(i);
                const bool none = mesh.is_infinite(n) || n->info().removed;
                neighbours.push_back(none ? TriangulationOutput::FLAT_NONE : n->info().index);
                marks.push_back(static_cast<unsigned char>((none ? 3 : n->index(f)) | (isConstrained(*f, i, 0) ? 4 : 0)));
            }
        }
        return;
    }
    // Sized in place: each entry is allocated once, with its three values.
    output.triangles.resize(count);
    output.neighbours.resize(count);
    std::size_t t = 0;
    for (auto f = mesh.finite_faces_begin(); f != mesh.finite_faces_end(); ++f) {
        if (f->info().removed)
            continue;
        AlgorithmVectorT<unsigned long long>& corners = output.triangles[t];
        AlgorithmVectorT<unsigned long long>& neighbours = output.neighbours[t];
        corners.resize(3);
        neighbours.resize(3);
        for (int i = 0; i < 3; ++i) {
            corners[i] = f->vertex(i)->info().index;
            const Face n = f->neighbor(i);
            neighbours[i] = mesh.is_infinite(n) || n->info().removed ? TriangulationOutput::NONE : n->info().index;
        }
        ++t;
    }
}

} // namespace

// The constrained run: the point set plus the input segments, read back
// piece by piece.
struct TriangulationAdapter::Impl : PointSet<Mesh> {
    // The constraints of the mesh, in the order they were inserted.
    std::vector<ConstraintId> pieces;
    // A stretch of an input segment: the constraints pieces[first] up to
    // pieces[last], walked last to first when reversed (a stretch another
    // segment inserted the other way round).
    struct Stretch {
        std::size_t first;
        std::size_t last;
        bool reversed;
    };
    // Input segment s, from its start to its end, is stretches[firstStretch[s]]
    // up to stretches[firstStretch[s + 1]].
    std::vector<Stretch> stretches;
    std::vector<std::size_t> firstStretch;
    std::vector<std::size_t> segmentEnds;  // the input segments kept, as survivor pairs
    // The distinct input points of a split or conforming run, indexed when
    // they are inserted.
    PointsOnSegments snap;

    void insertSegments(const TriangulationInput& input, bool split, bool route);
    void insertRoutedSegments(const PointsOnSegments& on, bool split);
    void insertPiece(VertexHandle a, VertexHandle b, bool split);
    void insertSplitSegment(VertexHandle a, VertexHandle b, std::vector<ConstraintId>& pieces);
    void numberAddedPoints(const TriangulationInput& input, TriangulationOutput& output);
};

void TriangulationAdapter::Impl::insertSegments(const TriangulationInput& input, bool split, bool route)
{
    const std::size_t count = vertices.size();
    for (std::size_t s = 0; s + 1 < input.segments.size(); s += 2) {
        if (input.segments[s] >= count || input.segments[s + 1] >= count)
            continue;
        const std::size_t a = survivor(input.segments[s]);
        const std::size_t b = survivor(input.segments[s + 1]);
        if (a == b)
            continue;
        segmentEnds.push_back(a);
        segmentEnds.push_back(b);
    }
    if (route) {
        snap.find(segmentEnds, MAX_SPLIT_DEPTH, merged ? &survivors : nullptr);
        if (snap.any()) {
            insertRoutedSegments(snap, split);
            return;
        }
    }
    for (std::size_t s = 0; s < segmentEnds.size(); s += 2) {
        const VertexHandle a = vertices[segmentEnds[s]];
        const VertexHandle b = vertices[segmentEnds[s + 1]];
        firstStretch.push_back(stretches.size());
        const std::size_t first = pieces.size();
        insertPiece(a, b, split);
        stretches.push_back(Stretch{first, pieces.size(), false});
    }
    firstStretch.push_back(stretches.size());
}

// A run where points lie on segments: each segment runs through the points
// on it, and a stretch between two points that an earlier segment holds
// already is that segment's, inserted once. Overlapping segments, the two
// copies of a shared wall among them, so become one chain of constraints,
// cut at the points of both.
void TriangulationAdapter::Impl::insertRoutedSegments(const PointsOnSegments& on, bool split)
{
    struct Inserted {
        std::size_t from;  // the survivor it was inserted from
        std::size_t first;
        std::size_t last;
    };
    std::map<std::pair<std::size_t, std::size_t>, Inserted> inserted;
    for (std::size_t s = 0; s < segmentEnds.size(); s += 2) {
        firstStretch.push_back(stretches.size());
        std::size_t from = segmentEnds[s];
        const std::size_t* next = on.begin(s / 2);
        const std::size_t* const last = on.end(s / 2);
        while (from != segmentEnds[s + 1]) {
            const std::size_t to = next != last ? *next++ : segmentEnds[s + 1];
            const auto key = std::make_pair(std::min(from, to), std::max(from, to));
            const auto known = inserted.find(key);
            if (known != inserted.end()) {
                const Inserted& k = known->second;
                stretches.push_back(Stretch{k.first, k.last, k.from != from});
            } else {
                const std::size_t first = pieces.size();
                insertPiece(vertices[from], vertices[to], split);
                inserted.emplace(key, Inserted{from, first, pieces.size()});
                stretches.push_back(Stretch{first, pieces.size(), false});
            }
            from = to;
        }
    }
    firstStretch.push_back(stretches.size());
}

void TriangulationAdapter::Impl::insertPiece(VertexHandle a, VertexHandle b, bool split)
{
    if (split)
        insertSplitSegment(a, b, pieces);
    else
        pieces.push_back(mesh.insert_constraint(a, b));
}

// Halves a segment until every piece is already an edge of the mesh, then
// constrains the pieces, first to last.
void TriangulationAdapter::Impl::insertSplitSegment(VertexHandle a, VertexHandle b,
                                                    std::vector<ConstraintId>& out)
{
    struct Piece {
        VertexHandle from;
        VertexHandle to;
        int depth;
    };
    std::vector<Piece> stack;
    stack.push_back(Piece{a, b, 0});
    while (!stack.empty()) {
        const Piece piece = stack.back();
        stack.pop_back();
        if (piece.from == piece.to)
            continue;
        if (piece.depth < MAX_SPLIT_DEPTH && !mesh.is_edge(piece.from, piece.to)) {
            mesh.spendVertex();
            const MeshPoint middle = CGAL::midpoint(piece.from->point(), piece.to->point());
            const VertexHandle m = mesh.insert(middle, piece.from->face());
            if (m != piece.from && m != piece.to) {
                // Right half below the left one: pieces come out in order.
                stack.push_back(Piece{m, piece.to, piece.depth + 1});
                stack.push_back(Piece{piece.from, m, piece.depth + 1});
                continue;
            }
        }
        out.push_back(mesh.insert_constraint(piece.from, piece.to));
    }
}

namespace {

// Numbers the vertices the engine added, after the input points, in the
// order they are met walking the input segments first to last and each from
// its start to its end; their attribute is interpolated along that segment.
// The mesh segments are listed in the same walk, each once.
template <class Tr>
struct AddedPointNumbering {
    typedef typename Tr::Vertex_handle Vertex;

    const TriangulationInput& input;
    TriangulationOutput& output;
    const bool attributed;
    std::size_t next;
    // The input segment being walked; its start point and length are read
    // only when a vertex on it needs an attribute.
    std::size_t a = 0;
    std::size_t b = 0;
    Vertex from;
    Vertex to;
    bool measured = false;
    MeshPoint pa = MeshPoint(0.0, 0.0);
    double length = 0.0;
    Vertex previous;
    std::uint32_t previousIndex = UNSET;
    // The room of the segment list the walk writes into, when the caller
    // made it (makeSegmentRoom): the next pair and the end.
    std::size_t* segmentAt = nullptr;
    std::size_t* segmentEnd = nullptr;

    AddedPointNumbering(const TriangulationInput& in, TriangulationOutput& out)
        : input(in), output(out), attributed(!in.attributes.empty()), next(out.pointCount)
    {
    }

    // Room for count mesh segments, written in place: a push of each index,
    // which the compiler leaves as a call, tests the room at every one of
    // them. The list is cut to what was written before finish reads it; a
    // walk that would write more appends the rest.
    void makeSegmentRoom(std::size_t count)
    {
        const std::size_t at = output.segments.size();
        output.segments.resize(at + 2 * count);
        segmentAt = output.segments.data() + at;
        segmentEnd = output.segments.data() + output.segments.size();
    }

    void startSegment(std::size_t start, std::size_t end, const Vertex& va, const Vertex& vb)
    {
        a = start;
        b = end;
        from = va;
        to = vb;
        measured = false;
        previous = Vertex();
    }

    void visit(const Vertex& v)
    {
        if (v->info().index == UNSET) {
            v->info().index = number(next++);
            output.addedXY.push_back(v->point().x());
            output.addedXY.push_back(v->point().y());
            if (attributed) {
                if (!measured) {
                    pa = from->point();
                    length = std::sqrt(CGAL::to_double(CGAL::squared_distance(pa, to->point())));
                    measured = true;
                }
                const double za = input.attributes[a];
                const double zb = input.attributes[b];
                const double along =
                    length > 0.0 ? std::sqrt(CGAL::to_double(CGAL::squared_distance(pa, v->point()))) / length : 0.0;
                output.addedAttributes.push_back(za + (zb - za) * along);
            }
        }
        visitNumbered(v, v->info().index);
    }

    // A vertex known to be numbered already, with its number: the vertex is
    // not read.
    void visitNumbered(const Vertex& v, std::uint32_t index)
    {
        if (previous != Vertex() && previous != v && !output.cornersOnly) {
            if (segmentEnd - segmentAt >= 2) {
                segmentAt[0] = previousIndex;
                segmentAt[1] = index;
                segmentAt += 2;
            } else {
                cutSegmentRoom();
                output.segments.push_back(previousIndex);
                output.segments.push_back(index);
            }
        }
        previous = v;
        previousIndex = index;
    }

    // The segment list ends at the last pair written into its room.
    void cutSegmentRoom()
    {
        if (segmentEnd == nullptr)
            return;
        output.segments.resize(static_cast<std::size_t>(segmentAt - output.segments.data()));
        segmentAt = nullptr;
        segmentEnd = nullptr;
    }

    // Overlapping input segments share mesh segments, which are listed once
    // (repeated: some piece came twice). Then every added vertex lies on a
    // segment; the last loop only guards the numbering.
    void finish(Tr& mesh, bool repeated)
    {
        cutSegmentRoom();
        if (repeated)
            removeRepeatedSegments(output.segments);
        for (auto v = mesh.finite_vertices_begin(); v != mesh.finite_vertices_end(); ++v) {
            if (v->info().index != UNSET)
                continue;
            v->info().index = number(next++);
            output.addedXY.push_back(v->point().x());
            output.addedXY.push_back(v->point().y());
            if (attributed)
                output.addedAttributes.push_back(0.0);
        }
    }
};

} // namespace

void TriangulationAdapter::Impl::numberAddedPoints(const TriangulationInput& input, TriangulationOutput& output)
{
    AddedPointNumbering<Mesh> numbering(input, output);
    std::vector<VertexHandle> backwards;
    for (std::size_t s = 0; s + 1 < firstStretch.size(); ++s) {
        const std::size_t a = segmentEnds[2 * s];
        const std::size_t b = segmentEnds[2 * s + 1];
        numbering.startSegment(a, b, vertices[a], vertices[b]);
        for (std::size_t t = firstStretch[s]; t < firstStretch[s + 1]; ++t) {
            const Stretch& stretch = stretches[t];
            for (std::size_t n = 0; n < stretch.last - stretch.first; ++n) {
                const ConstraintId cid = pieces[stretch.reversed ? stretch.last - 1 - n : stretch.first + n];
                if (cid == ConstraintId(nullptr))
                    continue;
                if (!stretch.reversed) {
                    for (auto it = mesh.vertices_in_constraint_begin(cid); it != mesh.vertices_in_constraint_end(cid);
                         ++it)
                        numbering.visit(*it);
                    continue;
                }
                backwards.assign(mesh.vertices_in_constraint_begin(cid), mesh.vertices_in_constraint_end(cid));
                for (auto it = backwards.rbegin(); it != backwards.rend(); ++it)
                    numbering.visit(*it);
            }
        }
    }
    // More pieces listed than the mesh has sub-segments: some came twice.
    numbering.finish(mesh, output.segments.size() / 2 > mesh.number_of_subconstraints());
}

namespace {

// Removes the triangles reachable from outside the convex hull without
// crossing a segment, and those reachable from each hole point.
template <class Tr>
void removeOutside(Tr& mesh, const TriangulationInput& input)
{
    typedef typename Tr::Face_handle Face;
    std::vector<Face> stack;
    auto spread = [&]() {
        while (!stack.empty()) {
            const Face f = stack.back();
            stack.pop_back();
            for (int i = 0; i < 3; ++i) {
                if (f->is_constrained(i))
                    continue;
                const Face n = f->neighbor(i);
                if (!n->info().removed) {
                    n->info().removed = true;
                    stack.push_back(n);
                }
            }
        }
    };

    typename Tr::Face_circulator f = mesh.incident_faces(mesh.infinite_vertex());
    const typename Tr::Face_circulator done = f;
    do {
        f->info().removed = true;
        stack.push_back(f);
    } while (++f != done);
    spread();

    for (std::size_t h = 0; h + 1 < input.holes.size(); h += 2) {
        const Face seed = mesh.locate(MeshPoint(input.holes[h], input.holes[h + 1]));
        if (seed == Face() || mesh.is_infinite(seed) || seed->info().removed)
            continue;
        seed->info().removed = true;
        stack.push_back(seed);
        spread();
    }
}

// The constrained run with its own record of how every input segment was
// cut. The insertion loop and the crossing step are those of the plus layer,
// call for call, so the engine takes the same steps on the same faces and
// every segment ends cut at the same vertices; only the record differs. The
// plus layer keeps an ordered map of all sub-segments and a skip list per
// segment; here a segment is a chain of nodes in one flat list, and every
// vertex threads the nodes standing on it, so that the segments holding a
// sub-segment that is cut are found from its end vertex without any map.
class TracedCdt : public TracedCdtBase {
public:
    typedef TracedCdtBase::Vertex_handle Vertex;
    typedef TracedCdtBase::Face_handle Face;

    struct Node {
        Vertex vertex;
        std::uint32_t next;         // along the segment; NO_NODE at its end
        std::uint32_t previous;     // NO_NODE at its start
        std::uint32_t nextOnVertex; // the next node standing on the same vertex
    };
    static constexpr std::uint32_t NO_NODE = UINT32_MAX;

    // The nodes in blocks of the size the topology's entities are kept in
    // (RecycledBlocks.h), filled one after the other. A run whose caller
    // makes entities next leaves the blocks to them when the chains are
    // read no more, so that their pages, touched already, hold entities
    // instead of being given back to the system while fresh ones are
    // mapped for those. A run with few segments takes small blocks from
    // the heap instead: the entities of a small topology never take a
    // recycled block, so one would only be made, touched and freed again
    // for every small triangulation.
    class NodeList {
    public:
        NodeList() = default;
        NodeList(const NodeList&) = delete;
        NodeList& operator=(const NodeList&) = delete;
        ~NodeList() { release(false); }

        // Room for about count nodes, asked for before the first node: a
        // count well below a recycled block's makes the blocks small.
        void expect(std::size_t count)
        {
            if (m_size != 0 || !m_blocks.empty())
                return;
            m_shift = kShift;
            while (m_shift > kSmallestShift && (std::size_t(1) << (m_shift - 1)) >= 2 * count)
                --m_shift;
            m_mask = (std::uint32_t(1) << m_shift) - 1;
        }
        std::uint32_t size() const { return m_size; }
        Node& operator[](std::uint32_t n) { return m_blocks[n >> m_shift][n & m_mask]; }
        const Node& operator[](std::uint32_t n) const { return m_blocks[n >> m_shift][n & m_mask]; }
        void push_back(const Node& node)
        {
            if ((m_size >> m_shift) == m_blocks.size()) {
                m_blocks.reserve(m_blocks.size() + 1);
                m_blocks.push_back(static_cast<Node*>(
                    recycled() ? newRecycledBlock() : ::operator new(sizeof(Node) << m_shift, kSmallAlignment)));
            }
            new (&m_blocks[m_size >> m_shift][m_size & m_mask]) Node(node);
            ++m_size;
        }
        // Lets go of every node: recycled blocks are kept for the entities
        // when keep is set, else freed.
        void release(bool keep) noexcept
        {
            for (Node* block : m_blocks) {
                if (!recycled())
                    ::operator delete(block, kSmallAlignment);
                else if (keep)
                    keepRecycledBlock(block);
                else
                    freeRecycledBlock(block);
            }
            m_blocks.clear();
            m_size = 0;
        }

    private:
        // The most nodes a power of two puts in a block.
        static constexpr unsigned kShift = 17;
        // The fewest nodes a small block holds.
        static constexpr unsigned kSmallestShift = 6;
        static constexpr std::align_val_t kSmallAlignment{64};
        static_assert(sizeof(Node) << kShift <= kRecycledBlockBytes && alignof(Node) <= 64,
                      "a block holds the nodes it is given");

        bool recycled() const { return m_shift == kShift; }

        std::vector<Node*> m_blocks;
        std::uint32_t m_size = 0;
        unsigned m_shift = kShift;
        std::uint32_t m_mask = (std::uint32_t(1) << kShift) - 1;
    };

    NodeList nodes;

    // Inserts a point while no edge is constrained, as the constrained
    // insertion does: the same location, the same plain insertion and the
    // same flips around the new vertex, made without the bookkeeping of
    // constraint marks (flipAroundUnconstrained). The constrained insertion
    // also walks the edges and faces round the vertex to bring their
    // constraint marks up to date, which with no segment yet leaves every
    // mark unset as it was; this skips those walks.
    Vertex insertPoint(const MeshPoint& p, Face hint)
    {
        Locate_type type;
        int li = 0;
        const Face at = locate(p, type, li, hint);
        const Vertex v = Triangulation::insert(p, type, at, li);
        flipAroundUnconstrained(v);
        return v;
    }

    // Inserts the segment from va to vb (distinct) and returns the first
    // node of its chain.
    std::uint32_t insertSegment(Vertex va, Vertex vb)
    {
        const std::uint32_t first = static_cast<std::uint32_t>(nodes.size());
        nodes.push_back(Node{va, first + 1, NO_NODE, va->info().firstNode});
        nodes.push_back(Node{vb, NO_NODE, first, vb->info().firstNode});
        va->info().firstNode = first;
        vb->info().firstNode = first + 1;
        insertSubsegment(va, vb);
        return first;
    }

    // True when two chains, or one chain twice, hold the same two vertices
    // one after the other.
    bool hasRepeatedPieces() const
    {
        for (std::uint32_t n = 0; n < nodes.size(); ++n) {
            const std::uint32_t m = nodes[n].next;
            if (m == NO_NODE)
                continue;
            const Vertex w = nodes[m].vertex;
            if (nodes[n].previous != NO_NODE && nodes[nodes[n].previous].vertex == w)
                return true;
            for (std::uint32_t k = nodes[n].vertex->info().firstNode; k != NO_NODE; k = nodes[k].nextOnVertex) {
                if (k == n)
                    continue;
                if ((nodes[k].next != NO_NODE && nodes[nodes[k].next].vertex == w) ||
                    (nodes[k].previous != NO_NODE && nodes[nodes[k].previous].vertex == w))
                    return true;
            }
        }
        return false;
    }

protected:
    // A constrained edge from vcc to vdd crosses the sub-segment from vaa to
    // vbb: the engine puts a vertex at the crossing (or picks an end point
    // when the crossing cannot be computed), and the crossed edge is
    // constrained again through it.
    Vertex intersect(Face f, int i, Vertex vaa, Vertex vbb) override
    {
        const Vertex vcc = f->vertex(cw(i));
        const Vertex vdd = f->vertex(ccw(i));
        // The crossing vertex replaces faces, the hint's among them.
        m_edgeHint = Face();
        const Vertex vi = insert_intersection(f, i, vaa, vbb, vcc, vdd, vaa->point(), vbb->point(), vcc->point(),
                                              vdd->point(), CGAL::Exact_predicates_tag());
        if (vi != vcc && vi != vdd) {
            cut(vcc, vdd, vi);
            insertSubsegment(vcc, vi);
            insertSubsegment(vi, vdd);
        } else {
            insertSubsegment(vcc, vdd);
        }
        return vi;
    }

private:
    // The engine's flips round a new vertex (flip_around and its
    // propagation, test for test and flip for flip, the same depth limit and
    // the same non-recursive tail), for a mesh with no edge constrained:
    // the engine's constrained flip saves and restores the marks of the four
    // wing edges at every flip, which are all unset here and stay so, and
    // its flip test asks the mark of the edge. The plain flip of the data
    // structure changes the faces as the constrained flip does.
    bool flipableUnconstrained(Face f, int i) const
    {
        const Face ni = f->neighbor(i);
        if (is_infinite(f) || is_infinite(ni))
            return false;
        // The engine's test of a finite face with perturbation, whose
        // first step is the plain predicate: only a point on the circle
        // goes on to the symbolic perturbation.
        const MeshPoint& p0 = ni->vertex(0)->point();
        const MeshPoint& p1 = ni->vertex(1)->point();
        const MeshPoint& p2 = ni->vertex(2)->point();
        const MeshPoint& p = f->vertex(i)->point();
        // The engine's in-circle predicate, whose sign is exact: its first
        // stage without a branch taken at random (InCircleFilter.h), and
        // where that does not decide, the engine's own stages, apart: the
        // test that decides here then keeps no registers for them.
        const int sign = inCircleFilter(p0.x(), p0.y(), p1.x(), p1.y(), p2.x(), p2.y(), p.x(), p.y());
        if (sign != 0)
            return sign > 0;
        return flipableUndecided(p0, p1, p2, p);
    }

    // The engine's in-circle predicate (filter and exact stages) where the
    // first stage did not decide, and for a point on the circle the
    // symbolic perturbation.
    __attribute__((noinline)) bool flipableUndecided(const MeshPoint& p0, const MeshPoint& p1, const MeshPoint& p2,
                                                     const MeshPoint& p) const
    {
        const CGAL::Oriented_side side = geom_traits().side_of_oriented_circle_2_object()(p0, p1, p2, p);
        if (side != CGAL::ON_ORIENTED_BOUNDARY)
            return side == CGAL::ON_POSITIVE_SIDE;
        return side_of_oriented_circle(p0, p1, p2, p, true) == CGAL::ON_POSITIVE_SIDE;
    }

    void flipAroundUnconstrained(Vertex va)
    {
        if (dimension() <= 1)
            return;
        Face f = va->face();
        const Face start = f;
        Face next;
        do {
            const int i = f->index(va);
            next = f->neighbor(ccw(i));
            propagateUnconstrained(f, i, 0);
            f = next;
        } while (next != start);
    }

    void propagateUnconstrained(Face f, int i, int depth)
    {
        if (!flipableUnconstrained(f, i))
            return;
        constexpr int kMaxDepth = 100;
        if (depth == kMaxDepth) {
            propagateUnconstrainedInLoop(f, i);
            return;
        }
        const Face ni = f->neighbor(i);
        this->_tds.flip(f, i);
        propagateUnconstrained(f, i, depth + 1);
        i = ni->index(f->vertex(i));
        propagateUnconstrained(ni, i, depth + 1);
    }

    void propagateUnconstrainedInLoop(Face f, int i)
    {
        std::vector<Edge> edges;
        const Vertex vp = f->vertex(i);
        edges.push_back(Edge(f, i));
        while (!edges.empty()) {
            f = edges.back().first;
            i = edges.back().second;
            const Face ni = f->neighbor(i);
            this->_tds.flip(f, i);
            if (!flipableUnconstrained(f, i))
                edges.pop_back();
            i = ni->index(vp);
            if (flipableUnconstrained(ni, i))
                edges.push_back(Edge(ni, i));
        }
    }

    // Constrains the mesh from vaa to vbb, cutting it at every vertex met on
    // the way and at every constrained edge crossed.
    void insertSubsegment(Vertex vaa, Vertex vbb)
    {
        // One stack for all calls: a call made through a crossing works
        // above the entries of the call it interrupts and leaves them as
        // they were.
        std::vector<std::pair<Vertex, Vertex> >& stack = m_stack;
        const std::size_t base = stack.size();
        stack.push_back(std::make_pair(vaa, vbb));
        while (stack.size() > base) {
            vaa = stack.back().first;
            vbb = stack.back().second;
            stack.pop_back();
            Vertex vi;
            Face fr;
            int i;
            // Most pieces are edges already. Then the edge test below would
            // answer the same (no vertex lies inside an edge, so no other
            // neighbour is met between the ends), after an orientation test
            // for each neighbour met before vbb; this one compares vertices
            // only. Both sides of the edge are marked, whichever face names
            // it.
            if (findEdge(vaa, vbb, fr, i)) {
                mark_constraint(fr, i);
                m_edgeHint = fr;
                continue;
            }
            // The steps below may replace faces; a face kept from before
            // them is no start.
            m_edgeHint = Face();
            if (includes_edge(vaa, vbb, vi, fr, i)) {
                mark_constraint(fr, i);
                if (vi != vbb) {
                    cut(vaa, vbb, vi);
                    stack.push_back(std::make_pair(vi, vbb));
                }
                continue;
            }
            List_faces intersected;
            List_edges boundaryAb;
            List_edges boundaryBa;
            if (find_intersected_faces(vaa, vbb, intersected, boundaryAb, boundaryBa, vi)) {
                if (vi != vaa && vi != vbb) {
                    cut(vaa, vbb, vi);
                    stack.push_back(std::make_pair(vaa, vi));
                    stack.push_back(std::make_pair(vi, vbb));
                } else {
                    stack.push_back(std::make_pair(vaa, vbb));
                }
                continue;
            }
            triangulate_hole(intersected, boundaryAb, boundaryBa);
            m_edgeHint = Face();
            if (vi != vbb) {
                cut(vaa, vbb, vi);
                stack.push_back(std::make_pair(vi, vbb));
            }
        }
    }

    // What is_edge answers: the face on the right of va->vb, and the index
    // of its corner across that edge (each oriented edge has one such face,
    // so the answer does not depend on where the search starts). The faces
    // round va are searched both ways at once, from the face the last edge
    // found when it holds va: the segments of a ring follow each other, so
    // the face on the right of the last one is on the right of this one or
    // a few faces away, where is_edge would start at va's own face and turn
    // one way only, across the faces outside the ring as often as not.
    bool findEdge(Vertex va, Vertex vb, Face& fr, int& i) const
    {
        Face start = m_edgeHint;
        if (start == Face() || !start->has_vertex(va))
            start = va->face();
        if (start == Face())
            return false;
        const auto holds = [&](Face f) {
            const int a = f->index(va);
            if (f->vertex(cw(a)) != vb)
                return false;
            fr = f;
            i = ccw(a);
            return true;
        };
        if (holds(start))
            return true;
        Face left = start;  // turning counter-clockwise round va
        Face right = start; // turning clockwise
        for (;;) {
            left = left->neighbor(cw(left->index(va)));
            if (left == right)
                return false;
            if (holds(left))
                return true;
            right = right->neighbor(ccw(right->index(va)));
            if (right == left)
                return false;
            if (holds(right))
                return true;
        }
    }

    // Puts vc between va and vb wherever a chain holds them one after the
    // other; nothing when none does.
    void cut(Vertex va, Vertex vb, Vertex vc)
    {
        for (std::uint32_t n = va->info().firstNode; n != NO_NODE; n = nodes[n].nextOnVertex) {
            const std::uint32_t next = nodes[n].next;
            if (next != NO_NODE && nodes[next].vertex == vb)
                link(n, next, vc);
            const std::uint32_t previous = nodes[n].previous;
            if (previous != NO_NODE && nodes[previous].vertex == vb)
                link(previous, n, vc);
        }
    }

    // A node on vc between the nodes a and b, which follow each other.
    void link(std::uint32_t a, std::uint32_t b, Vertex vc)
    {
        const std::uint32_t c = static_cast<std::uint32_t>(nodes.size());
        nodes.push_back(Node{vc, b, a, vc->info().firstNode});
        vc->info().firstNode = c;
        nodes[a].next = c;
        nodes[b].previous = c;
    }

    std::vector<std::pair<Vertex, Vertex> > m_stack;
    // The face of the last edge findEdge found, while no step since can
    // have replaced it; none otherwise.
    Face m_edgeHint;
};

// The constrained run without the plus layer: the same mesh, the same added
// points and numbering, the same segment pieces.
void triangulateTraced(const TriangulationInput& input, bool convexHull, TriangulationOutput& output)
{
    // A run whose caller makes entities next (a topology's) leaves the
    // mesh's blocks to them; the arena outlives the mesh.
    std::unique_ptr<MeshArena> arena;
    if (RecycledBlocksWanted::now())
        arena = std::make_unique<MeshArena>();
    PointSet<TracedCdt> points;
    points.insertPoints(input, true, output);
    TracedCdt& mesh = points.mesh;
    if (mesh.dimension() != 2)
        return;
    const std::size_t count = points.vertices.size();
    // Two nodes a segment, and one for every vertex a segment is cut at.
    mesh.nodes.expect(input.segments.size() + input.segments.size() / 2);
    // The first node of the chain of each input segment, NO_NODE for one
    // left out (an end out of range, or both ends merged into one). The
    // ends of a chain are read again from the input segment: a list of
    // them beside the chains would take four times the room of these
    // entries, fresh memory written once and read once.
    std::vector<std::uint32_t> chains;
    chains.reserve(input.segments.size() / 2);
    LargeTableBlocks::adviseRoomHugePages(chains);
    std::size_t chainCount = 0;
    // The segments follow their rings, the vertices lie in the order of
    // insertion and the faces round them anywhere in memory: a segment's
    // vertices, the face each points to, and that face's neighbours (where
    // the search for the segment's edge turns) are fetched in three steps,
    // a few segments apart, ahead of the segment's insertion. The reads
    // change nothing, and a face replaced since its fetch is only a wasted
    // fetch.
    constexpr std::size_t kVertexAhead = 48;
    constexpr std::size_t kFaceAhead = 32;
    constexpr std::size_t kNeighbourAhead = 16;
    const std::size_t segmentEnd = input.segments.size() & ~std::size_t(1);
    const auto aheadVertex = [&](std::size_t s, std::size_t k) -> const TracedCdt::Vertex* {
        if (s + 2 * k + 1 >= segmentEnd)
            return nullptr;
        const std::size_t v = input.segments[s + 2 * k];
        return v < count ? &points.vertices[points.survivor(v)] : nullptr;
    };
    for (std::size_t s = 0; s + 1 < input.segments.size(); s += 2) {
        if (const TracedCdt::Vertex* v = aheadVertex(s, kVertexAhead))
            __builtin_prefetch(&**v);
        if (const TracedCdt::Vertex* v = aheadVertex(s, kFaceAhead))
            __builtin_prefetch(&*(*v)->face());
        if (const TracedCdt::Vertex* v = aheadVertex(s, kNeighbourAhead)) {
            const TracedCdt::Face f = (*v)->face();
            for (int i = 0; i < 3; ++i)
                __builtin_prefetch(&*f->neighbor(i));
        }
        if (input.segments[s] >= count || input.segments[s + 1] >= count) {
            chains.push_back(TracedCdt::NO_NODE);
            continue;
        }
        const std::size_t a = points.survivor(input.segments[s]);
        const std::size_t b = points.survivor(input.segments[s + 1]);
        if (a == b) {
            chains.push_back(TracedCdt::NO_NODE);
            continue;
        }
        chains.push_back(mesh.insertSegment(points.vertices[a], points.vertices[b]));
        ++chainCount;
    }

    AddedPointNumbering<TracedCdt> numbering(input, output);
    if (!output.cornersOnly) {
        output.segments.reserve(2 * (mesh.nodes.size() - chainCount));
        LargeTableBlocks::adviseRoomHugePages(output.segments);
        numbering.makeSegmentRoom(mesh.nodes.size() - chainCount);
    }
    // A chain starts on the vertex of its segment's start and ends on that
    // of its end, input points numbered by their merged places: only the
    // vertices between them, met in no useful order, are read.
    const auto inputNumber = [&](std::size_t a) { return number(points.merged ? output.positions[a] : a); };
    for (std::size_t k = 0; k < chains.size(); ++k) {
        std::uint32_t n = chains[k];
        if (n == TracedCdt::NO_NODE)
            continue;
        const std::size_t a = points.survivor(input.segments[2 * k]);
        const std::size_t b = points.survivor(input.segments[2 * k + 1]);
        numbering.startSegment(a, b, points.vertices[a], points.vertices[b]);
        numbering.visitNumbered(mesh.nodes[n].vertex, inputNumber(a));
        for (n = mesh.nodes[n].next; n != TracedCdt::NO_NODE; n = mesh.nodes[n].next) {
            if (mesh.nodes[n].next == TracedCdt::NO_NODE)
                numbering.visitNumbered(mesh.nodes[n].vertex, inputNumber(b));
            else
                numbering.visit(mesh.nodes[n].vertex);
        }
    }
    numbering.finish(mesh, mesh.hasRepeatedPieces());
    // The chains are read no more: their room (a million segments take
    // some 24 MB) goes before the triangles' lists are written, to the
    // entities made next when the caller makes them.
    mesh.nodes.release(arena != nullptr);
    if (!convexHull)
        removeOutside(mesh, input);
    points.writeTriangles(output);
}

} // namespace

TriangulationAdapter::TriangulationAdapter() {}

TriangulationAdapter::~TriangulationAdapter() {}

bool TriangulationAdapter::triangulate(const TriangulationInput& input, const TriangulationSwitches& switches,
                                       TriangulationOutput& output)
{
    output.clear();
    // Blocks a run before left and nothing took are no use to this one.
    releaseRecycledBlocks();
    m_lastMessage.clear();
    for (double value : input.xy) {
        if (!std::isfinite(value)) {
            m_lastMessage = "triangulation: an input point has a coordinate that is not finite";
            return false;
        }
    }
    for (double value : input.holes) {
        if (!std::isfinite(value)) {
            m_lastMessage = "triangulation: a hole point has a coordinate that is not finite";
            return false;
        }
    }

    if (!switches.segments) {
        PointSet<PointMesh> points;
        points.insertPoints(input, false, output);
        if (points.mesh.dimension() == 2)
            points.writeTriangles(output);
        return true;
    }

    if (!switches.splitSegments && !switches.conforming && !m_engineRecord) {
        triangulateTraced(input, switches.convexHull, output);
        return true;
    }

    m_impl = std::make_unique<Impl>();
    Impl& impl = *m_impl;
    // The split and conforming runs take points a hair apart as one, and
    // points on a segment as points of it (PointsOnSegments.h).
    const bool snapped = switches.splitSegments || switches.conforming;
    impl.insertPoints(input, true, output, snapped ? &impl.snap : nullptr);
    if (impl.mesh.dimension() == 2) {
        // Conforming splitting makes every piece a Delaunay edge as well.
        const bool split = switches.splitSegments && !switches.conforming;
        const std::size_t inputs = input.xy.size() / 2 + input.segments.size() / 2;
        const std::size_t limit =
            m_splitLimit != 0 ? m_splitLimit : SPLIT_VERTICES_BASE + SPLIT_VERTICES_PER_INPUT * inputs;
        if (split)
            impl.mesh.limitAddedVertices(limit);
        try {
            // The engine's conforming refinement fails as well on segments
            // that lie on each other a hair apart (they cross at angles no
            // refinement resolves): its segments are routed too.
            impl.insertSegments(input, split, snapped);
        } catch (const SplitLimitReached&) {
            m_impl.reset();
            output.clear();
            m_lastMessage = "triangulation: splitting the segments of " + std::to_string(input.xy.size() / 2) +
                            " points and " + std::to_string(input.segments.size() / 2) +
                            " segments would add more than " + std::to_string(limit) +
                            " vertices (segments that overlap or cross at tiny angles); nothing was triangulated";
            return false;
        }
        if (switches.conforming)
            CGAL::make_conforming_Delaunay_2(impl.mesh);
        impl.numberAddedPoints(input, output);
        if (!switches.convexHull)
            removeOutside(impl.mesh, input);
        impl.writeTriangles(output);
    }
    m_impl.reset();
    return true;
}

} // namespace Algorithm
} // namespace Vel

