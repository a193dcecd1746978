// The bend structure of a line: triangulation, triangle classes and bends.

#include <CartoKernel/line/LineStringStructure.h>

#include "StructureTriangulation.h"

#include <CartoKernel/line/LineStringStructureNode.h>
#include <CartoKernel/line/LineStringStructureTree.h>

#include <Algorithm/triangulate/Delaunay.h>
#include <Geometries/LineString.h>
#include <Geometries/Vector.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Geometries::Point;

// ---- Triangulation ------------------------------------------------------------

bool LineStringStructure::Triangulation::consecutive(std::uint64_t a, std::uint64_t b)
{
    // Two indices are consecutive when the line itself joins them, so a triangle side between them
    // is a segment of the line. kNoIndex is ruled out first, so that adding one to it cannot make
    // it match a real index.
    return a != kNoIndex && b != kNoIndex && (a + 1 == b || b + 1 == a);
}

// True when no side of the triangle is a segment of the line: corners 2, 5, 9 qualify, while 2, 3,
// 9 do not because 2-3 is a segment. The caller must pass an existing triangle, as t is not
// checked here.
bool LineStringStructure::Triangulation::isBifurcateTriangle(std::uint64_t t) const
{
    const Corners& c = corners[t];
    return !consecutive(c[0], c[1]) && !consecutive(c[1], c[2]) && !consecutive(c[0], c[2]);
}

// Gives the corner of t that is not an end of the edge. An index past the last triangle yields
// kNoIndex, which nextEdge turns into an edge without indices.
std::uint64_t LineStringStructure::Triangulation::thirdVertex(const Edge& edge, std::uint64_t t) const
{
    if (t >= corners.size())
        return kNoIndex;
    for (std::uint64_t v : corners[t]) {
        if (v != edge.startIndex && v != edge.endIndex)
            return v;
    }
    return kNoIndex;
}

// Finds the triangle on the other side of the edge by looking for a neighbour that has both ends
// among its corners. When there is none, the edge's own triangle comes back instead of kNoIndex;
// the walk in findBasicBends ends on that, because enter refuses a triangle it has already marked.
std::uint64_t LineStringStructure::Triangulation::adjacentTriangle(const Edge& edge) const
{
    const std::uint64_t t = edge.triangleIndex;
    if (t >= corners.size())
        return t;
    for (std::uint64_t n : neighbours[t]) {
        if (n == kNoIndex || n >= corners.size())
            continue;
        int shared = 0;
        for (std::uint64_t v : corners[n])
            shared += (v == edge.startIndex || v == edge.endIndex) ? 1 : 0;
        if (shared == 2)
            return n;
    }
    return t;
}

// Chooses the side through which a walk that came in over the edge leaves t. It joins the third
// corner to one end of the edge and must not be a segment of the line; the end index is tried
// first. With edge 4-7 and third corner 8, 8-7 is a segment, so the walk goes on over 4-8. With
// edge 4-6 and third corner 5 both sides are segments and there is no way on.
Edge LineStringStructure::Triangulation::nextEdge(const Edge& edge, std::uint64_t t) const
{
    const Edge none{kNoIndex, kNoIndex, kNoIndex};
    const std::uint64_t b = thirdVertex(edge, t);
    if (b == kNoIndex)
        return none;
    std::uint64_t other;
    if (!consecutive(b, edge.endIndex))
        other = edge.endIndex;
    else if (!consecutive(b, edge.startIndex))
        other = edge.startIndex;
    else
        return none;
    // The smaller index goes first because base lines are stored and looked up in that order.
    return Edge{std::min(b, other), std::max(b, other), t};
}

// Marks t as crossed in the current walk and refuses it when it is out of range or already marked.
// This is what makes a walk finite. startWalk has to run before the first call: with the
// generation still 0, the fresh stamps of 0 would count as visited.
bool LineStringStructure::Triangulation::enter(std::uint64_t t) const
{
    if (t >= corners.size() || visited[t] == generation)
        return false;
    visited[t] = generation;
    return true;
}

void LineStringStructure::Triangulation::startWalk() const
{
    // Raising the generation makes all earlier stamps stale at once, so the array need not be
    // cleared for each walk. When the counter wraps to 0, old stamps could match again, so they
    // are wiped and counting resumes at 1, which keeps 0 meaning not visited.
    if (++generation == 0) {
        std::fill(visited.begin(), visited.end(), 0u);
        generation = 1;
    }
}

// Reads the triangulation of the line. The triangulation merges coincident
// vertices into the first of them and appends the points it adds where
// segments cross; the structure keeps every vertex of the line (a
// coincident vertex stays in place but no triangle names it) followed by
// the added points, and renames the corners to match.
bool LineStringStructure::Triangulation::build(const Geometries::LineString* line,
                                               Geometries::GeoVectorT<Point>& points)
{
    Algorithm::Delaunay delaunay(line);
    delaunay.buildDelaunayTriangulation(Algorithm::Delaunay::DelaunayType_ConstrainedHull);
    const Algorithm::Delaunay::DelaunayTriangulation* result = delaunay.getDelaunayTriangulation();

    const std::uint64_t count = line->getPointsCount();
    // The copy keeps the line's own numbering, coincident vertices included. It is filled before
    // the consistency check, so the points are there even when this method returns false.
    points = line->getPoints();
    // The first vertex of each group of coincident vertices, in line order.
    std::vector<std::uint64_t> firsts;
    {
        std::vector<std::uint64_t> order(count);
        for (std::uint64_t i = 0; i < count; ++i)
            order[i] = i;
        // Sorting indices by x and then y brings coincident vertices next to each other. The sort
        // has to be stable: among equal points the line order survives, so the head of each group
        // is the lowest index.
        std::stable_sort(order.begin(), order.end(), [&points](std::uint64_t a, std::uint64_t b) {
            return points[a].getX() < points[b].getX() ||
                   (points[a].getX() == points[b].getX() && points[a].getY() < points[b].getY());
        });
        std::vector<bool> first(count, false);
        for (std::uint64_t k = 0; k < count; ++k)
            first[order[k]] = k == 0 || !(points[order[k]] == points[order[k - 1]]);
        // Collecting the flags by rising index restores line order, so firsts[j] is the line
        // vertex expected at position j of the triangulation. If vertex 3 of five coincides with
        // vertex 1, firsts is 0, 1, 2, 4.
        for (std::uint64_t i = 0; i < count; ++i) {
            if (first[i])
                firsts.push_back(i);
        }
    }
    const std::uint64_t merged = firsts.size();
    const Geometries::GeoVectorT<Point>& out = result->points;
    bool consistent = out.size() >= merged;
    // The renaming below rests on the merged vertices leading the output in line order, so each
    // one is compared. On a mismatch the triangle tables stay empty and the caller treats the line
    // as self-intersecting.
    for (std::uint64_t j = 0; consistent && j < merged; ++j)
        consistent = out[j] == points[firsts[j]];
    if (!consistent)
        return false;
    for (std::uint64_t j = merged; j < out.size(); ++j)
        points.push_back(out[j]);

    const std::uint64_t triangles = result->triangleCount > 0 ? static_cast<std::uint64_t>(result->triangleCount) : 0;
    corners.resize(triangles);
    neighbours.resize(triangles);
    for (std::uint64_t t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k) {
            const unsigned long long v = result->triangles[t][k];
            // With five vertices of which vertex 3 repeats vertex 1, merged is 4: triangulation
            // index 3 becomes line index 4, and index 4, the first added point, becomes 5 + (4 -
            // 4) = 5, the place it was given in points.
            corners[t][k] = v < merged ? firsts[v] : count + (v - merged);
            const unsigned long long n = result->neighbors[t][k];
            // A value that does not name a triangle of this result stands for an open side and is
            // stored as kNoIndex, so later code has one marker to test.
            neighbours[t][k] = n < triangles ? n : kNoIndex;
        }
    }
    visited.assign(triangles, 0u);
    generation = 0;
    // Points are added where segments cross, so equal sizes mean the line does not cross itself.
    // The triangle tables are filled in either case.
    return out.size() == merged;
}

// ---- The structure ------------------------------------------------------------------


LineStringStructure::LineStringStructure()
    : m_selfIntersection(false),
      m_bogusBasicBendAngle(Mathematics::MathT<double>::Degree2Radian(1.0)),
      m_lookups(new Lookups)
{
}

LineStringStructure::~LineStringStructure()
{
    clear();
}

// m_lookups holds raw pointers to the bends that the two lists own, so it has to be emptied along
// with them.
void LineStringStructure::clear()
{
    m_structureTree.reset();
    m_basicBends.clear();
    m_complexBends.clear();
    m_selfIntersection = false;
    m_points.clear();
    m_skeletonCharacterPoints.clear();
    m_bifurcateSides.clear();
    m_triangularSideBorders.clear();
    *m_lookups = Lookups();
}

// The steps depend on each other: the triangle classes feed the lookups, the lookups tell
// findBasicBends where to stop, complex bends are counted from basic ones, and the two last passes
// adjust both. The finders append to the member lists without emptying them, so the structure is
// expected to be new or cleared.
void LineStringStructure::initialize(const Geometries::LineString* line)
{
    Triangulation triangulation;
    if (line != nullptr) {
        // A self-intersecting line gets no classes and no bends, but its points are kept and the
        // tree is still built from the triangulation.
        m_selfIntersection = !triangulation.build(line, m_points);
        if (!m_selfIntersection) {
            findSkeletonCharacterPoints(triangulation);
            findBifurcateSides(triangulation);
            findTriangularSideBorders(triangulation);
            // isBaseLine answers from these tables, so they must exist before the first walk of
            // findBasicBends.
            buildLookups();
            findBasicBends(triangulation);
            findComplexBends();
            mergeBogusBasicBend();
            modifyBendBasicLine();
        }
    }
    // Merging and moving have changed bends, sides and borders since the first build, and the
    // tables are keyed by their spans. This call also sizes the tables for a null or
    // self-intersecting line.
    buildLookups();
    buildLineStringStructureTree(triangulation);
}

// ---- Triangle classes -------------------------------------------------------------

void LineStringStructure::findSkeletonCharacterPoints(const Triangulation& t)
{
    // Looks for triangles with two sides on the line; the apex is the corner those sides share.
    // Corners 4, 5, 6 in any order give apex 5, the one index next to both others.
    for (std::uint64_t i = 0; i < t.corners.size(); ++i) {
        const Triangulation::Corners& c = t.corners[i];
        std::uint64_t apex = kNoIndex;
        if (Triangulation::consecutive(c[0], c[1]) && Triangulation::consecutive(c[0], c[2]))
            apex = c[0];
        else if (Triangulation::consecutive(c[1], c[0]) && Triangulation::consecutive(c[1], c[2]))
            apex = c[1];
        else if (Triangulation::consecutive(c[2], c[0]) && Triangulation::consecutive(c[2], c[1]))
            apex = c[2];
        if (apex != kNoIndex)
            m_skeletonCharacterPoints.push_back(SkeletonCharacterPoint{apex, i});
    }
}

// For each triangle without a segment of the line, stores the two sides that meet at its middle
// index and leaves out the longest span. Corners 9, 2, 5 give 2-5 and 5-9. mergeBogusBasicBend and
// modifyBendBasicLine step through the list two at a time, so both sides of a triangle must stay
// next to each other.
void LineStringStructure::findBifurcateSides(const Triangulation& t)
{
    for (std::uint64_t i = 0; i < t.corners.size(); ++i) {
        if (!t.isBifurcateTriangle(i))
            continue;
        Triangulation::Corners s = t.corners[i];
        std::sort(s.begin(), s.end());
        m_bifurcateSides.push_back(BifurcateSide{s[0], s[1], i});
        m_bifurcateSides.push_back(BifurcateSide{s[1], s[2], i});
    }
}

// Finds the sides of triangles that have no triangle beyond them and are not segments of the line.
// A triangle with three neighbours has no open side and is skipped.
void LineStringStructure::findTriangularSideBorders(const Triangulation& t)
{
    for (std::uint64_t i = 0; i < t.corners.size(); ++i) {
        int neighbourCount = 0;
        for (std::uint64_t n : t.neighbours[i])
            neighbourCount += n != kNoIndex ? 1 : 0;
        if (neighbourCount == 3)
            continue;
        // Counting how often each corner occurs in the neighbours shows which side is open. If
        // triangle 2, 5, 9 has neighbours across 2-5 and 5-9, corner 5 is seen twice and 2 and 9
        // once, so the two lowest counts name the open side 2-9.
        std::array<std::pair<std::uint64_t, int>, 3> pairs;
        for (int k = 0; k < 3; ++k) {
            const std::uint64_t v = t.corners[i][k];
            int occurrences = 0;
            for (std::uint64_t n : t.neighbours[i]) {
                if (n == kNoIndex)
                    continue;
                for (std::uint64_t w : t.corners[n])
                    occurrences += w == v ? 1 : 0;
            }
            pairs[k] = std::make_pair(v, occurrences);
        }
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const std::pair<std::uint64_t, int>& a, const std::pair<std::uint64_t, int>& b) {
                             return a.second < b.second;
                         });
        std::uint64_t a, b;
        if (neighbourCount == 1) {
            // With a single neighbour, the corner it lacks has count 0 and sorts first; both open
            // sides meet there.
            const std::uint64_t apex = pairs[0].first;
            std::array<std::uint64_t, 3> remaining;
            std::size_t left = 0;
            // The apex passes this test itself, as an index is not consecutive to itself, so it
            // takes one place. For triangle 4, 5, 9 with its neighbour across 5-9, apex 4 stays, 5
            // drops out and 9 stays, giving border 4-9. If just the apex is left, both open sides
            // are segments of the line.
            for (const auto& pair : pairs) {
                if (!Triangulation::consecutive(pair.first, apex))
                    remaining[left++] = pair.first;
            }
            if (left < 2)
                continue;
            a = remaining[0];
            b = remaining[1];
        } else {
            a = pairs[0].first;
            b = pairs[1].first;
            if (Triangulation::consecutive(a, b))
                continue;
        }
        m_triangularSideBorders.push_back(TriangularSideBorder{std::min(a, b), std::max(a, b), i});
    }
}

bool LineStringStructure::isCharactorPoint(std::uint64_t index) const
{
    // The two ends of the line count as character points although no triangle has its apex there.
    // The last point is the line's last vertex here, as bends are sought only when the
    // triangulation added no points.
    if (index == 0 || (!m_points.empty() && index == m_points.size() - 1))
        return true;
    return index < m_lookups->apex.size() && m_lookups->apex[index];
}

// Tells whether a walk may stop at this edge: either both ends are character points or the edge is
// a stored bifurcate side or border. The edge must have its smaller index first, as the stored
// keys do.
bool LineStringStructure::isBaseLine(const Edge& edge) const
{
    if (isCharactorPoint(edge.startIndex) && isCharactorPoint(edge.endIndex))
        return true;
    const EdgeKey key{edge.startIndex, edge.endIndex};
    return m_lookups->sides.count(key) != 0 || m_lookups->borders.count(key) != 0;
}

// Starts at each ear, on the side opposite its apex, and moves outward triangle by triangle until
// the edge is a base line, which becomes the span of a basic bend. From ear 4, 5, 6 the edge 4-6
// is tested first; if it fails and the next triangle adds corner 7, the edge becomes 4-7. A walk
// that runs out of triangles leaves no bend.
void LineStringStructure::findBasicBends(const Triangulation& t)
{
    for (const SkeletonCharacterPoint& ear : m_skeletonCharacterPoints) {
        Edge edge{kNoIndex, kNoIndex, ear.triangleIndex};
        std::uint64_t ends[2];
        int k = 0;
        for (std::uint64_t v : t.corners[ear.triangleIndex]) {
            if (v != ear.vertexIndex && k < 2)
                ends[k++] = v;
        }
        if (k < 2)
            continue;
        edge.startIndex = std::min(ends[0], ends[1]);
        edge.endIndex = std::max(ends[0], ends[1]);
        // The walk outward ends before it crosses a triangle twice.
        t.startWalk();
        // The ear is marked before walking, so that reaching an open side, where adjacentTriangle
        // hands back the current triangle, ends the loop.
        t.enter(ear.triangleIndex);
        bool found = isBaseLine(edge);
        while (!found) {
            const std::uint64_t across = t.adjacentTriangle(edge);
            if (!t.enter(across))
                break;
            edge = t.nextEdge(edge, across);
            if (edge.startIndex == kNoIndex)
                break;
            found = isBaseLine(edge);
        }
        if (found) {
            m_basicBends.emplace_back(new BasicBend(edge.startIndex, edge.endIndex, false));
            // The index keeps a raw pointer. It stays valid while the list grows, since the list
            // moves its owning pointers and not the bends.
            m_lookups->basicIndex.add(m_basicBends.back().get());
        }
    }
}

namespace {

// Both ends are inclusive, so a bend whose span equals the given one counts as within it.
template <class Span>
bool within(const Bend& bend, const Span& span)
{
    return span.startIndex <= bend.startIndex && bend.endIndex <= span.endIndex;
}

template <class B, class Span>
B* firstWithin(const std::vector<std::unique_ptr<B> >& bends, const Span& span)
{
    for (const auto& bend : bends) {
        if (within(*bend, span))
            return bend.get();
    }
    return nullptr;
}

} // namespace

// A side or border becomes a complex bend when at least two basic bends lie within its span. Sides
// are taken before borders, and this order decides which bend containComplexBend meets first.
void LineStringStructure::findComplexBends()
{
    const auto addWhenTwoWithin = [this](std::uint64_t start, std::uint64_t end) {
        if (m_lookups->basicIndex.countWithin(start, end, 2) >= 2) {
            m_complexBends.emplace_back(new ComplexBend(start, end, false));
            m_lookups->complexIndex.add(m_complexBends.back().get());
        }
    };
    for (const BifurcateSide& side : m_bifurcateSides)
        addWhenTwoWithin(side.startIndex, side.endIndex);
    for (const TriangularSideBorder& border : m_triangularSideBorders)
        addWhenTwoWithin(border.startIndex, border.endIndex);
}

// Drops complex bends that no longer hold two basic ones. Going from the back keeps the positions
// still to be visited unchanged by an erase, and the index lets go of a bend before the erase
// destroys it.
void LineStringStructure::checkComplexBend()
{
    for (std::size_t i = m_complexBends.size(); i-- > 0;) {
        ComplexBend* bend = m_complexBends[i].get();
        if (m_lookups->basicIndex.countWithin(bend->startIndex, bend->endIndex, 2) < 2) {
            m_lookups->complexIndex.remove(bend);
            m_complexBends.erase(m_complexBends.begin() + i);
        }
    }
}

namespace {

// Stability matters here: the two sides of a triangle have equal keys and must remain adjacent in
// the order they were stored. Callers read the list from the back and so meet triangles in
// ascending order.
void sortSidesByTriangleDescending(std::vector<BifurcateSide>& sides)
{
    std::stable_sort(sides.begin(), sides.end(), [](const BifurcateSide& a, const BifurcateSide& b) {
        return a.triangleIndex > b.triangleIndex;
    });
}

// Erasing destroys the bend, so any index that points to it must have dropped it beforehand.
template <class B>
void eraseBend(std::vector<std::unique_ptr<B> >& bends, const Bend* bend)
{
    for (auto it = bends.begin(); it != bends.end(); ++it) {
        if (it->get() == bend) {
            bends.erase(it);
            return;
        }
    }
}

} // namespace

// Joins the two basic bends on either side of a bifurcate triangle when the line hardly turns at
// the vertex between them, or doubles straight back there. Triangle 2, 5, 9 with bends in 2-5 and
// 5-9 then gets one basic bend 2-9 if the angle at vertex 5 is within the tolerance.
void LineStringStructure::mergeBogusBasicBend()
{
    sortSidesByTriangleDescending(m_bifurcateSides);
    for (std::size_t k = m_bifurcateSides.size(); k >= 2; k -= 2) {
        const BifurcateSide first = m_bifurcateSides[k - 1];
        const BifurcateSide second = m_bifurcateSides[k - 2];
        const Lookups& index = *m_lookups;
        // A side that contains a complex bend holds more than a single basic bend, so its triangle
        // is left alone.
        if (index.complexIndex.firstWithin(first.startIndex, first.endIndex) != nullptr ||
            index.complexIndex.firstWithin(second.startIndex, second.endIndex) != nullptr)
            continue;
        // The vertex shared by both sides. The back of the list yields the later side first: for
        // triangle 2, 5, 9 first is 5-9 and second is 2-5, so c is 5.
        const std::uint64_t c = first.startIndex == second.endIndex ? first.startIndex : first.endIndex;
        // The angle needs the vertices before and after c, so c must not be an end of the line.
        if (c == 0 || c + 1 >= m_points.size())
            continue;
        const Point& p = m_points[c - 1];
        const Point& q = m_points[c];
        const Point& n = m_points[c + 1];
        const double alpha = Geometries::Vector::Angle(Geometries::Vector(q.getX() - p.getX(), q.getY() - p.getY()),
                                                       Geometries::Vector(n.getX() - q.getX(), n.getY() - q.getY()));
        // Alpha is taken between the directions into and out of c: near 0 the line runs straight
        // on, near pi it turns back on itself. Written as a negation, the test also skips a NaN
        // angle.
        if (!(alpha < m_bogusBasicBendAngle || Mathematics::MathT<double>::PI - alpha < m_bogusBasicBendAngle))
            continue;
        BasicBend* a = index.basicIndex.firstWithin(first.startIndex, first.endIndex);
        BasicBend* b = index.basicIndex.firstWithin(second.startIndex, second.endIndex);
        if (a == nullptr || b == nullptr)
            continue;
        // The pair is removed at the positions just read. Entries that shift down were handled
        // before, so stepping k by two still lands on the next pair.
        m_bifurcateSides.erase(m_bifurcateSides.begin() + (k - 2), m_bifurcateSides.begin() + k);
        m_basicBends.emplace_back(new BasicBend(std::min(first.startIndex, second.startIndex),
                                                std::max(first.endIndex, second.endIndex), false));
        m_lookups->basicIndex.add(m_basicBends.back().get());
        // Both old bends leave the index first, because eraseBend frees them. They cannot be the
        // same bend, as their spans meet at c at most.
        m_lookups->basicIndex.remove(a);
        m_lookups->basicIndex.remove(b);
        eraseBend(m_basicBends, a);
        eraseBend(m_basicBends, b);
        // The small bend made of c and its two neighbours goes too. The merged bend cannot be hit
        // by this: its ends are corners that are not consecutive to c, so it reaches beyond c - 1
        // and c + 1.
        for (auto it = m_basicBends.begin(); it != m_basicBends.end(); ++it) {
            if ((*it)->startIndex == c - 1 && (*it)->endIndex == c + 1) {
                m_lookups->basicIndex.remove(it->get());
                m_basicBends.erase(it);
                break;
            }
        }
        // The border over the same three vertices is dropped with that bend.
        for (auto it = m_triangularSideBorders.begin(); it != m_triangularSideBorders.end(); ++it) {
            if (it->startIndex == c - 1 && it->endIndex == c + 1) {
                m_triangularSideBorders.erase(it);
                break;
            }
        }
        // Two or three basic bends have just become one, so a complex bend that relied on them may
        // now hold fewer than two.
        checkComplexBend();
    }
}

const Bend* LineStringStructure::containBend(const BifurcateSide& side) const
{
    if (const ComplexBend* complex = m_lookups->complexIndex.firstWithin(side.startIndex, side.endIndex))
        return complex;
    return m_lookups->basicIndex.firstWithin(side.startIndex, side.endIndex);
}

namespace {

// The basic bends in list order, their spans copied into one flat array and
// cut into blocks, and the blocks into groups, that each keep a bound of
// their bends' starts (at most the smallest) and ends (at least the
// greatest). The first bend of the list that starts before a point and ends
// after another is searched group by group and block by block, skipping those
// whose bounds rule them out; the answer is the one a
// scan of the list gives. A bend that changes updates its copy and widens its
// block's bounds, which keeps them bounds.
class StraddlingSearch {
public:
    explicit StraddlingSearch(const std::vector<std::unique_ptr<BasicBend> >& bends) : m_bends(bends)
    {
        // Rounded up, so that a partly filled last block is counted: 70 bends make 3 blocks and 1
        // group.
        const std::size_t blocks = (bends.size() + kBlock - 1) / kBlock;
        // The largest start and a zero end are neutral for min and max, so the first update of a
        // block replaces them with real values.
        m_lowestStart.assign(blocks, std::numeric_limits<std::uint64_t>::max());
        m_highestEnd.assign(blocks, 0);
        const std::size_t groups = (blocks + kGroup - 1) / kGroup;
        m_groupLowestStart.assign(groups, std::numeric_limits<std::uint64_t>::max());
        m_groupHighestEnd.assign(groups, 0);
        m_spans.resize(bends.size());
        m_position.reserve(bends.size());
        for (std::size_t i = 0; i < bends.size(); ++i) {
            m_position.emplace(bends[i].get(), i);
            update(i);
        }
    }

    // The first bend with startIndex < before and endIndex > after.
    BasicBend* first(std::uint64_t before, std::uint64_t after) const
    {
        // A group is skipped when its lowest start is not before the point or its highest end is
        // not after the other; no bend in it can then match. The bounds may come from different
        // bends, so a group that passes can still hold no match, and the search simply goes on.
        // Blocks and bends are visited in list order, which makes the first hit the first of the
        // list.
        for (std::size_t group = 0; group < m_groupLowestStart.size(); ++group) {
            if (m_groupLowestStart[group] >= before || m_groupHighestEnd[group] <= after)
                continue;
            const std::size_t lastBlock = std::min(m_lowestStart.size(), (group + 1) * kGroup);
            for (std::size_t block = group * kGroup; block < lastBlock; ++block) {
                if (m_lowestStart[block] >= before || m_highestEnd[block] <= after)
                    continue;
                const std::size_t end = std::min(m_spans.size(), (block + 1) * kBlock);
                for (std::size_t i = block * kBlock; i < end; ++i) {
                    if (m_spans[i].first < before && m_spans[i].second > after)
                        return m_bends[i].get();
                }
            }
        }
        return nullptr;
    }

    // Called after a basic bend's start or end changed.
    void changed(const BasicBend* bend)
    {
        // Bends that were not in the list at construction have no position and are ignored.
        const auto it = m_position.find(bend);
        if (it != m_position.end())
            update(it->second);
    }

private:
    // A full group therefore covers 32 * 32 = 1024 bends.
    static const std::size_t kBlock = 32;
    static const std::size_t kGroup = 32;

    // Bounds are only ever widened. If a start moves from 5 to 8 the block may keep 5 as its
    // lowest start, which can cost a needless scan but cannot hide a match.
    void update(std::size_t i)
    {
        const BasicBend& bend = *m_bends[i];
        m_spans[i] = std::make_pair(bend.startIndex, bend.endIndex);
        const std::size_t block = i / kBlock;
        m_lowestStart[block] = std::min(m_lowestStart[block], bend.startIndex);
        m_highestEnd[block] = std::max(m_highestEnd[block], bend.endIndex);
        const std::size_t group = block / kGroup;
        m_groupLowestStart[group] = std::min(m_groupLowestStart[group], bend.startIndex);
        m_groupHighestEnd[group] = std::max(m_groupHighestEnd[group], bend.endIndex);
    }

    // Positions are taken once at construction, so the list must keep its order and size as long
    // as the search is used.
    const std::vector<std::unique_ptr<BasicBend> >& m_bends;
    std::vector<std::pair<std::uint64_t, std::uint64_t> > m_spans;
    std::vector<std::uint64_t> m_lowestStart;
    std::vector<std::uint64_t> m_highestEnd;
    std::vector<std::uint64_t> m_groupLowestStart;
    std::vector<std::uint64_t> m_groupHighestEnd;
    std::unordered_map<const BasicBend*, std::size_t> m_position;
};

} // namespace

// Shifts the common boundary of the two bends beside a bifurcate triangle to the apex of a basic
// bend that straddles it. With sides 2-5 and 5-9 filled by bends 2-5 and 5-9, and a straddling
// bend 3-7 whose apex is 6, the bends become 2-6 and 6-9. Spans change in place; no bend is added
// or removed, which the straddling search relies on.
void LineStringStructure::modifyBendBasicLine()
{
    sortSidesByTriangleDescending(m_bifurcateSides);
    StraddlingSearch straddlingSearch(m_basicBends);
    const std::vector<bool>& apex = m_lookups->apex;
    for (std::size_t k = m_bifurcateSides.size(); k >= 2; k -= 2) {
        BifurcateSide first = m_bifurcateSides[k - 1];
        BifurcateSide second = m_bifurcateSides[k - 2];
        // After the swap first is the side with the lower start, so s0, s1 and s2 are the
        // triangle's corners in rising order and s1 is the shared one.
        if (second.startIndex < first.startIndex)
            std::swap(first, second);
        const std::uint64_t s0 = first.startIndex;
        const std::uint64_t s1 = first.endIndex;
        const std::uint64_t s2 = second.endIndex;
        // The boundary already lies on an apex, so there is nothing to shift.
        if (apex[s1])
            continue;
        ComplexBend* c1 = m_lookups->complexIndex.firstWithin(first.startIndex, first.endIndex);
        ComplexBend* c2 = m_lookups->complexIndex.firstWithin(second.startIndex, second.endIndex);
        // The basic bend is looked up only when the side holds no complex one, so of c1 and k1 at
        // most one is set, and the same goes for c2 and k2. The code below uses this to pick the
        // right index.
        BasicBend* k1 = c1 != nullptr ? nullptr : m_lookups->basicIndex.firstWithin(first.startIndex, first.endIndex);
        BasicBend* k2 = c2 != nullptr ? nullptr : m_lookups->basicIndex.firstWithin(second.startIndex, second.endIndex);
        Bend* b1 = c1 != nullptr ? static_cast<Bend*>(c1) : k1;
        Bend* b2 = c2 != nullptr ? static_cast<Bend*>(c2) : k2;
        if (b1 == nullptr || b2 == nullptr)
            continue;
        // getNeighbourBend(b1, b2), without scanning the whole list.
        const BasicBend* straddling = straddlingSearch.first(b2->startIndex, b1->endIndex);
        if (straddling == nullptr)
            continue;
        const std::uint64_t j = getBendSkeletonCharacterPointIndex(straddling);
        // The apex must lie strictly between the outer corners; otherwise the new boundary would
        // fall outside the triangle's span.
        if (j == kNoIndex || !(s0 < j && j < s2))
            continue;
        // Re-file the bends whose start moves.
        if (b1->startIndex < b2->startIndex) {
            b1->endIndex = j;
            // The index needs the former start to find the entry, so it is saved before the field
            // is overwritten.
            const std::uint64_t oldStart = b2->startIndex;
            b2->startIndex = j;
            if (c1 != nullptr)
                m_lookups->complexIndex.endChanged(c1);
            else
                m_lookups->basicIndex.endChanged(k1);
            if (c2 != nullptr)
                m_lookups->complexIndex.moved(c2, oldStart);
            else
                m_lookups->basicIndex.moved(k2, oldStart);
        } else {
            const std::uint64_t oldStart = b1->startIndex;
            b1->startIndex = j;
            b2->endIndex = j;
            if (c1 != nullptr)
                m_lookups->complexIndex.moved(c1, oldStart);
            else
                m_lookups->basicIndex.moved(k1, oldStart);
            if (c2 != nullptr)
                m_lookups->complexIndex.endChanged(c2);
            else
                m_lookups->basicIndex.endChanged(k2);
        }
        // The search holds basic bends alone, so a changed complex bend is not reported. Without
        // this call, later triangles would be searched against the old span.
        if (k1 != nullptr)
            straddlingSearch.changed(k1);
        if (k2 != nullptr)
            straddlingSearch.changed(k2);
    }
}

// ---- Getters and lookups ------------------------------------------------------------

void LineStringStructure::getSkeletonCharacterPoints(IndexList& out) const
{
    // Like the other list getters here, this appends to out and leaves what it already contains.
    for (const SkeletonCharacterPoint& point : m_skeletonCharacterPoints)
        out.push_back(point.vertexIndex);
}

// Spans are written flat as start, end, start, end: sides 2-5 and 5-9 append 2, 5, 5, 9. The
// getters for borders and bends use the same layout.
void LineStringStructure::getBifurcateSides(IndexList& out) const
{
    for (const BifurcateSide& side : m_bifurcateSides) {
        out.push_back(side.startIndex);
        out.push_back(side.endIndex);
    }
}

void LineStringStructure::getTriangularSideBorders(IndexList& out) const
{
    for (const TriangularSideBorder& border : m_triangularSideBorders) {
        out.push_back(border.startIndex);
        out.push_back(border.endIndex);
    }
}

void LineStringStructure::getBasicBends(IndexList& out) const
{
    for (const auto& bend : m_basicBends) {
        out.push_back(bend->startIndex);
        out.push_back(bend->endIndex);
    }
}

void LineStringStructure::getComplexBends(IndexList& out) const
{
    for (const auto& bend : m_complexBends) {
        out.push_back(bend->startIndex);
        out.push_back(bend->endIndex);
    }
}

void LineStringStructure::getMaxTriangularSideBorders(IndexList& out) const
{
    for (const TriangularSideBorder& border : maxTriangularSideBorders()) {
        out.push_back(border.startIndex);
        out.push_back(border.endIndex);
    }
}

// Scans for true apexes; unlike isCharactorPoint, it does not accept the ends of the line as such.
bool LineStringStructure::isSkeletonCharacterPoint(std::uint64_t index) const
{
    for (const SkeletonCharacterPoint& point : m_skeletonCharacterPoints) {
        if (point.vertexIndex == index)
            return true;
    }
    return false;
}

// Compares start with start and end with end, so the edge must have its smaller index first; 5-2
// does not match a stored 2-5. The list itself is read, so sides removed by a merge no longer
// match.
bool LineStringStructure::isBifurcateSide(const Edge& edge) const
{
    for (const BifurcateSide& side : m_bifurcateSides) {
        if (side.startIndex == edge.startIndex && side.endIndex == edge.endIndex)
            return true;
    }
    return false;
}

bool LineStringStructure::isTriangularSideBorder(const Edge& edge) const
{
    for (const TriangularSideBorder& border : m_triangularSideBorders) {
        if (border.startIndex == edge.startIndex && border.endIndex == edge.endIndex)
            return true;
    }
    return false;
}

// Returns the first match in list order, not the tightest one. The structure keeps ownership of
// the bend, so the pointer is good until the bend is erased or the structure cleared.
std::pair<bool, BasicBend*> LineStringStructure::containBasicBend(const BifurcateSide& side) const
{
    BasicBend* bend = firstWithin(m_basicBends, side);
    return std::make_pair(bend != nullptr, bend);
}

std::pair<bool, ComplexBend*> LineStringStructure::containComplexBend(const BifurcateSide& side) const
{
    ComplexBend* bend = firstWithin(m_complexBends, side);
    return std::make_pair(bend != nullptr, bend);
}

// Asks for the very same span, whereas containBasicBend accepts any bend inside it.
std::pair<bool, BasicBend*> LineStringStructure::isBasicBendBaseLine(const Edge& edge) const
{
    for (const auto& bend : m_basicBends) {
        if (bend->startIndex == edge.startIndex && bend->endIndex == edge.endIndex)
            return std::make_pair(true, bend.get());
    }
    return std::make_pair(false, static_cast<BasicBend*>(nullptr));
}

std::pair<bool, ComplexBend*> LineStringStructure::isComplexBendBaseLine(const Edge& edge) const
{
    ComplexBend* bend = getBelongedComplexBend(edge);
    return std::make_pair(bend != nullptr, bend);
}

ComplexBend* LineStringStructure::getBelongedComplexBend(const Edge& edge) const
{
    for (const auto& bend : m_complexBends) {
        if (bend->startIndex == edge.startIndex && bend->endIndex == edge.endIndex)
            return bend.get();
    }
    return nullptr;
}

// Returns the first apex strictly inside the bend. With apexes 3, 6, 11, bend 3-9 gives 6, since
// upper_bound passes over an apex equal to the start, and bend 6-11 gives kNoIndex. The apexes
// must be sorted, which buildLookups sees to.
std::uint64_t LineStringStructure::getBendSkeletonCharacterPointIndex(const Bend* bend) const
{
    if (bend == nullptr)
        return kNoIndex;
    const std::vector<std::uint64_t>& apexes = m_lookups->apexes;
    const auto next = std::upper_bound(apexes.begin(), apexes.end(), bend->startIndex);
    return next != apexes.end() && *next < bend->endIndex ? *next : kNoIndex;
}

// The first basic bend that starts before the second bend and ends after the first.
// StraddlingSearch::first applies the same two strict comparisons, so the two have to be changed
// together.
BasicBend* LineStringStructure::getNeighbourBend(const Bend* first, const Bend* second) const
{
    if (first == nullptr || second == nullptr)
        return nullptr;
    for (const auto& bend : m_basicBends) {
        if (bend->startIndex < second->startIndex && bend->endIndex > first->endIndex)
            return bend.get();
    }
    return nullptr;
}

void LineStringStructure::buildLookups()
{
    Lookups& lookups = *m_lookups;
    lookups = Lookups();
    for (const auto& bend : m_basicBends)
        lookups.basicByBase.emplace(EdgeKey{bend->startIndex, bend->endIndex}, bend.get());
    for (const auto& bend : m_complexBends)
        lookups.complexByBase.emplace(EdgeKey{bend->startIndex, bend->endIndex}, bend.get());
    for (const BifurcateSide& side : m_bifurcateSides)
        lookups.sides.insert(EdgeKey{side.startIndex, side.endIndex});
    for (const TriangularSideBorder& border : m_triangularSideBorders)
        lookups.borders.insert(EdgeKey{border.startIndex, border.endIndex});
    // One flag per point gives isCharactorPoint a direct answer. The size must cover all of
    // m_points, because the flags are set by vertex index without a check.
    lookups.apex.assign(m_points.size(), false);
    for (const SkeletonCharacterPoint& point : m_skeletonCharacterPoints) {
        lookups.apex[point.vertexIndex] = true;
        lookups.apexes.push_back(point.vertexIndex);
    }
    // The apexes were collected in triangle order, while the binary search in
    // getBendSkeletonCharacterPointIndex needs them ascending.
    std::sort(lookups.apexes.begin(), lookups.apexes.end());
}

} // namespace CartoKernel
} // namespace Vel
