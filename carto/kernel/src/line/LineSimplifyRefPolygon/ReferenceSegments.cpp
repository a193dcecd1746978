/*
 * Finds which segments of a set of lines meet a box, meet another line or lie nearest to a point.
 * One shared store holds a box tree per line, its leaves being runs of consecutive segments; each
 * object adds a tree over blocks of those nodes for the lines it covers, so a selection of lines
 * reuses the store and builds only its upper tree. Queries enter by search (the object's lines) or
 * searchLine (one line), and both end in descend, which hands segments to a visitor until it
 * returns false. Line numbers in arguments and answers count within the object, and sharedLine
 * turns them into numbers of the store. Where double arithmetic cannot settle a meeting, the
 * answer is reported as undecided instead of guessed.
 */
#include "ReferenceSegments.h"

#include "ProtectedSegments.h"

#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vel {
namespace CartoKernel {
namespace RefSimplify {

using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Nodes store no child links: the children of node n are entries n * 8 to n * 8 + 7 of the level
// below, so node 3 covers 24 to 31. The loops that build levels and the walks that open nodes both
// rest on this numbering and must change together.
constexpr std::size_t kFanout = 8;
// The level of the lines' trees whose nodes the tree over all selected
// lines is built on: up to kFanout leaves, kFanout^2 segments, each.
constexpr std::size_t kBlockLevel = 1;
// The first reach of the search for the line nearest to a point.
constexpr double kFirstCrossingRadius = 1.0 / 1024;
// Shewchuk's first error bound of the orientation determinant: a result
// larger than this share of the magnitudes has the true sign.
constexpr double kOrientationErrorBound = 3.3306690738754716e-16;
// A computed crossing closer than this to a segment end is not trusted:
// there the rounding of its coordinates may decide which segment or side
// it is given to.
constexpr double kNearEnd = 1e-6;

// x + y = a + b exactly.
void twoSum(double a, double b, double& x, double& y)
{
    // x is the rounded sum and y the part lost by rounding, whichever operand is larger. With a =
    // 1e16 and b = 1, x stays 1e16, bv is 0, av is 1e16 and y becomes 1. The operations must run
    // as written: an algebraic simplification would turn y into 0. Taking a and b by value lets
    // exactSign pass the same variables as input and output.
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

// The exact sign of the sum of the terms: they are gathered into a
// non-overlapping expansion, whose largest nonzero part has that sign.
int exactSign(const double* terms, int count)
{
    // One part is stored per term, so count may be at most 8; orientation passes 4.
    double parts[8];
    int size = 0;
    for (int t = 0; t < count; ++t) {
        double carry = terms[t];
        // The carry climbs from the smallest part to the largest, leaving its rounding error
        // behind in each place. Nothing is dropped, so the parts still add up exactly to the terms
        // taken so far.
        for (int i = 0; i < size; ++i)
            twoSum(carry, parts[i], carry, parts[i]);
        parts[size++] = carry;
    }
    // The parts grow in size with their index, and zeros may stand among them. The first nonzero
    // part from the top outweighs everything below it, so its sign is the sign of the whole sum.
    for (int i = size - 1; i >= 0; --i)
        if (parts[i] != 0)
            return parts[i] > 0 ? 1 : -1;
    return 0;
}

// b - a, and whether that difference is exact.
double difference(double b, double a, bool& exact)
{
    double d = 0;
    double tail = 0;
    // The flag is only ever cleared, so one variable can gather the verdict of several calls.
    // Subtracting -1 from 1e16 loses 1 to rounding, which gives a nonzero tail and clears it.
    twoSum(b, -a, d, tail);
    exact = exact && tail == 0;
    return d;
}

// The sign of the orientation of c relative to a-b: 1, -1, 0, or 2 when
// double arithmetic cannot tell. Beyond the error bound the rounded
// determinant has the true sign; within it the determinant is summed
// exactly from the products of the differences, as long as those
// differences are exact (always for nearby points of like magnitude).
int orientation(const Point& a, const Point& b, const Point& c)
{
    // For a = (0,0), b = (4,0) and c = (1,2), left is 4 * 2 = 8 and right is 0, so the result is
    // 1: c lies to the left of the direction a to b when y points up. Swapping a and b flips the
    // sign.
    const double left = (b.getX() - a.getX()) * (c.getY() - a.getY());
    const double right = (b.getY() - a.getY()) * (c.getX() - a.getX());
    const double det = left - right;
    const double bound = kOrientationErrorBound * (std::fabs(left) + std::fabs(right));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    // Near-collinear input ends up here, as does input where both products are 0, since the bound
    // is then 0 and neither strict test above can pass.
    bool exact = true;
    const double bx = difference(b.getX(), a.getX(), exact);
    const double by = difference(b.getY(), a.getY(), exact);
    const double cx = difference(c.getX(), a.getX(), exact);
    const double cy = difference(c.getY(), a.getY(), exact);
    if (!exact)
        return 2;
    const double l = bx * cy;
    const double r = by * cx;
    // The fused multiply-add computes bx * cy - l with a single rounding, which yields exactly
    // what was lost in rounding l. Thus l and its term together equal the true product, and the
    // four terms add up to the true determinant, short of underflow. A plain bx * cy - l would
    // give 0 and lose this.
    const double terms[4] = {l, std::fma(bx, cy, -l), -r, -std::fma(by, cx, -r)};
    return exactSign(terms, 4);
}

// Both ends count as inside, and a and b may come in either order.
bool between(double v, double a, double b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// This tests only the box of a-b. It means that p lies on the segment only where the orientation
// is already known to be 0, or, for a computed crossing, that rounding has not pushed it outside
// the box.
bool onSegment(const Point& p, const Point& a, const Point& b)
{
    return between(p.getX(), a.getX(), b.getX()) && between(p.getY(), a.getY(), b.getY());
}

// The comparisons are strict, so boxes that share just an edge or a corner are not apart. Segments
// that touch at a common vertex therefore still reach the orientation tests.
bool boxesApart(const Point& p1, const Point& p2, const Point& q1, const Point& q2)
{
    return std::max(p1.getX(), p2.getX()) < std::min(q1.getX(), q2.getX()) ||
           std::max(q1.getX(), q2.getX()) < std::min(p1.getX(), p2.getX()) ||
           std::max(p1.getY(), p2.getY()) < std::min(q1.getY(), q2.getY()) ||
           std::max(q1.getY(), q2.getY()) < std::min(p1.getY(), p2.getY());
}

bool near(const Point& a, const Point& b)
{
    return std::fabs(a.getX() - b.getX()) <= kNearEnd && std::fabs(a.getY() - b.getY()) <= kNearEnd;
}

} // namespace

// Returns 1 when the segments share a point, touching included, 0 when they do not, and -1 when an
// orientation stays undecided.
int segmentsMeet(const Point& p1, const Point& p2, const Point& q1, const Point& q2)
{
    if (boxesApart(p1, p2, q1, q2))
        return 0;
    const int o1 = orientation(p1, p2, q1);
    const int o2 = orientation(p1, p2, q2);
    const int o3 = orientation(q1, q2, p1);
    const int o4 = orientation(q1, q2, p2);
    // This must come before the products below: the code 2 would pass for a positive sign there
    // and could make up a crossing or hide one.
    if (o1 == 2 || o2 == 2 || o3 == 2 || o4 == 2)
        return -1;
    // Each segment must have its ends strictly on opposite sides of the other. For (0,0)-(4,4)
    // against (0,4)-(4,0) the signs are 1, -1, -1 and 1, both products are -1, and the segments
    // cross.
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return 1;
    // Touching or collinear: an end lies on the other segment (within its
    // box, the orientation being exactly 0).
    return (o1 == 0 && onSegment(q1, p1, p2)) || (o2 == 0 && onSegment(q2, p1, p2)) ||
           (o3 == 0 && onSegment(p1, q1, q2)) || (o4 == 0 && onSegment(p2, q1, q2));
}

void ReferenceSegments::cover(Box& box, const Box& part)
{
    box.minX = std::min(box.minX, part.minX);
    box.minY = std::min(box.minY, part.minY);
    box.maxX = std::max(box.maxX, part.maxX);
    box.maxY = std::max(box.maxY, part.maxY);
}

// The store keeps the pointers to the lines and reads their vertices again in the queries. The
// lines must therefore outlive this object and every selection made from it, and their vertices
// must not change, or the boxes and segment numbers no longer fit.
ReferenceSegments::ReferenceSegments(const GeoVectorT<LineString*>& lines) : m_count(lines.size())
{
    std::shared_ptr<Segments> shared = std::make_shared<Segments>();
    Segments& all = *shared;
    all.lines = lines;
    std::size_t segments = 0;
    // Raising the count to at least 1 before subtracting keeps an empty line from wrapping round
    // in unsigned arithmetic; lines of 0 or 1 vertices add no segments.
    for (const LineString* line : lines)
        segments += std::max<std::size_t>(line->getPointsCount(), 1) - 1;
    all.entries.reserve(segments);
    all.extents.reserve(lines.size());
    all.leaves.reserve(segments / kFanout + lines.size());
    all.leafStart.reserve(segments / kFanout + lines.size() + 1);
    all.lineLeaf.reserve(lines.size() + 1);
    // Runs of consecutive segments of a line lie close together: the
    // leaves take them in line order, which costs no sorting of segments;
    // only the leaves are packed by place under the nodes above them.
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const GeoVectorT<Point>& v = lines[j]->getPoints();
        // The inverted infinite box is neutral under cover: the first segment box replaces it
        // entirely. A line without segments keeps it as its extent.
        Box extent{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        all.lineLeaf.push_back(static_cast<unsigned>(all.leaves.size()));
        for (std::size_t k = 0; k + 1 < v.size(); ++k) {
            const Box box = boxOf(v, k);
            cover(extent, box);
            // k starts again at 0 for each line, so a leaf never mixes two lines. A line of 20
            // segments gets leaves of 8, 8 and 4.
            if (k % kFanout == 0) {
                all.leaves.push_back(box);
                all.leafStart.push_back(static_cast<unsigned>(all.entries.size()));
            } else {
                cover(all.leaves.back(), box);
            }
            all.entries.push_back({static_cast<unsigned>(j), static_cast<unsigned>(k)});
        }
        all.extents.push_back(extent);
    }
    // These closing entries let the range of line j be read as lineLeaf[j] to lineLeaf[j + 1], and
    // that of a leaf's entries likewise, with no special case for the last one. A line without
    // segments shows as an empty range.
    all.lineLeaf.push_back(static_cast<unsigned>(all.leaves.size()));
    all.leafStart.push_back(static_cast<unsigned>(all.entries.size()));
    all.levels.resize(lines.size());
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const Box* below = all.leaves.data() + all.lineLeaf[j];
        std::size_t count = all.lineLeaf[j + 1] - all.lineLeaf[j];
        std::vector<std::vector<Box>>& levels = all.levels[j];
        // The last level holds the line's root alone. A line of 200 segments has 25 leaves, then
        // levels of 4 and 1 nodes; a line with a single leaf gets no levels, and that leaf is its
        // root.
        while (count > 1) {
            std::vector<Box> above;
            above.reserve(count / kFanout + 1);
            for (std::size_t i = 0; i < count; ++i) {
                if (i % kFanout == 0)
                    above.push_back(below[i]);
                else
                    cover(above.back(), below[i]);
            }
            levels.push_back(std::move(above));
            below = levels.back().data();
            count = levels.back().size();
        }
    }
    // This has to precede buildBlocks, which reads the leaves and levels through m_segments. The
    // block tables below are still written through the non-const reference to the same store.
    m_segments = shared;
    buildBlocks();
    // The place of each block in this packing, line by line (ascending):
    // a selection takes its lines' blocks in this order.
    all.blocks = m_blocks;
    all.lineBlockStart.assign(lines.size() + 1, 0);
    for (const Block& b : m_blocks)
        ++all.lineBlockStart[b.line + 1];
    for (std::size_t j = 0; j < lines.size(); ++j)
        all.lineBlockStart[j + 1] += all.lineBlockStart[j];
    all.lineBlocks.resize(m_blocks.size());
    std::vector<unsigned> next(all.lineBlockStart.begin(), all.lineBlockStart.end() - 1);
    for (std::size_t r = 0; r < m_blocks.size(); ++r)
        all.lineBlocks[next[m_blocks[r].line]++] = static_cast<unsigned>(r);
}

// Picks lines by their numbers in `all`, which may itself be a selection; its numbers are turned
// into numbers of the shared store at once. In the new object a line is known by its position in
// `selection`.
ReferenceSegments::ReferenceSegments(const ReferenceSegments& all, const std::vector<std::size_t>& selection)
    : m_segments(all.m_segments), m_count(selection.size())
{
    m_selection.reserve(selection.size());
    for (std::size_t line : selection)
        m_selection.push_back(static_cast<unsigned>(all.sharedLine(line)));
    // The selected lines' blocks in the order of the packing of all lines
    // (sorting integers, not boxes): neighbouring blocks stay together.
    const Segments& shared = *m_segments;
    std::vector<std::uint64_t> keys;
    for (std::size_t l = 0; l < m_count; ++l) {
        const std::size_t line = m_selection[l];
        // The upper 32 bits hold the block's place in the full packing and the lower 32 the line's
        // number in this selection, so sorting the keys orders by place first. Both numbers must
        // fit in 32 bits.
        for (unsigned k = shared.lineBlockStart[line]; k < shared.lineBlockStart[line + 1]; ++k)
            keys.push_back(static_cast<std::uint64_t>(shared.lineBlocks[k]) << 32 | l);
    }
    std::sort(keys.begin(), keys.end());
    m_blocks.reserve(keys.size());
    for (std::uint64_t key : keys) {
        const Block& b = shared.blocks[static_cast<std::size_t>(key >> 32)];
        m_blocks.push_back({static_cast<unsigned>(key & 0xffffffffu), b.level, b.node});
    }
    buildLevels();
}

// Level 0 means the leaves, which are stored for all lines together; level n above that is entry n
// - 1 of the line's own levels.
const ReferenceSegments::Box& ReferenceSegments::nodeBox(std::size_t line, std::size_t level, std::size_t node) const
{
    const Segments& all = *m_segments;
    return level == 0 ? all.leaves[all.lineLeaf[line] + node] : all.levels[line][level - 1][node];
}

void ReferenceSegments::buildBlocks()
{
    const Segments& all = *m_segments;
    for (std::size_t l = 0; l < m_count; ++l) {
        const std::size_t line = sharedLine(l);
        // A line with a single leaf has no level 1, so that leaf itself becomes its block. A line
        // of 200 segments enters with its 4 nodes of level 1 instead of 25 leaves, which keeps the
        // upper tree small.
        const std::size_t level = std::min(all.levels[line].size(), kBlockLevel);
        const std::size_t count =
            level == 0 ? all.lineLeaf[line + 1] - all.lineLeaf[line] : all.levels[line][level - 1].size();
        for (std::size_t n = 0; n < count; ++n)
            m_blocks.push_back({static_cast<unsigned>(l), static_cast<unsigned>(level), static_cast<unsigned>(n)});
    }
    if (m_blocks.empty())
        return;
    // Slices by x, runs by y within a slice.
    auto boxOfBlock = [&](const Block& b) -> const Box& { return nodeBox(sharedLine(b.line), b.level, b.node); };
    // The sum is twice the centre, which orders the blocks just as the centre would.
    auto centreX = [&](const Block& b) { return boxOfBlock(b).minX + boxOfBlock(b).maxX; };
    auto centreY = [&](const Block& b) { return boxOfBlock(b).minY + boxOfBlock(b).maxY; };
    std::sort(m_blocks.begin(), m_blocks.end(),
              [&](const Block& a, const Block& b) { return centreX(a) < centreX(b); });
    const std::size_t nodes = (m_blocks.size() + kFanout - 1) / kFanout;
    // The slice length is a multiple of the fanout, so no node of the next level straddles two
    // slices. With 100 blocks there are 13 nodes, the root rounds up to 4, and a slice takes 32
    // blocks: 32, 32, 32 and 4.
    const std::size_t slice = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(nodes)))) * kFanout;
    for (std::size_t first = 0; first < m_blocks.size(); first += slice)
        std::sort(m_blocks.begin() + static_cast<std::ptrdiff_t>(first),
                  m_blocks.begin() + static_cast<std::ptrdiff_t>(std::min(m_blocks.size(), first + slice)),
                  [&](const Block& a, const Block& b) { return centreY(a) < centreY(b); });
    buildLevels();
}

void ReferenceSegments::buildLevels()
{
    if (m_blocks.empty())
        return;
    std::vector<Box> level;
    level.reserve(m_blocks.size());
    // Box i of the lowest level belongs to m_blocks[i], and search relies on that match. The
    // blocks must be in their final order before this runs.
    for (const Block& b : m_blocks)
        level.push_back(nodeBox(sharedLine(b.line), b.level, b.node));
    m_levels.push_back(std::move(level));
    while (m_levels.back().size() > 1) {
        // This reference is used only until the push_back below, which may move the levels in
        // memory.
        const std::vector<Box>& below = m_levels.back();
        std::vector<Box> above;
        above.reserve(below.size() / kFanout + 1);
        for (std::size_t i = 0; i < below.size(); ++i) {
            if (i % kFanout == 0)
                above.push_back(below[i]);
            else
                cover(above.back(), below[i]);
        }
        m_levels.push_back(std::move(above));
    }
}

// Walks the subtree below one node and calls visit for the segments whose own box meets the query
// box. False means that the visitor stopped the walk, true that it ran to its end.
template <class Visit>
bool ReferenceSegments::descend(std::size_t l, std::size_t level, std::size_t node, const Box& box,
                                Visit&& visit) const
{
    const Segments& all = *m_segments;
    const std::size_t line = sharedLine(l);
    // (level, node) pairs of the line's tree still to open; a node of
    // level 0 is a leaf.
    struct Open {
        std::size_t level;
        std::size_t node;
    };
    // Opening a node takes one entry off and adds at most 8 from the level below, so the stack
    // grows by at most 7 per level. The 512 places last for over 70 levels, far more than the
    // segment numbers can fill.
    Open stack[64 * kFanout];
    std::size_t top = 0;
    stack[top++] = {level, node};
    const std::vector<std::vector<Box>>& levels = all.levels[line];
    const Box* leaves = all.leaves.data() + all.lineLeaf[line];
    const std::size_t leafCount = all.lineLeaf[line + 1] - all.lineLeaf[line];
    const GeoVectorT<Point>& v = all.lines[line]->getPoints();
    while (top > 0) {
        // The last child pushed is opened first, so leaves do not come in ascending order.
        // Visitors that care about ties have to compare segment numbers themselves.
        const Open open = stack[--top];
        if (open.level == 0) {
            const std::size_t leaf = all.lineLeaf[line] + open.node;
            for (unsigned e = all.leafStart[leaf]; e < all.leafStart[leaf + 1]; ++e) {
                // The entry carries the caller's number l, not the store's line number, since the
                // visitors index their own tables and lineOf with it.
                const Entry entry{static_cast<unsigned>(l), all.entries[e].segment};
                if (boxOf(v, entry.segment).meets(box) && !visit(entry))
                    return false;
            }
            continue;
        }
        // Children of level 1 are leaves, and those of level n lie in levels[n - 2]. In a line
        // with levels of 4 and 1 nodes the root has level 2 and its children are in levels[0].
        const Box* below = open.level == 1 ? leaves : levels[open.level - 2].data();
        const std::size_t belowCount = open.level == 1 ? leafCount : levels[open.level - 2].size();
        const std::size_t first = open.node * kFanout;
        const std::size_t end = std::min(belowCount, first + kFanout);
        for (std::size_t n = first; n < end; ++n)
            if (below[n].meets(box))
                stack[top++] = {open.level - 1, n};
    }
    return true;
}

template <class Visit>
bool ReferenceSegments::searchLine(std::size_t l, const Box& box, Visit&& visit) const
{
    const Segments& all = *m_segments;
    const std::size_t line = sharedLine(l);
    // The extent is the box of the line's root (and empty for a line
    // without segments).
    if (all.lineLeaf[line + 1] == all.lineLeaf[line] || !all.extents[line].meets(box))
        return true;
    return descend(l, all.levels[line].size(), 0, box, visit);
}

template <class Visit>
bool ReferenceSegments::search(const Box& box, Visit&& visit, const std::vector<char>* skip) const
{
    if (m_levels.empty())
        return true;
    // (level, node) pairs of the tree over the blocks still to open; a
    // node of level 0 is a block.
    struct Open {
        int level;
        std::size_t node;
    };
    Open stack[64 * kFanout];
    std::size_t top = 0;
    const int highest = static_cast<int>(m_levels.size()) - 1;
    for (std::size_t n = 0; n < m_levels[highest].size(); ++n)
        if (m_levels[highest][n].meets(box))
            stack[top++] = {highest, n};
    while (top > 0) {
        const Open open = stack[--top];
        if (open.level == 0) {
            const Block& b = m_blocks[open.node];
            // The flags are read when a block is opened, not beforehand, so a visitor may set them
            // during the walk and spare the remaining blocks of a line it has finished with.
            if (skip != nullptr && (*skip)[b.line])
                continue;
            if (!descend(b.line, b.level, b.node, box, visit))
                return false;
            continue;
        }
        const std::vector<Box>& below = m_levels[static_cast<std::size_t>(open.level) - 1];
        const std::size_t first = open.node * kFanout;
        const std::size_t end = std::min(below.size(), first + kFanout);
        for (std::size_t n = first; n < end; ++n)
            if (below[n].meets(box))
                stack[top++] = {open.level - 1, n};
    }
    return true;
}

ReferenceSegments::Answer ReferenceSegments::meetsAny(const LineString* line) const
{
    const GeoVectorT<Point>& v = line->getPoints();
    bool unsure = false;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const Box box{std::min(v[i].getX(), v[i + 1].getX()), std::min(v[i].getY(), v[i + 1].getY()),
                      std::max(v[i].getX(), v[i + 1].getX()), std::max(v[i].getY(), v[i + 1].getY())};
        // An undecided pair does not end the search, because a later pair may still meet for
        // certain, and that settles the answer as kYes. kUnsure is left for when no certain
        // meeting turns up.
        const bool finished = search(box, [&](const Entry& e) {
            const GeoVectorT<Point>& r = lineOf(e.line)->getPoints();
            const int meet = segmentsMeet(v[i], v[i + 1], r[e.segment], r[e.segment + 1]);
            unsure = unsure || meet < 0;
            return meet != 1;
        });
        if (!finished)
            return kYes;
    }
    return unsure ? kUnsure : kNo;
}

bool ReferenceSegments::meetingLines(const LineString* line, std::vector<std::size_t>& out) const
{
    const GeoVectorT<Point>& v = line->getPoints();
    std::vector<char> meets(m_count, 0);
    std::vector<char> unsure(m_count, 0);
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const Box box{std::min(v[i].getX(), v[i + 1].getX()), std::min(v[i].getY(), v[i + 1].getY()),
                      std::max(v[i].getX(), v[i + 1].getX()), std::max(v[i].getY(), v[i + 1].getY())};
        search(box, [&](const Entry& e) {
            if (meets[e.line])
                return true;
            const GeoVectorT<Point>& r = lineOf(e.line)->getPoints();
            const int meet = segmentsMeet(v[i], v[i + 1], r[e.segment], r[e.segment + 1]);
            if (meet < 0)
                unsure[e.line] = 1;
            else if (meet == 1)
                meets[e.line] = 1;
            return true;
        });
    }
    out.clear();
    for (std::size_t j = 0; j < m_count; ++j) {
        // A doubtful pair matters only if no other pair of the same line meets for certain. On
        // false, `out` holds just the lines before the doubtful one and is not an answer.
        if (unsure[j] && !meets[j])
            return false;
        if (meets[j])
            out.push_back(j);
    }
    return true;
}

bool ReferenceSegments::meetingPoints(const LineString* line, const std::vector<std::size_t>& references,
                                      std::vector<std::vector<Meeting>>& out) const
{
    // Where each reference line goes in out.
    std::vector<int> slot(m_count, -1);
    // out[s] belongs to references[s], so the references should be distinct: for a repeated number
    // the later slot would receive the points. Lines not listed keep -1 and are passed over.
    for (std::size_t s = 0; s < references.size(); ++s)
        slot[references[s]] = static_cast<int>(s);
    out.assign(references.size(), std::vector<Meeting>());
    const GeoVectorT<Point>& v = line->getPoints();
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const Point& p1 = v[i];
        const Point& p2 = v[i + 1];
        const Box box{std::min(p1.getX(), p2.getX()), std::min(p1.getY(), p2.getY()), std::max(p1.getX(), p2.getX()),
                      std::max(p1.getY(), p2.getY())};
        const bool trusted = search(box, [&](const Entry& e) {
            if (slot[e.line] < 0)
                return true;
            std::vector<Meeting>& points = out[static_cast<std::size_t>(slot[e.line])];
            const GeoVectorT<Point>& r = lineOf(e.line)->getPoints();
            const Point& q1 = r[e.segment];
            const Point& q2 = r[e.segment + 1];
            if (boxesApart(p1, p2, q1, q2))
                return true;
            const int o1 = orientation(p1, p2, q1);
            const int o2 = orientation(p1, p2, q2);
            const int o3 = orientation(q1, q2, p1);
            const int o4 = orientation(q1, q2, p2);
            if (o1 == 2 || o2 == 2 || o3 == 2 || o4 == 2)
                return false;
            if (o1 * o2 < 0 && o3 * o4 < 0) {
                // A proper crossing, computed from the line's segment.
                const long double ax = p1.getX();
                const long double ay = p1.getY();
                const long double dx = static_cast<long double>(p2.getX()) - ax;
                const long double dy = static_cast<long double>(p2.getY()) - ay;
                const long double ex = static_cast<long double>(q2.getX()) - q1.getX();
                const long double ey = static_cast<long double>(q2.getY()) - q1.getY();
                // The strict signs rule out parallel segments, so the divisor is not zero in exact
                // terms. For (0,0)-(4,4) and (0,4)-(4,0), t is -16 / -32 = 0.5 and the point is
                // (2,2).
                const long double t = ((q1.getX() - ax) * ey - (q1.getY() - ay) * ex) / (dx * ey - dy * ex);
                const Point q(static_cast<double>(ax + t * dx), static_cast<double>(ay + t * dy));
                // Returning false here ends the whole query, not just this pair, so that the
                // caller gets no partly computed set of points.
                if (!onSegment(q, p1, p2) || !onSegment(q, q1, q2) || near(q, p1) || near(q, p2) || near(q, q1) ||
                    near(q, q2))
                    return false;
                points.push_back({q, true});
                return true;
            }
            if (o1 == 0 && o2 == 0) {
                // Collinear: a shared stretch (or end to end) is left to GEOS.
                return !(onSegment(q1, p1, p2) || onSegment(q2, p1, p2) || onSegment(p1, q1, q2) ||
                         onSegment(p2, q1, q2));
            }
            // Touching: the ends lying on the other segment, exactly.
            if (o1 == 0 && onSegment(q1, p1, p2))
                points.push_back({q1, false});
            if (o2 == 0 && onSegment(q2, p1, p2))
                points.push_back({q2, false});
            if (o3 == 0 && onSegment(p1, q1, q2))
                points.push_back({p1, false});
            if (o4 == 0 && onSegment(p2, q1, q2))
                points.push_back({p2, false});
            return true;
        });
        if (!trusted)
            return false;
    }
    for (std::vector<Meeting>& points : out) {
        std::sort(points.begin(), points.end(), [](const Meeting& a, const Meeting& b) {
            return a.point.getX() < b.point.getX() ||
                   (a.point.getX() == b.point.getX() && a.point.getY() < b.point.getY());
        });
        // A vertex touched by the line is found again from the neighbouring segment that shares
        // it. Sorting by the same two coordinates puts such repeats side by side, which
        // std::unique needs; only exactly equal points are joined.
        points.erase(std::unique(points.begin(), points.end(),
                                 [](const Meeting& a, const Meeting& b) {
                                     return a.point.getX() == b.point.getX() && a.point.getY() == b.point.getY();
                                 }),
                     points.end());
    }
    return true;
}

ReferenceSegments::Box ReferenceSegments::around(const Point& point, double radius)
{
    // The small widening, both relative and absolute, keeps a segment at exactly the given
    // distance from falling outside the box through rounding.
    const double r = radius * (1 + 1e-9) + 1e-9;
    return Box{point.getX() - r, point.getY() - r, point.getX() + r, point.getY() + r};
}

bool ReferenceSegments::nearest(std::size_t line, const Point& point, Point& foot, int& segment) const
{
    const GeoVectorT<Point>& v = lineOf(line)->getPoints();
    if (v.size() < 2)
        return false;
    // Boxes growing around the point until one holds a segment of the line
    // no farther than the box reaches: every segment nearer than that lies
    // in the box too.
    const Box& extent = extentOf(line);
    // No point of the line is farther from the point than this sum. Past it, growing the box is
    // pointless and the plain scan at the end takes over, as it does at once when the sum is below
    // 1.
    const double far = (extent.maxX - extent.minX) + (extent.maxY - extent.minY) +
                       std::fabs(point.getX() - extent.minX) + std::fabs(point.getY() - extent.minY);
    for (double radius = 1.0; radius <= far; radius *= 4) {
        double best = 0;
        int found = -1;
        searchLine(line, around(point, radius), [&](const Entry& e) {
            Point candidate;
            const double d = footOnSegment(v[e.segment], v[e.segment + 1], point, candidate);
            const int index = static_cast<int>(e.segment);
            // On equal distances the higher segment number wins, as in nearestOnLine, whatever
            // order the leaves are visited in. Without the second test the two could name
            // different segments at a shared vertex.
            if (found < 0 || d < best || (d == best && index > found)) {
                best = d;
                found = index;
                foot = candidate;
            }
            return true;
        });
        // The box reaches farther at its corners than at its sides. At radius 1 a segment found
        // near a corner at distance 1.3 gives 1.69 > 1 and is refused, since one at 1.1 straight
        // to the side would have been missed; the next box has radius 4.
        if (found >= 0 && best <= radius * radius) {
            segment = found;
            return true;
        }
    }
    return nearestOnLine(lineOf(line), point, foot, segment);
}

bool ReferenceSegments::nearestOfLines(const std::vector<std::size_t>& lines, const Point& point, double tie,
                                       std::size_t& line, Point& foot, int& segment, bool& alone) const
{
    struct Best {
        double distance2 = 0;
        int segment = -1;
        Point foot;
    };
    double far = 0;
    for (std::size_t j : lines) {
        const Box& extent = extentOf(j);
        // A line without segments has the inverted infinite extent, for which this sum is not a
        // number. std::max then returns its first argument, so `far` must stay first.
        far = std::max(far, (extent.maxX - extent.minX) + (extent.maxY - extent.minY) +
                                std::fabs(point.getX() - extent.minX) + std::fabs(point.getY() - extent.minY));
    }
    std::vector<Best> best(lines.size());
    // The answer does not hang on the first radius (the box that answers
    // holds every segment within reach of the point); the point is mostly
    // a crossing, on a line, where a small box holds only the lines
    // passing through it.
    for (double radius = kFirstCrossingRadius; radius <= 4 * far + 4; radius *= 4) {
        std::fill(best.begin(), best.end(), Best());
        search(around(point, radius), [&](const Entry& e) {
            // The binary search needs `lines` in ascending order; entries of lines not listed are
            // ignored.
            const auto at = std::lower_bound(lines.begin(), lines.end(), static_cast<std::size_t>(e.line));
            if (at == lines.end() || *at != e.line)
                return true;
            Best& b = best[static_cast<std::size_t>(at - lines.begin())];
            const GeoVectorT<Point>& v = lineOf(e.line)->getPoints();
            Point candidate;
            const double d = footOnSegment(v[e.segment], v[e.segment + 1], point, candidate);
            const int index = static_cast<int>(e.segment);
            if (b.segment < 0 || d < b.distance2 || (d == b.distance2 && index > b.segment)) {
                b.distance2 = d;
                b.segment = index;
                b.foot = candidate;
            }
            return true;
        });
        // The first line at the least distance.
        std::size_t first = lines.size();
        for (std::size_t s = 0; s < lines.size(); ++s)
            if (best[s].segment >= 0 && (first == lines.size() || best[s].distance2 < best[first].distance2))
                first = s;
        if (first == lines.size())
            continue;
        // The box must reach past the nearest line by `tie`, or a rival just behind it could be
        // missed and `alone` be wrong. With distance 0 and tie 0.01, radii 1/1024 and 1/256 are
        // refused and 1/64 is accepted.
        const double reach = std::sqrt(best[first].distance2) + tie;
        // Every line within reach has all its segments that near in the box.
        if (reach > radius)
            continue;
        line = lines[first];
        foot = best[first].foot;
        segment = best[first].segment;
        alone = true;
        for (std::size_t s = 0; s < lines.size(); ++s)
            if (s != first && best[s].segment >= 0 && std::sqrt(best[s].distance2) <= reach)
                alone = false;
        return true;
    }
    return false;
}

std::vector<std::size_t> ReferenceSegments::linesNear(std::size_t line, double distance) const
{
    std::vector<std::size_t> out;
    std::vector<char> seen(m_count, 0);
    // Marking the line itself keeps it out of its own answer, and its blocks are skipped from the
    // start.
    seen[line] = 1;
    const Segments& all = *m_segments;
    const std::size_t shared = sharedLine(line);
    const GeoVectorT<Point>& v = all.lines[shared]->getPoints();
    auto grown = [distance](Box box) {
        box.minX -= distance;
        box.minY -= distance;
        box.maxX += distance;
        box.maxY += distance;
        return box;
    };
    // A leaf's box grown by the distance holds every segment box that one
    // of its segments' grown boxes meets; those are then tried one by one.
    for (unsigned leaf = all.lineLeaf[shared]; leaf < all.lineLeaf[shared + 1]; ++leaf) {
        // The segments of a leaf are consecutive, so its first segment and its number of entries
        // give the whole run.
        const unsigned first = all.entries[all.leafStart[leaf]].segment;
        const unsigned end = first + (all.leafStart[leaf + 1] - all.leafStart[leaf]);
        search(
            grown(all.leaves[leaf]),
            [&](const Entry& e) {
                if (seen[e.line])
                    return true;
                const GeoVectorT<Point>& r = lineOf(e.line)->getPoints();
                const Box other = boxOf(r, e.segment);
                // Only boxes are compared, so the result may hold lines that are farther away than
                // the distance. Boxes 4 apart in both x and y pass for a distance of 5, although
                // the gap between them is about 5.66.
                for (unsigned k = first; k < end; ++k)
                    if (grown(boxOf(v, k)).meets(other)) {
                        seen[e.line] = 1;
                        out.push_back(e.line);
                        break;
                    }
                return true;
            },
            &seen);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void ReferenceSegments::segmentsMeeting(std::size_t line, double minX, double minY, double maxX, double maxY,
                                        std::vector<unsigned>& out) const
{
    // Adds to `out` without clearing it, and the numbers need not come in ascending order. A
    // segment is reported when its box meets the given one, even if the segment itself passes by.
    searchLine(line, Box{minX, minY, maxX, maxY}, [&](const Entry& e) {
        out.push_back(e.segment);
        return true;
    });
}

bool ReferenceSegments::nearestIsClear(std::size_t line, const Point& point, const Point& nearest,
                                       double tie) const
{
    const GeoVectorT<Point>& v = lineOf(line)->getPoints();
    const double reach = std::sqrt((point.getX() - nearest.getX()) * (point.getX() - nearest.getX()) +
                                   (point.getY() - nearest.getY()) * (point.getY() - nearest.getY())) +
                         tie;
    // Segments outside this box are farther than `reach` and could not fail the test, so only
    // those inside are tried. The first one that fails ends the walk, and its false becomes the
    // answer.
    return searchLine(line, around(point, reach), [&](const Entry& e) {
        return footIsClear(v[e.segment], v[e.segment + 1], point, nearest, reach, tie);
    });
}

} // namespace RefSimplify
} // namespace CartoKernel
} // namespace Vel
