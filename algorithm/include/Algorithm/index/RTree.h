#pragma once

// Two-dimensional R-tree (Guttman, quadratic split) over double rectangles,
// with ids of a caller-chosen type in its leaves and a little-endian file
// form; a whole set can also be packed at once (bulkLoad). The template
// holds the node bookkeeping only; the split choice and the byte-level file
// work are plain classes compiled once into Algorithm.

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vel {
namespace Algorithm {

// Axis-aligned rectangle, x before y. min <= max on each axis is the
// caller's duty.
struct RTreeRect
{
    double m_min[2];
    double m_max[2];
};

// The measures every decision of the tree is made with. Rectangles are
// compared by the area of the circle round them, not by width times height.
class RTreeMeasure
{
public:
    // Volume of the unit sphere in two dimensions: the single-precision
    // value 3.141593 widened to double, which is what the choices and thus
    // the tree shapes (and saved files) are built on.
    static constexpr double unitVolume() { return static_cast<double>(3.141593f); }

    static double volume(const RTreeRect& rect, double unitVolume)
    {
        const double hx = (rect.m_max[0] - rect.m_min[0]) * 0.5;
        const double hy = (rect.m_max[1] - rect.m_min[1]) * 0.5;
        const double sumOfSquares = hx * hx + hy * hy;
        const double radius = std::sqrt(sumOfSquares);
        return radius * radius * unitVolume;
    }

    // volume(cover(with, a)) and volume(cover(with, b)), into covered[0]
    // and covered[1]. The SSE2 form takes the two rectangles as the two
    // lanes and makes each lane's operations in the order volume and cover
    // make them (a minimum or maximum taking with's coordinate only when it
    // is smaller or larger, as cover does), so the values are the same.
    static void coverVolumes(const RTreeRect& with, const RTreeRect& a, const RTreeRect& b, double unitVolume,
                             double covered[2])
    {
#if defined(__SSE2__)
        const __m128d minX = _mm_min_pd(_mm_set1_pd(with.m_min[0]), _mm_set_pd(b.m_min[0], a.m_min[0]));
        const __m128d minY = _mm_min_pd(_mm_set1_pd(with.m_min[1]), _mm_set_pd(b.m_min[1], a.m_min[1]));
        const __m128d maxX = _mm_max_pd(_mm_set1_pd(with.m_max[0]), _mm_set_pd(b.m_max[0], a.m_max[0]));
        const __m128d maxY = _mm_max_pd(_mm_set1_pd(with.m_max[1]), _mm_set_pd(b.m_max[1], a.m_max[1]));
        _mm_storeu_pd(covered, volumes(minX, minY, maxX, maxY, unitVolume));
#else
        covered[0] = volume(cover(with, a), unitVolume);
        covered[1] = volume(cover(with, b), unitVolume);
#endif
    }

    // volume(a) and volume(b) into own, and coverVolumes(with, a, b) into
    // covered.
    static void pairVolumes(const RTreeRect& with, const RTreeRect& a, const RTreeRect& b, double unitVolume,
                            double own[2], double covered[2])
    {
#if defined(__SSE2__)
        _mm_storeu_pd(own, volumes(_mm_set_pd(b.m_min[0], a.m_min[0]), _mm_set_pd(b.m_min[1], a.m_min[1]),
                                   _mm_set_pd(b.m_max[0], a.m_max[0]), _mm_set_pd(b.m_max[1], a.m_max[1]),
                                   unitVolume));
#else
        own[0] = volume(a, unitVolume);
        own[1] = volume(b, unitVolume);
#endif
        coverVolumes(with, a, b, unitVolume, covered);
    }

    static RTreeRect cover(const RTreeRect& a, const RTreeRect& b)
    {
        RTreeRect result;
        for (int axis = 0; axis < 2; ++axis) {
            result.m_min[axis] = a.m_min[axis] < b.m_min[axis] ? a.m_min[axis] : b.m_min[axis];
            result.m_max[axis] = a.m_max[axis] > b.m_max[axis] ? a.m_max[axis] : b.m_max[axis];
        }
        return result;
    }

#if defined(__SSE2__)
    // volume of the rectangles of the two lanes, each lane as volume makes it.
    static __m128d volumes(__m128d minX, __m128d minY, __m128d maxX, __m128d maxY, double unitVolume)
    {
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d hx = _mm_mul_pd(_mm_sub_pd(maxX, minX), half);
        const __m128d hy = _mm_mul_pd(_mm_sub_pd(maxY, minY), half);
        const __m128d radius = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(hx, hx), _mm_mul_pd(hy, hy)));
        return _mm_mul_pd(_mm_mul_pd(radius, radius), _mm_set1_pd(unitVolume));
    }
#endif

    // Rectangles that only touch overlap. The four comparisons are made
    // together, without a branch between them: a search makes this test at
    // every branch it looks at, and which side it fails on is a coin toss
    // the processor mispredicts. A comparison with a coordinate that is not
    // a number is false either way.
    static bool overlap(const RTreeRect& a, const RTreeRect& b)
    {
#if defined(__SSE2__)
        const __m128d apart = _mm_or_pd(_mm_cmpgt_pd(_mm_loadu_pd(a.m_min), _mm_loadu_pd(b.m_max)),
                                        _mm_cmpgt_pd(_mm_loadu_pd(b.m_min), _mm_loadu_pd(a.m_max)));
        return _mm_movemask_pd(apart) == 0;
#else
        return !((a.m_min[0] > b.m_max[0]) | (b.m_min[0] > a.m_max[0]) | (a.m_min[1] > b.m_max[1]) |
                 (b.m_min[1] > a.m_max[1]));
#endif
    }
};

// The record of one quadratic split: which of the nine buffered rectangles
// (the eight of the full node and the one being added) goes to which half.
class RTreeSplit
{
public:
    static constexpr int TOTAL = 9;
    static constexpr int MINFILL = 4;

    // Fills m_partition with 0 or 1 for each of the TOTAL rectangles; both
    // groups end with at least MINFILL members.
    void partition(const RTreeRect rects[TOTAL], double unitVolume);

    int m_partition[TOTAL];
    int m_total = TOTAL;
    int m_minFill = MINFILL;
    bool m_taken[TOTAL];
    int m_count[2];
    RTreeRect m_cover[2];
    double m_area[2];
    RTreeRect m_rects[TOTAL];
    int m_rectCount = TOTAL;
    RTreeRect m_coverSplit;
    double m_coverSplitArea = 0.0;

private:
    void reset();
    void pickSeeds();
    void classify(int index, int group);
    int chooseNext(int* group) const;
    void assignRest();

    double m_unitVolume = 0.0;
};

// Byte-level file form: little-endian values with no padding. Every read
// and write reports failure, so a short write or a truncated file is seen.
class RTreeFile
{
public:
    static constexpr int32_t FILE_ID = 0x45525452;  // the bytes "RTRE"
    static constexpr int HEADER_SIZE = 28;
    static constexpr int RECT_SIZE = 32;
    // A tree of height 32 would need more than 2^63 entries, so a deeper
    // level in a file means the file is damaged; it also bounds the
    // recursion of reading it.
    static constexpr int32_t MAX_LEVEL = 32;

    static bool writeHeader(FILE* file, int32_t idSize);
    // True when all seven header values equal this tree's own.
    static bool readHeader(FILE* file, int32_t idSize);

    static bool writeNodeHead(FILE* file, int32_t level, int32_t count);
    static bool readNodeHead(FILE* file, int32_t* level, int32_t* count);
    // A branch record: the rectangle, then in a leaf the id in idSize bytes
    // (idSize 0 writes the rectangle only).
    static bool writeBranch(FILE* file, const RTreeRect& rect, uint64_t idBits, int idSize);
    static bool readBranch(FILE* file, RTreeRect* rect, uint64_t* idBits, int idSize);

    // Writes through writer into a temporary file beside path and renames it
    // over path only when every write and the close succeeded, so a failed
    // save never leaves a cut-off index behind. On failure errno holds the
    // cause of the step that failed.
    static bool saveToPath(const char* path, bool (*writer)(FILE*, const void*), const void* context);
};

// The sort-tile-recursive order of one level of a packing, worked out on
// the centres of the branches' rectangles: by the x of the centres, cut
// into about sqrt(groups) slices of whole runs (the level being cut into
// groups runs of near-equal length), each slice by y; ties keep list order,
// as in a stable sort. Each axis is ordered by a radix sort of the centres
// as integer keys, far cheaper than comparing whole branches.
class RTreeTiles
{
public:
    // The count rectangles start at rects and follow each other stride
    // bytes apart (the rectangles of a list of branches). Fills order with
    // their positions in tile order; false (order untouched) when a centre
    // is NaN, which no sort orders.
    static bool order(const RTreeRect* rects, std::size_t stride, std::size_t count, std::size_t groups,
                      std::vector<std::size_t>& order);
};

// Where the nodes of every tree live: slots of kSlot bytes (a whole number
// of cache lines, each slot starting on one) in large chunks backed by huge
// pages where the system has them, so that a walk through a large tree
// misses the address cache less; larger requests, and every request under
// AddressSanitizer, go to the ordinary heap. Safe to call from any thread.
class RTreeNodeHeap
{
public:
    static constexpr std::size_t kSlot = 384;

    static void* allocate(std::size_t bytes);
    static void release(void* node) noexcept;
};

// The unsigned integer of a given byte width.
template <size_t BYTES>
struct RTreeUnsigned;
template <>
struct RTreeUnsigned<1> { using type = uint8_t; };
template <>
struct RTreeUnsigned<2> { using type = uint16_t; };
template <>
struct RTreeUnsigned<4> { using type = uint32_t; };
template <>
struct RTreeUnsigned<8> { using type = uint64_t; };

// Conversion of an id to the bits written in the file and back. Ids are
// integers, enumerations or pointers; a pointer round-trips only within the
// process that wrote it.
template <class T>
struct RTreeIdBits
{
    static_assert((std::is_integral<T>::value && !std::is_same<T, bool>::value) || std::is_enum<T>::value ||
                      std::is_pointer<T>::value,
                  "RTree files hold integer, enumeration or pointer ids");
    using Bits = typename RTreeUnsigned<sizeof(T)>::type;

    static uint64_t toBits(const T& value)
    {
        Bits bits;
        std::memcpy(&bits, &value, sizeof(T));
        return static_cast<uint64_t>(bits);
    }

    static T fromBits(uint64_t raw)
    {
        const Bits bits = static_cast<Bits>(raw);
        T value;
        std::memcpy(&value, &bits, sizeof(T));
        return value;
    }
};

template <class DATATYPE, class ELEMTYPE = double, int NUMDIMS = 2, class ELEMTYPEREAL = double,
          int TMAXNODES = 8, int TMINNODES = 4>
class RTree
{
    static_assert(std::is_same<ELEMTYPE, double>::value && NUMDIMS == 2 &&
                      std::is_same<ELEMTYPEREAL, double>::value,
                  "RTree is built for two-dimensional double rectangles");
    static_assert(TMAXNODES == RTreeSplit::TOTAL - 1 && TMINNODES == RTreeSplit::MINFILL,
                  "RTree nodes hold 4 to 8 branches");
    static_assert(std::is_trivially_copyable<DATATYPE>::value, "RTree ids are plain values");

public:
    enum { MAXNODES = TMAXNODES, MINNODES = TMINNODES };

    RTree() : m_rootNode(allocNode()), m_unitVolume(RTreeMeasure::unitVolume())
    {
        m_rootNode->m_level = 0;
    }

    virtual ~RTree() { freeTree(m_rootNode); }

    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void insertRect(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS], const DATATYPE& a_dataId)
    {
        Branch branch;
        branch.m_rect = makeRect(a_min, a_max);
        branch.m_data = a_dataId;
        insertAtLevel(branch, 0);
    }

    void removeRect(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS], const DATATYPE& a_dataId)
    {
        removeUnder(makeRect(a_min, a_max), a_dataId, false);
    }

    // removeRect for an entry entered under exactly this rectangle, looked
    // for only below the branches whose rectangles hold it (every branch
    // covers the entries below it) instead of every branch it touches. Of
    // an id entered once, the same entry goes and the tree is left as
    // removeRect leaves it. Returns whether an entry went, which is what
    // holdsEntered would have answered before: a caller that asks and then
    // removes walks the tree once.
    bool removeEntered(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS], const DATATYPE& a_dataId)
    {
        return removeUnder(makeRect(a_min, a_max), a_dataId, true);
    }

    // Whether an entry of the id, entered under exactly this rectangle, is
    // in the tree: the answer of looking for the id among the entries
    // searchRect finds for the rectangle, looked for like removeEntered.
    bool holdsEntered(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS], const DATATYPE& a_dataId) const
    {
        return holdsInNode(m_rootNode, makeRect(a_min, a_max), a_dataId);
    }

private:
    bool removeUnder(const RTreeRect& rect, const DATATYPE& a_dataId, bool entered)
    {
        std::vector<Node*> reInsertList;
        if (!removeFromNode(rect, a_dataId, m_rootNode, reInsertList, entered))
            return false;

        // The list's head is its back: the node cut last is inserted first.
        for (auto it = reInsertList.rbegin(); it != reInsertList.rend(); ++it) {
            Node* node = *it;
            for (int i = 0; i < node->m_count; ++i)
                insertAtLevel(node->m_branch[i], node->m_level);
            delete node;
        }

        if (m_rootNode->m_count == 1 && m_rootNode->isInternal()) {
            Node* child = m_rootNode->m_branch[0].m_child;
            delete m_rootNode;
            m_rootNode = child;
        }
        return true;
    }

public:

    // The ids of the entries whose rectangles overlap the window (touching
    // counts). They are gathered in a buffer the tree keeps, so a search
    // allocates only the copy it returns.
    std::vector<DATATYPE> searchRect(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS])
    {
        m_results.clear();
        searchNode(m_rootNode, makeRect(a_min, a_max), m_results);
        return m_results;
    }

    // The same ids in the same order, appended to results: a caller that
    // searches many windows keeps one buffer.
    void searchRect(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS], std::vector<DATATYPE>& results) const
    {
        searchNode(m_rootNode, makeRect(a_min, a_max), results);
    }

    // The ids of the entries whose rectangles overlap at least one of the
    // windows (touching counts), each entry once, appended to results in
    // depth-first order: what searchRect gives for the windows one by one,
    // without the repeats and in another order. Each node is read once,
    // with the windows that meet it, so windows that overlap one another
    // (long thin boxes of a fan) do not read the same entries again and
    // again. scratch is working room the caller may reuse.
    void searchAnyRect(const std::vector<RTreeRect>& windows, std::vector<DATATYPE>& results,
                       std::vector<std::uint32_t>& scratch) const
    {
        // The windows go down in runs of kWindowRun, each under the cover
        // of its run: a node is passed the runs whose covers meet it, and
        // only a leaf entry is tested against the windows of those runs.
        // Neighbouring windows (the segments of one line) make small
        // covers, and a run that meets no node costs one test instead of
        // one per window. What is found, and its depth-first order, are
        // those of testing every window at every node.
        scratch.clear();
        if (windows.empty())
            return;
        if (windows.size() <= kWindowRun) {
            // One run (the segments of a short line): its cover goes down as
            // a single window's search does, and an entry under it is taken
            // at the first window it meets.
            RTreeRect cover = windows[0];
            for (std::size_t k = 1; k < windows.size(); ++k)
                cover = RTreeMeasure::cover(cover, windows[k]);
            auto take = [&windows, &results](const Branch& branch) {
                for (const RTreeRect& window : windows) {
                    if (RTreeMeasure::overlap(window, branch.m_rect)) {
                        results.push_back(branch.m_data);
                        return;
                    }
                }
            };
            searchBranches(m_rootNode, cover, take);
            return;
        }
        // The runs are made of windows near one another, in the order of
        // their centres along a Z curve: windows listed in the order their
        // lines were made (a row of streets, then a column) would make
        // runs whose covers span the whole extent and meet most nodes, so
        // that the search grew faster than the windows. The windows' order
        // changes neither what is found nor its order.
        //
        // A run also ends where the next window lies apart from it (its
        // cover would grow to more than twice the windows' own half
        // perimeters): a few windows spread over the extent (the short
        // lines of one batch of edits) then go down one by one, as single
        // searches would, instead of under covers over most of the tree.
        const std::vector<RTreeRect> near = windowsAlongZCurve(windows);
        std::vector<RTreeRect> covers;
        std::vector<std::uint32_t> runEnds;
        covers.reserve((near.size() + kWindowRun - 1) / kWindowRun);
        auto halfPerimeter = [](const RTreeRect& r) { return (r.m_max[0] - r.m_min[0]) + (r.m_max[1] - r.m_min[1]); };
        for (std::size_t first = 0; first < near.size();) {
            RTreeRect cover = near[first];
            double own = halfPerimeter(near[first]);
            std::size_t last = first + 1;
            for (; last < near.size() && last - first < kWindowRun; ++last) {
                const RTreeRect grown = RTreeMeasure::cover(cover, near[last]);
                const double grownOwn = own + halfPerimeter(near[last]);
                if (!(halfPerimeter(grown) <= 2.0 * grownOwn))
                    break;
                cover = grown;
                own = grownOwn;
            }
            covers.push_back(cover);
            runEnds.push_back(static_cast<std::uint32_t>(last));
            scratch.push_back(static_cast<std::uint32_t>(covers.size() - 1));
            first = last;
        }
        searchAnyInNode(m_rootNode, near, covers, runEnds, scratch, 0, scratch.size(), results);
    }

    // The entries searchRect would list, in that order, each with the
    // rectangle it is held under, appended to results. A search of a window
    // that holds smaller ones, its entries filtered by each smaller window
    // (RTreeMeasure::overlap), gives what searchRect gives for each: a
    // caller with many small windows close together searches once.
    void searchRectEntries(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS],
                           std::vector<std::pair<RTreeRect, DATATYPE> >& results) const
    {
        searchEntriesInNode(m_rootNode, makeRect(a_min, a_max), results);
    }

    struct Node;
    struct Branch;

    // Where the searches of windows inside a given one may start: the
    // branches, all of one level and in depth-first order, whose way down
    // from the root meets the window at every branch, each branch on the
    // way held in the one above it. A search of a window inside goes down
    // below those of them it meets: a search from the root would go down
    // to no other (any other way misses the window, and so any window
    // inside it) and to each of them that the window meets (meeting the
    // last branch on the way, it meets every one above), in that order.
    // The levels above are not tested again. Valid until the tree changes.
    static constexpr int kStartBranches = 8;
    struct SearchStart
    {
        RTreeRect within;
        int count; // none: searches go from the root
        const Branch* branches[kStartBranches];
    };

    SearchStart searchStart(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS]) const
    {
        SearchStart start;
        start.within = makeRect(a_min, a_max);
        start.count = 0;
        const RTreeRect& rect = start.within;
        if (!m_rootNode->isInternal())
            return start;
        for (int i = 0; i < m_rootNode->m_count; ++i)
            if (RTreeMeasure::overlap(rect, m_rootNode->m_branch[i].m_rect)) {
                if (start.count == kStartBranches) {
                    start.count = 0;
                    return start;
                }
                start.branches[start.count++] = &m_rootNode->m_branch[i];
            }
        // A level further down while the branches met there are few and
        // held in theirs above.
        const Branch* next[kStartBranches];
        for (;;) {
            int count = 0;
            bool fits = true;
            for (int k = 0; k < start.count && fits; ++k) {
                const Branch* above = start.branches[k];
                const Node* child = above->m_child;
                if (!child->isInternal()) {
                    fits = false;
                    break;
                }
                for (int i = 0; i < child->m_count && fits; ++i) {
                    const Branch& branch = child->m_branch[i];
                    if (!RTreeMeasure::overlap(rect, branch.m_rect))
                        continue;
                    fits = count < kStartBranches && holds(above->m_rect, branch.m_rect);
                    if (fits)
                        next[count++] = &branch;
                }
            }
            // None met: no search of a window inside finds anything below.
            if (!fits || count == 0)
                return start;
            std::copy(next, next + count, start.branches);
            start.count = count;
        }
    }

    // searchRect and searchRectEntries from a start: a window not inside
    // the start's (or one with a coordinate that is not a number), or one
    // that misses the last branch gone down (a search from the root then
    // finds nothing), is searched from the root.
    void searchRect(const SearchStart& start, const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS],
                    std::vector<DATATYPE>& results) const
    {
        auto take = [&results](const Branch& branch) { results.push_back(branch.m_data); };
        searchFrom(start, makeRect(a_min, a_max), take);
    }

    void searchRectEntries(const SearchStart& start, const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS],
                           std::vector<std::pair<RTreeRect, DATATYPE> >& results) const
    {
        auto take = [&results](const Branch& branch) { results.emplace_back(branch.m_rect, branch.m_data); };
        searchFrom(start, makeRect(a_min, a_max), take);
    }

    // Scratch of searchRectEntriesMany, kept by the caller from one search
    // to the next: the windows, and the nodes still to be read below them.
    struct ManySearch
    {
        struct Visit
        {
            std::size_t window;
            const Node* node;
        };
        std::vector<RTreeRect> windows;
        std::vector<Visit> level;
        std::vector<Visit> below;
        std::vector<Visit> leaves;
    };

    // searchRectEntries(start, ...) for each of the windows in
    // scratch.windows: the entries of window w are appended to results up to
    // ends[w] (from ends[w - 1], or from where the list ended before, for
    // the first), as that search lists them. The windows go down the tree
    // together, a level at a time: every node a level needs, for all the
    // windows, is asked for before the first of them is read, so that the
    // waits for their memory overlap instead of following one another
    // window after window. Every leaf stands at level 0, so the nodes of
    // one window's level, in the order met, are those a depth-first search
    // reaches at that level, in its order.
    void searchRectEntriesMany(const SearchStart& start, ManySearch& scratch,
                               std::vector<std::pair<RTreeRect, DATATYPE> >& results, std::size_t* ends) const
    {
        using Visit = typename ManySearch::Visit;
        const std::vector<RTreeRect>& windows = scratch.windows;
        scratch.level.clear();
        scratch.leaves.clear();
        for (std::size_t w = 0; w < windows.size(); ++w) {
            const RTreeRect& rect = windows[w];
            if (!searchesFromStart(start, rect)) {
                scratch.level.push_back(Visit{w, m_rootNode});
                continue;
            }
            for (int k = 0; k < start.count; ++k)
                if (RTreeMeasure::overlap(rect, start.branches[k]->m_rect)) {
                    prefetchNode(start.branches[k]->m_child);
                    scratch.level.push_back(Visit{w, start.branches[k]->m_child});
                }
        }
        while (!scratch.level.empty()) {
            scratch.below.clear();
            for (const Visit& visit : scratch.level) {
                const Node* node = visit.node;
                if (!node->isInternal()) {
                    scratch.leaves.push_back(visit);
                    continue;
                }
                const RTreeRect& rect = windows[visit.window];
                for (int i = 0; i < node->m_count; ++i)
                    if (RTreeMeasure::overlap(rect, node->m_branch[i].m_rect)) {
                        prefetchNode(node->m_branch[i].m_child);
                        scratch.below.push_back(Visit{visit.window, node->m_branch[i].m_child});
                    }
            }
            scratch.level.swap(scratch.below);
        }
        // The leaves by window: a window searched from the root may reach
        // its leaves a level later than the others.
        const std::vector<Visit>& leaves = scratch.leaves;
        const bool byWindow = std::is_sorted(leaves.begin(), leaves.end(), [](const Visit& a, const Visit& b) {
            return a.window < b.window;
        });
        auto takeLeaf = [&results, &windows](const Visit& visit) {
            const RTreeRect& rect = windows[visit.window];
            const Node* leaf = visit.node;
            for (int i = 0; i < leaf->m_count; ++i)
                if (RTreeMeasure::overlap(rect, leaf->m_branch[i].m_rect))
                    results.emplace_back(leaf->m_branch[i].m_rect, leaf->m_branch[i].m_data);
        };
        std::size_t k = 0;
        for (std::size_t w = 0; w < windows.size(); ++w) {
            if (byWindow) {
                for (; k < leaves.size() && leaves[k].window == w; ++k)
                    takeLeaf(leaves[k]);
            } else {
                for (const Visit& visit : leaves)
                    if (visit.window == w)
                        takeLeaf(visit);
            }
            ends[w] = results.size();
        }
    }

    // The first id, in the order searchRect lists them, for which accept(id)
    // holds; false when there is none. The search stops there and fills no
    // list.
    template <class Accept>
    bool findFirst(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS], Accept accept,
                   DATATYPE& found) const
    {
        return findInNode(m_rootNode, makeRect(a_min, a_max), accept, found);
    }

    // Replaces the contents by the entries (rects[i] with ids[i]), packed
    // sort-tile-recursive: the entries are cut into vertical slices by the
    // x of their centres, each slice is sorted by y and cut into leaves,
    // and the leaves are packed the same way level by level. Every node
    // holds four to eight branches (the root fewer when there are fewer
    // entries), so the tree stays editable and savable; its shape, and thus
    // the order searches return ids in, differs from that of inserting the
    // entries one by one. Far fewer and fuller nodes than after inserts
    // make searches faster. The lists must have the same length.
    void bulkLoad(const std::vector<RTreeRect>& rects, const std::vector<DATATYPE>& ids)
    {
        loadPacked(rects, ids, true);
    }

    // Replaces the contents by the entries packed in the order given: each
    // run of consecutive entries (four to eight) becomes a leaf, and each
    // run of consecutive nodes a node of the level above. For entries
    // already sorted along a space-filling curve.
    void bulkLoadInOrder(const std::vector<RTreeRect>& rects, const std::vector<DATATYPE>& ids)
    {
        loadPacked(rects, ids, false);
    }

    // Replaces every leaf id by remap(id), in place: the tree keeps its
    // shape, so its searches return the same entries in the same order.
    template <class Remap>
    void remapIds(Remap remap)
    {
        remapIds(m_rootNode, remap);
    }

    // Whether the tree holds no entry.
    bool empty() const { return m_rootNode->m_count == 0; }

    void removeAll()
    {
        Node* fresh = allocNode();
        fresh->m_level = 0;
        freeTree(m_rootNode);
        m_rootNode = fresh;
    }

    // Writes beside the path and replaces the file only when every write
    // succeeded; false when the file cannot be written.
    bool save(const char* a_fileName) const
    {
        return RTreeFile::saveToPath(a_fileName, &RTree::writeTo, this);
    }

    bool load(const char* a_fileName)
    {
        removeAll();
        FILE* file = a_fileName ? std::fopen(a_fileName, "rb") : nullptr;
        if (!file)
            return false;
        const bool loaded = load(file);
        std::fclose(file);
        return loaded;
    }

    // Writes the header and the node records; false when a write fails.
    bool save(FILE* a_file) const { return writeTo(a_file, this); }

    // Reads a whole tree and, only when every record is sound, puts it in
    // place of the current one. A foreign header or a damaged body leaves
    // the tree as it was.
    bool load(FILE* a_file)
    {
        if (!RTreeFile::readHeader(a_file, static_cast<int32_t>(sizeof(DATATYPE))))
            return false;
        Node* root = allocNode();
        if (!readNode(a_file, root, -1)) {
            freeTree(root);
            return false;
        }
        freeTree(m_rootNode);
        m_rootNode = root;
        return true;
    }

    template <class Remap>
    static void remapIds(Node* node, Remap& remap)
    {
        if (node == nullptr)
            return;
        for (int32_t i = 0; i < node->m_count; ++i) {
            if (node->isLeaf())
                node->m_branch[i].m_data = remap(node->m_branch[i].m_data);
            else
                remapIds(node->m_branch[i].m_child, remap);
        }
    }

    // A rectangle with, in a leaf, its id (m_data) or, in an inner node, the
    // child below it. Callers fill leaf branches for bulkLoad(branches).
    struct Branch
    {
        RTreeRect m_rect;
        union {
            Node* m_child;      // inner node
            DATATYPE m_data;    // leaf
        };
    };

    struct Node
    {
        static void* operator new(std::size_t bytes) { return RTreeNodeHeap::allocate(bytes); }
        static void operator delete(void* node) noexcept { RTreeNodeHeap::release(node); }

        bool isInternal() const { return m_level > 0; }
        bool isLeaf() const { return m_level == 0; }

        int32_t m_count = 0;
        int32_t m_level = -1;  // -1 until the node is placed
        Branch m_branch[MAXNODES];
    };

    // The same packing as bulkLoad(rects, ids) over leaf branches made by
    // the caller, without a copy of the entries: the list is used up (left
    // empty), so its memory is free again before the call returns.
    void bulkLoad(std::vector<Branch>& branches) { packBranches(branches, true); }
    // The same packing as bulkLoadInOrder(rects, ids) over leaf branches
    // made by the caller in the order to pack them, used up the same way.
    // With perNode below MAXNODES the nodes are packed that full at most
    // (and never below MINNODES), leaving room for the insertions to come:
    // an insertion into a full node splits it, and a tree edited after its
    // packing would otherwise split a node at nearly every insertion.
    void bulkLoadInOrder(std::vector<Branch>& branches, int perNode = MAXNODES)
    {
        packBranches(branches, false, perNode);
    }
    // The same packing over count leaf branches in the order to pack them,
    // leafAt(k) making leaf k when its node is filled: the leaves are not
    // listed beside the tree being built. Nor are the nodes of any level:
    // a node, once full, goes straight to its parent one level up (made
    // when its first child comes), under the cover of its branches taken
    // while they are at hand, instead of the level being listed and its
    // nodes read back for their covers. Each node of a level takes the same
    // run of the level below as packLevel gives it; the one node of the
    // top level is the root. The nodes of the tree replaced are taken for
    // the new one (their branches written anew, as a node made for a
    // packing is), the rest made, the old ones left over freed: a tree
    // packed again takes its room as it stands instead of giving every
    // node back to the heap and asking for it again.
    template <class LeafAt>
    void bulkLoadInOrder(std::size_t count, LeafAt leafAt)
    {
        // The old nodes, listed in the order they are taken again (from the
        // back); the tree holds an empty root meanwhile. A list rather than
        // a chain through their first branches: taking a node then reads
        // nothing of it, and the nodes a few ahead are fetched while the
        // leaves go in, instead of each node waiting on the one before it
        // (the nodes of a large tree lie all over memory).
        struct OldNodes {
            std::vector<Node*> nodes;
            void take(Node* node)
            {
                if (node->isInternal())
                    for (int32_t i = 0; i < node->m_count; ++i)
                        take(node->m_branch[i].m_child);
                nodes.push_back(node);
            }
            ~OldNodes()
            {
                while (!nodes.empty()) {
                    delete nodes.back();
                    nodes.pop_back();
                }
            }
        } old;
        Node* const replaced = m_rootNode;
        m_rootNode = allocNode();
        m_rootNode->m_level = 0;
        old.take(replaced);
        // Nodes fetched ahead of their filling: a node takes MAXNODES
        // leaves, each a few nanoseconds, and a fetch from memory about a
        // hundred.
        constexpr std::size_t kNodesAhead = 4;
        const auto nodeAt = [&old](int32_t level) {
            if (old.nodes.empty())
                return allocPackedNode(level);
            Node* node = old.nodes.back();
            old.nodes.pop_back();
            if (old.nodes.size() >= kNodesAhead)
                prefetchNode<1>(old.nodes[old.nodes.size() - kNodesAhead]);
            node->m_count = 0;
            node->m_level = level;
            return node;
        };
        struct Level {
            std::size_t count;  // branches
            std::size_t groups; // nodes
            std::size_t group;  // the node being filled
            std::size_t taken;  // branches placed so far
            Node* open;
        };
        std::vector<Level> levels;
        levels.push_back(Level{count, groupsOf(count, MAXNODES), 0, 0, nullptr});
        while (levels.back().groups > 1) {
            const std::size_t below = levels.back().groups;
            levels.push_back(Level{below, groupsOf(below, MAXNODES), 0, 0, nullptr});
        }
        const auto place = [this, &levels, &nodeAt](Node* node) {
            for (std::size_t height = 0;; ++height) {
                if (height + 1 == levels.size()) {
                    freeTree(m_rootNode);
                    m_rootNode = node;
                    return;
                }
                Level& up = levels[height + 1];
                if (up.open == nullptr)
                    up.open = nodeAt(static_cast<int32_t>(height + 1));
                Branch& branch = up.open->m_branch[up.open->m_count++];
                branch.m_rect = nodeCover(node);
                branch.m_child = node;
                if (++up.taken < (up.group + 1) * up.count / up.groups)
                    return;
                ++up.group;
                node = up.open;
                up.open = nullptr;
            }
        };
        const std::size_t groups = levels.front().groups;
        for (std::size_t g = 0; g < groups; ++g) {
            Node* node = nodeAt(0);
            for (std::size_t i = g * count / groups; i < (g + 1) * count / groups; ++i)
                node->m_branch[node->m_count++] = leafAt(i);
            place(node);
        }
    }

protected:
    static RTreeRect makeRect(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS])
    {
        RTreeRect rect;
        rect.m_min[0] = a_min[0];
        rect.m_min[1] = a_min[1];
        rect.m_max[0] = a_max[0];
        rect.m_max[1] = a_max[1];
        return rect;
    }

    static Node* allocNode() { return new Node(); }
    // A node for a packing at the given level, its branches not cleared
    // first: the packing writes every branch the node counts, and nothing
    // reads past the count.
    static Node* allocPackedNode(int32_t level)
    {
        Node* node = new Node;
        node->m_level = level;
        return node;
    }

    static void freeTree(Node* node)
    {
        if (node->isInternal()) {
            for (int i = 0; i < node->m_count; ++i)
                freeTree(node->m_branch[i].m_child);
        }
        delete node;
    }

    static RTreeRect nodeCover(const Node* node)
    {
        if (node->m_count == 0)
            return RTreeRect{{0.0, 0.0}, {0.0, 0.0}};
        RTreeRect rect = node->m_branch[0].m_rect;
        for (int i = 1; i < node->m_count; ++i)
            rect = RTreeMeasure::cover(rect, node->m_branch[i].m_rect);
        return rect;
    }

    // Enters a branch at the given level; a split of the root grows the
    // tree by one level.
    void insertAtLevel(const Branch& branch, int level)
    {
        assert(level >= 0 && level <= m_rootNode->m_level);
        Node* sibling = nullptr;
        if (!insertIntoNode(branch, m_rootNode, &sibling, level))
            return;
        Node* newRoot = allocNode();
        newRoot->m_level = m_rootNode->m_level + 1;
        Branch first;
        first.m_rect = nodeCover(m_rootNode);
        first.m_child = m_rootNode;
        addBranch(first, newRoot, nullptr);
        Branch second;
        second.m_rect = nodeCover(sibling);
        second.m_child = sibling;
        addBranch(second, newRoot, nullptr);
        m_rootNode = newRoot;
    }

    // True when node split; *sibling then holds the new node.
    bool insertIntoNode(const Branch& branch, Node* node, Node** sibling, int level)
    {
        assert(node && level >= 0 && level <= node->m_level);
        if (node->m_level == level)
            return addBranch(branch, node, sibling);

        const int index = pickBranch(branch.m_rect, node);
        Branch& chosen = node->m_branch[index];
        // Every branch of the child is read to choose the next one.
        prefetchNode(chosen.m_child);
        Node* childSibling = nullptr;
        if (!insertIntoNode(branch, chosen.m_child, &childSibling, level)) {
            chosen.m_rect = RTreeMeasure::cover(branch.m_rect, chosen.m_rect);
            return false;
        }
        chosen.m_rect = nodeCover(chosen.m_child);
        Branch added;
        added.m_rect = nodeCover(childSibling);
        added.m_child = childSibling;
        return addBranch(added, node, sibling);
    }

    // The branch whose rectangle grows least; on equal growth the smaller
    // one, on equal both the earlier one.
    int pickBranch(const RTreeRect& rect, const Node* node) const
    {
        assert(node->m_count > 0);
        // The measures of the branches two at a time (the last alone taken
        // twice), then the choice in branch order.
        double areas[MAXNODES + 1];
        double covered[MAXNODES + 1];
        for (int i = 0; i < node->m_count; i += 2) {
            const RTreeRect& next = node->m_branch[i + 1 < node->m_count ? i + 1 : i].m_rect;
            RTreeMeasure::pairVolumes(rect, node->m_branch[i].m_rect, next, m_unitVolume, areas + i, covered + i);
        }
        int best = 0;
        double bestIncrease = 0.0;
        double bestArea = 0.0;
        for (int i = 0; i < node->m_count; ++i) {
            const double area = areas[i];
            const double increase = covered[i] - area;
            if (i == 0 || increase < bestIncrease) {
                best = i;
                bestArea = area;
                bestIncrease = increase;
            } else if (increase == bestIncrease && area < bestArea) {
                best = i;
                bestArea = area;
            }
        }
        return best;
    }

    // True when the node was full and split; *sibling then holds the new
    // node (sibling may be null only when the node cannot be full).
    bool addBranch(const Branch& branch, Node* node, Node** sibling)
    {
        if (node->m_count < MAXNODES) {
            node->m_branch[node->m_count++] = branch;
            return false;
        }
        assert(sibling);
        splitNode(node, branch, sibling);
        return true;
    }

    void splitNode(Node* node, const Branch& branch, Node** sibling)
    {
        assert(node->m_count == MAXNODES);
        // Allocated first so that a failed allocation leaves the node whole.
        Node* other = allocNode();

        Branch buffer[MAXNODES + 1];
        for (int i = 0; i < MAXNODES; ++i)
            buffer[i] = node->m_branch[i];
        buffer[MAXNODES] = branch;

        RTreeSplit split;
        RTreeRect rects[MAXNODES + 1];
        for (int i = 0; i <= MAXNODES; ++i)
            rects[i] = buffer[i].m_rect;
        split.partition(rects, m_unitVolume);

        const int level = node->m_level;
        node->m_count = 0;
        other->m_level = level;
        for (int i = 0; i <= MAXNODES; ++i) {
            assert(split.m_partition[i] == 0 || split.m_partition[i] == 1);
            Node* target = split.m_partition[i] == 0 ? node : other;
            target->m_branch[target->m_count++] = buffer[i];
        }
        assert(node->m_count >= MINNODES && other->m_count >= MINNODES);
        *sibling = other;
    }

    // True when an entry was removed below node; nodes left with fewer than
    // MINNODES branches are cut and listed for re-insertion.
    // With entered, only the branches that hold the rectangle are followed.
    bool removeFromNode(const RTreeRect& rect, const DATATYPE& id, Node* node, std::vector<Node*>& reInsertList,
                        bool entered)
    {
        assert(node && node->m_level >= 0);
        if (node->isLeaf()) {
            for (int i = 0; i < node->m_count; ++i) {
                if (node->m_branch[i].m_data == id) {
                    disconnectBranch(node, i);
                    return true;
                }
            }
            return false;
        }
        // The children to look in are fetched before the first is searched,
        // so that the waits for their memory overlap (the same children, in
        // the same order, as looking at each in turn).
        int candidates[MAXNODES];
        int count = 0;
        for (int i = 0; i < node->m_count; ++i) {
            if (!RTreeMeasure::overlap(rect, node->m_branch[i].m_rect))
                continue;
            if (entered && !holds(node->m_branch[i].m_rect, rect))
                continue;
            prefetchNode(node->m_branch[i].m_child);
            candidates[count++] = i;
        }
        for (int k = 0; k < count; ++k) {
            const int i = candidates[k];
            Node* child = node->m_branch[i].m_child;
            if (!removeFromNode(rect, id, child, reInsertList, entered))
                continue;
            if (child->m_count >= MINNODES) {
                node->m_branch[i].m_rect = nodeCover(child);
            } else {
                reInsertList.push_back(child);
                disconnectBranch(node, i);
            }
            return true;
        }
        return false;
    }

    // Whether the outer rectangle holds the inner one (borders included).
    static bool holds(const RTreeRect& outer, const RTreeRect& inner)
    {
        for (int axis = 0; axis < 2; ++axis) {
            if (!(outer.m_min[axis] <= inner.m_min[axis] && inner.m_max[axis] <= outer.m_max[axis]))
                return false;
        }
        return true;
    }

    // Whether a search of rect goes down from the start's branches (those
    // that rect meets); else it goes down from the root.
    static bool searchesFromStart(const SearchStart& start, const RTreeRect& rect)
    {
        return start.count != 0 && holds(start.within, rect);
    }

    // searchBranches from the root, or below the branches of a start that
    // the window meets, as searchBranches goes down below them.
    template <class Take>
    void searchFrom(const SearchStart& start, const RTreeRect& rect, Take& take) const
    {
        if (!searchesFromStart(start, rect)) {
            searchBranches(m_rootNode, rect, take);
            return;
        }
        const Branch* met[kStartBranches];
        std::size_t count = 0;
        for (int k = 0; k < start.count; ++k) {
            met[count] = start.branches[k];
            count += RTreeMeasure::overlap(rect, start.branches[k]->m_rect) ? 1 : 0;
        }
        for (std::size_t i = 0; i < count; ++i)
            prefetchNode(met[i]->m_child);
        for (std::size_t i = 0; i < count; ++i)
            searchBranches(met[i]->m_child, rect, take);
    }

    static bool holdsInNode(const Node* node, const RTreeRect& rect, const DATATYPE& id)
    {
        for (int i = 0; i < node->m_count; ++i) {
            const RTreeRect& branch = node->m_branch[i].m_rect;
            if (!RTreeMeasure::overlap(rect, branch))
                continue;
            if (node->isInternal()) {
                if (holds(branch, rect) && holdsInNode(node->m_branch[i].m_child, rect, id))
                    return true;
            } else if (node->m_branch[i].m_data == id) {
                return true;
            }
        }
        return false;
    }

    // Asks for every cache line of the node at once (forWrite: for a node
    // about to be written). The hints are written out: a search hints at
    // every child it goes down to, and a loop round the six of them took
    // more instructions than the hints themselves.
    template <int forWrite = 0>
    static void prefetchNode(const Node* node)
    {
#pragma GCC unroll 8
        for (std::size_t at = 0; at < sizeof(Node); at += 64)
            __builtin_prefetch(reinterpret_cast<const char*>(node) + at, forWrite);
    }

    // The last branch takes the place of the cut one.
    static void disconnectBranch(Node* node, int index)
    {
        assert(index >= 0 && index < MAXNODES && node->m_count > 0);
        node->m_branch[index] = node->m_branch[node->m_count - 1];
        --node->m_count;
    }

    // Every leaf branch the window meets, in depth-first order, handed to
    // take. Every child the window meets is fetched before the first is
    // searched, so that the waits for their memory overlap. The branches
    // met are listed first, each written and counted only if it meets the
    // window: no branch on a test whose outcome is a coin toss.
    template <class Take>
    static void searchBranches(const Node* node, const RTreeRect& rect, Take& take)
    {
        const Branch* met[MAXNODES];
        std::size_t count = 0;
        const Branch* const end = node->m_branch + node->m_count;
        for (const Branch* branch = node->m_branch; branch < end; ++branch) {
            met[count] = branch;
            count += RTreeMeasure::overlap(rect, branch->m_rect) ? 1 : 0;
        }
        if (node->isInternal()) {
            for (std::size_t i = 0; i < count; ++i)
                prefetchNode(met[i]->m_child);
            for (std::size_t i = 0; i < count; ++i)
                searchBranches(met[i]->m_child, rect, take);
        } else {
            for (std::size_t i = 0; i < count; ++i)
                take(*met[i]);
        }
    }

    // searchAnyRect below node, with the runs of windows listed in
    // scratch[begin, end) (run r holds the windows from runEnds[r - 1] up to
    // runEnds[r]): each child is searched with those of them whose
    // covers meet it, listed after them; a leaf entry is taken at the first
    // window of those runs it meets.
    static void searchAnyInNode(const Node* node, const std::vector<RTreeRect>& windows,
                                const std::vector<RTreeRect>& covers, const std::vector<std::uint32_t>& runEnds,
                                std::vector<std::uint32_t>& scratch, std::size_t begin, std::size_t end,
                                std::vector<DATATYPE>& results)
    {
        if (node->isInternal()) {
            for (int i = 0; i < node->m_count; ++i) {
                const RTreeRect& rect = node->m_branch[i].m_rect;
                const std::size_t childBegin = scratch.size();
                for (std::size_t k = begin; k < end; ++k)
                    if (RTreeMeasure::overlap(covers[scratch[k]], rect))
                        scratch.push_back(scratch[k]);
                if (scratch.size() > childBegin)
                    searchAnyInNode(node->m_branch[i].m_child, windows, covers, runEnds, scratch, childBegin,
                                    scratch.size(), results);
                scratch.resize(childBegin);
            }
            return;
        }
        for (int i = 0; i < node->m_count; ++i) {
            const RTreeRect& rect = node->m_branch[i].m_rect;
            bool met = false;
            for (std::size_t k = begin; k < end && !met; ++k) {
                const std::size_t run = scratch[k];
                if (!RTreeMeasure::overlap(covers[run], rect))
                    continue;
                const std::size_t last = runEnds[run];
                for (std::size_t w = run == 0 ? 0 : runEnds[run - 1]; w < last && !met; ++w)
                    met = RTreeMeasure::overlap(windows[w], rect);
            }
            if (met)
                results.push_back(node->m_branch[i].m_data);
        }
    }

    // How many consecutive windows of searchAnyRect go down under one cover.
    static constexpr std::size_t kWindowRun = 8;

    // The windows ordered by the Z-curve key of their centres on a
    // 2^16 x 2^16 raster of their common cover, ties in their given order.
    static std::vector<RTreeRect> windowsAlongZCurve(const std::vector<RTreeRect>& windows)
    {
        double low[2] = {windows[0].m_min[0], windows[0].m_min[1]};
        double high[2] = {windows[0].m_max[0], windows[0].m_max[1]};
        for (const RTreeRect& window : windows)
            for (int axis = 0; axis < 2; ++axis) {
                low[axis] = std::min(low[axis], window.m_min[axis]);
                high[axis] = std::max(high[axis], window.m_max[axis]);
            }
        double scale[2];
        for (int axis = 0; axis < 2; ++axis) {
            const double extent = high[axis] - low[axis];
            scale[axis] = extent > 0.0 && std::isfinite(extent) ? 65535.0 / extent : 0.0;
        }
        auto spread = [](std::uint64_t v) {
            v &= 0xFFFF;
            v = (v | (v << 8)) & 0x00FF00FFULL;
            v = (v | (v << 4)) & 0x0F0F0F0FULL;
            v = (v | (v << 2)) & 0x33333333ULL;
            v = (v | (v << 1)) & 0x55555555ULL;
            return v;
        };
        std::vector<std::pair<std::uint64_t, std::uint32_t> > keyed;
        keyed.reserve(windows.size());
        for (std::size_t k = 0; k < windows.size(); ++k) {
            std::uint64_t cell[2];
            for (int axis = 0; axis < 2; ++axis) {
                const double centre = 0.5 * (windows[k].m_min[axis] + windows[k].m_max[axis]);
                const double at = (centre - low[axis]) * scale[axis];
                cell[axis] = at > 0.0 ? static_cast<std::uint64_t>(std::min(at, 65535.0)) : 0;
            }
            keyed.emplace_back(spread(cell[0]) | (spread(cell[1]) << 1), static_cast<std::uint32_t>(k));
        }
        std::sort(keyed.begin(), keyed.end());
        std::vector<RTreeRect> ordered;
        ordered.reserve(windows.size());
        for (const auto& entry : keyed)
            ordered.push_back(windows[entry.second]);
        return ordered;
    }

    static void searchNode(const Node* node, const RTreeRect& rect, std::vector<DATATYPE>& results)
    {
        auto take = [&results](const Branch& branch) { results.push_back(branch.m_data); };
        searchBranches(node, rect, take);
    }

    static void searchEntriesInNode(const Node* node, const RTreeRect& rect,
                                    std::vector<std::pair<RTreeRect, DATATYPE> >& results)
    {
        auto take = [&results](const Branch& branch) { results.emplace_back(branch.m_rect, branch.m_data); };
        searchBranches(node, rect, take);
    }

    template <class Accept>
    static bool findInNode(const Node* node, const RTreeRect& rect, Accept& accept, DATATYPE& found)
    {
        for (int i = 0; i < node->m_count; ++i) {
            if (!RTreeMeasure::overlap(rect, node->m_branch[i].m_rect))
                continue;
            if (node->isInternal()) {
                if (findInNode(node->m_branch[i].m_child, rect, accept, found))
                    return true;
            } else if (accept(node->m_branch[i].m_data)) {
                found = node->m_branch[i].m_data;
                return true;
            }
        }
        return false;
    }

    static double centre(const RTreeRect& rect, int axis) { return 0.5 * (rect.m_min[axis] + rect.m_max[axis]); }

    void loadPacked(const std::vector<RTreeRect>& rects, const std::vector<DATATYPE>& ids, bool sortTiles)
    {
        assert(rects.size() == ids.size());
        std::vector<Branch> level(rects.size());
        for (std::size_t i = 0; i < rects.size(); ++i) {
            level[i].m_rect = rects[i];
            level[i].m_data = ids[i];
        }
        packBranches(level, sortTiles);
    }

    void packBranches(std::vector<Branch>& level, bool sortTiles, int perNode = MAXNODES)
    {
        // The old nodes go first (the tree stays a valid empty one
        // meanwhile): the new ones then take their room, which is in memory
        // already, instead of room the system must first clear and map.
        removeAll();
        std::vector<Node*> nodes = packLevel(level, 0, sortTiles, perNode);
        std::vector<Branch>().swap(level);
        packUpperLevels(nodes, sortTiles, perNode);
    }

    // The levels above the leaf nodes of a packing, up to the root, which
    // takes the place of the (empty) root.
    void packUpperLevels(std::vector<Node*>& nodes, bool sortTiles, int perNode = MAXNODES)
    {
        int32_t height = 0;
        std::vector<Branch> level;
        while (nodes.size() > 1) {
            level.resize(nodes.size());
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                level[i].m_rect = nodeCover(nodes[i]);
                level[i].m_child = nodes[i];
            }
            nodes = packLevel(level, ++height, sortTiles, perNode);
        }
        freeTree(m_rootNode);
        m_rootNode = nodes.front();
    }

    // The nodes a level of count branches is packed into, perNode at most
    // each.
    static std::size_t groupsOf(std::size_t count, int perNode)
    {
        const std::size_t per = static_cast<std::size_t>(perNode);
        std::size_t groups = count == 0 ? 1 : (count + per - 1) / per;
        // Fewer nodes when the runs would fall below the fewest a node
        // holds (only with perNode below MAXNODES).
        if (groups > 1 && count / groups < MINNODES)
            groups = std::max<std::size_t>(1, count / MINNODES);
        return groups;
    }

    // One level of a packing: the branches become the nodes of the given
    // level, each taking a run of consecutive branches. The run lengths
    // over the whole level differ by at most one, so every node gets four
    // to eight branches when there are eight or more (one node otherwise).
    // With sortTiles the runs are taken in sort-tile-recursive order
    // (RTreeTiles), read straight from where the branches lie; a level with
    // a centre that is NaN is put in that order by stable sorts on the
    // centres, as no key orders NaN. The list is left in an unspecified
    // order.
    static std::vector<Node*> packLevel(std::vector<Branch>& branches, int32_t level, bool sortTiles,
                                        int perNode = MAXNODES)
    {
        const std::size_t count = branches.size();
        const std::size_t groups = groupsOf(count, perNode);
        auto groupStart = [&](std::size_t g) { return g * count / groups; };
        std::vector<std::size_t> order;
        if (sortTiles && groups > 1 &&
            !RTreeTiles::order(&branches.front().m_rect, sizeof(Branch), count, groups, order)) {
            auto byCentre = [](int axis) {
                return [axis](const Branch& a, const Branch& b) {
                    return centre(a.m_rect, axis) < centre(b.m_rect, axis);
                };
            };
            std::stable_sort(branches.begin(), branches.end(), byCentre(0));
            const std::size_t slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
            for (std::size_t slice = 0; slice < slices; ++slice) {
                const std::size_t first = groupStart(slice * groups / slices);
                const std::size_t last = groupStart((slice + 1) * groups / slices);
                std::stable_sort(branches.begin() + static_cast<std::ptrdiff_t>(first),
                                 branches.begin() + static_cast<std::ptrdiff_t>(last), byCentre(1));
            }
        }
        const bool gather = !order.empty();
        // Gathered branches lie scattered: each one is fetched a few ahead,
        // so that the waits for memory overlap.
        const std::size_t ahead = 8;
        std::vector<Node*> nodes;
        nodes.reserve(groups);
        for (std::size_t g = 0; g < groups; ++g) {
            Node* node = allocNode();
            node->m_level = level;
            for (std::size_t i = groupStart(g); i < groupStart(g + 1); ++i) {
                if (!gather) {
                    node->m_branch[node->m_count++] = branches[i];
                    continue;
                }
                if (i + ahead < count)
                    __builtin_prefetch(&branches[order[i + ahead]]);
                node->m_branch[node->m_count++] = branches[order[i]];
            }
            nodes.push_back(node);
        }
        return nodes;
    }

    static bool writeTo(FILE* file, const void* context)
    {
        const RTree* tree = static_cast<const RTree*>(context);
        return RTreeFile::writeHeader(file, static_cast<int32_t>(sizeof(DATATYPE))) &&
               writeNode(file, tree->m_rootNode);
    }

    static bool writeNode(FILE* file, const Node* node)
    {
        if (!RTreeFile::writeNodeHead(file, node->m_level, node->m_count))
            return false;
        for (int i = 0; i < node->m_count; ++i) {
            const Branch& branch = node->m_branch[i];
            if (node->isInternal()) {
                if (!RTreeFile::writeBranch(file, branch.m_rect, 0, 0) || !writeNode(file, branch.m_child))
                    return false;
            } else if (!RTreeFile::writeBranch(file, branch.m_rect, RTreeIdBits<DATATYPE>::toBits(branch.m_data),
                                                static_cast<int>(sizeof(DATATYPE)))) {
                return false;
            }
        }
        return true;
    }

    // Reads one node record into node; expectedLevel is -1 for the root.
    // Refuses what no tree of this kind can hold: a count outside the node
    // size, a node below the minimum fill, a level that does not fall by one
    // from parent to child, and a record cut short.
    static bool readNode(FILE* file, Node* node, int32_t expectedLevel)
    {
        int32_t level = 0;
        int32_t count = 0;
        if (!RTreeFile::readNodeHead(file, &level, &count))
            return false;
        const bool isRoot = expectedLevel < 0;
        if (isRoot ? (level < 0 || level > RTreeFile::MAX_LEVEL) : level != expectedLevel)
            return false;
        const int32_t minCount = isRoot ? (level > 0 ? 2 : 0) : MINNODES;
        if (count < minCount || count > MAXNODES)
            return false;

        node->m_level = level;
        for (int32_t i = 0; i < count; ++i) {
            Branch& branch = node->m_branch[i];
            uint64_t idBits = 0;
            if (!RTreeFile::readBranch(file, &branch.m_rect, &idBits, level > 0 ? 0 : static_cast<int>(sizeof(DATATYPE))))
                return false;
            if (level > 0) {
                branch.m_child = allocNode();
                node->m_count = i + 1;  // the caller frees what was read so far
                if (!readNode(file, branch.m_child, level - 1))
                    return false;
            } else {
                branch.m_data = RTreeIdBits<DATATYPE>::fromBits(idBits);
                node->m_count = i + 1;
            }
        }
        return true;
    }

    Node* m_rootNode;
    double m_unitVolume;
    std::vector<DATATYPE> m_results;
};

}  // namespace Algorithm
}  // namespace Vel
