/*
 * Finds the local high and low points of a set of points with heights. Points pass a duplicate
 * test on entry; process then triangulates them, takes as candidates the vertices whose
 * surrounding two rings lie all on one side in height, and thins out candidates that are close in
 * place and height. Vertex numbers of the triangulation serve directly as positions in the point,
 * height and id lists, so these must stay in step. One triangulator serves both triangulations of
 * a run and is cleared before each. Results are appended to the feature lists, which reset
 * empties.
 */
#include <RefineKernel/PointAnalysis/FeatureContourPoint.h>

#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::Delaunay;
using Algorithm::DelaunayTopology;
using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::Point;

namespace {

typedef unsigned long long Index;

void searchBox(const FeatureContourPoint::IndexTree& tree, const Envelope& box, std::vector<Index>& found)
{
    const double lo[2] = {box.getMinX(), box.getMinY()};
    const double hi[2] = {box.getMaxX(), box.getMaxY()};
    // Emptied first, so that callers can reuse one vector for many queries.
    found.clear();
    tree.searchRect(lo, hi, found);
}

// Union-find over dense positions; the root of a set is its smallest
// position, so that components come out keyed by their smallest member when
// the positions follow the members' order.
struct NearUnion {
    // No entry is greater than its own position, because join always hangs the larger root below
    // the smaller.
    std::vector<std::size_t> parent;

    explicit NearUnion(std::size_t count) : parent(count)
    {
        for (std::size_t i = 0; i < count; ++i)
            parent[i] = i;
    }

    std::size_t find(std::size_t v)
    {
        std::size_t root = v;
        while (parent[root] != root)
            root = parent[root];
        // A second pass hangs every position on the path directly below the root, which shortens
        // later searches. The old parent is read before it is overwritten, or the path would be
        // lost.
        while (parent[v] != root) {
            const std::size_t next = parent[v];
            parent[v] = root;
            v = next;
        }
        return root;
    }

    void join(std::size_t a, std::size_t b)
    {
        const std::size_t ra = find(a);
        const std::size_t rb = find(b);
        // Equal roots mean one set already, and nothing changes. Joining 2 with 5 and then 5 with
        // 3 compares roots 2 and 3, so all three end below 2.
        if (ra < rb)
            parent[rb] = ra;
        else if (rb < ra)
            parent[ra] = rb;
    }
};

} // namespace

FeatureContourPoint::FeatureContourPoint()
    : m_duplicateIndex(new IndexTree()),
      m_triangulator(Delaunay::create()),
      m_redundancyVertexEpsilon(0.0),
      m_extremalDeltaHeight(0.0),
      m_extremalDeltaDis(0.0)
{
    // The rings are read from the flat lists: two allocations a run.
    m_triangulator->setFlatLists(true);
}

// The copy gets an index and a triangulator of its own, since the destructor frees both and
// sharing them would free them twice.
FeatureContourPoint::FeatureContourPoint(const FeatureContourPoint& other)
    : m_duplicateIndex(new IndexTree()),
      m_triangulator(Delaunay::create()),
      m_redundancyVertexEpsilon(0.0),
      m_extremalDeltaHeight(0.0),
      m_extremalDeltaDis(0.0)
{
    m_triangulator->setFlatLists(true);
    copyFrom(other);
}

FeatureContourPoint& FeatureContourPoint::operator=(const FeatureContourPoint& other)
{
    // Without this test a self-assignment would empty the index before copying from it.
    if (this != &other) {
        m_duplicateIndex->removeAll();
        m_triangulator->clearData();
        copyFrom(other);
    }
    return *this;
}

FeatureContourPoint::~FeatureContourPoint()
{
    delete m_duplicateIndex;
    Delaunay::destroy(m_triangulator);
}

FeatureContourPoint* FeatureContourPoint::create() { return new FeatureContourPoint(); }

void FeatureContourPoint::destroy(FeatureContourPoint*& object)
{
    delete object;
    object = nullptr;
}

// Expects an empty duplicate index, since boxes are only added to it. The triangulation is not
// copied: process builds it anew from the points.
void FeatureContourPoint::copyFrom(const FeatureContourPoint& other)
{
    m_points = other.m_points;
    m_heights = other.m_heights;
    m_ids = other.m_ids;
    m_featurePoints = other.m_featurePoints;
    m_featureHeights = other.m_featureHeights;
    m_featureIds = other.m_featureIds;
    m_redundancyVertexEpsilon = other.m_redundancyVertexEpsilon;
    m_extremalDeltaHeight = other.m_extremalDeltaHeight;
    m_extremalDeltaDis = other.m_extremalDeltaDis;
    // The boxes are copied as they were entered: the epsilon may have
    // changed since.
    const double lo[2] = {-DBL_MAX, -DBL_MAX};
    // The window spans the whole finite range of double, so that the search returns every stored
    // box.
    const double hi[2] = {DBL_MAX, DBL_MAX};
    std::vector<std::pair<Algorithm::RTreeRect, Index> > entries;
    other.m_duplicateIndex->searchRectEntries(lo, hi, entries);
    for (std::size_t i = 0; i < entries.size(); ++i)
        m_duplicateIndex->insertRect(entries[i].first.m_min, entries[i].first.m_max, entries[i].second);
}

// The first point to arrive wins and a later one whose box meets a stored box is dropped with its
// height and id. Both boxes are widened, so points up to twice the epsilon apart on each axis can
// meet: with 0.5, the points (0, 0) and (0.9, 0) have boxes ending at 0.5 and starting at 0.4, and
// the second is dropped.
void FeatureContourPoint::addPoint(const Point& point, double height, const Index* id)
{
    Envelope box = point.getEnvelope();
    if (m_redundancyVertexEpsilon > 0.0)
        box.expandBy(m_redundancyVertexEpsilon);
    const double lo[2] = {box.getMinX(), box.getMinY()};
    const double hi[2] = {box.getMaxX(), box.getMaxY()};
    Index kept = 0;
    if (m_duplicateIndex->findFirst(lo, hi, [](const Index&) { return true; }, kept))
        return;
    // The stored value is the position the point is about to take, so this must come before the
    // push.
    m_duplicateIndex->insertRect(lo, hi, static_cast<Index>(m_points.size()));
    m_points.push_back(point);
    m_heights.push_back(height);
    // Ids line up with the points only if every point since the last reset came with one. Do not
    // mix the two forms of addPoints in a run, as process reads m_ids by position once it is not
    // empty.
    if (id)
        m_ids.push_back(*id);
}

void FeatureContourPoint::addPoints(const GeoVectorT<Point>& points, const GeoVectorT<double>& heights)
{
    // Lists of unequal length are ignored as a whole, with no sign to the caller.
    if (points.size() != heights.size())
        return;
    for (std::size_t i = 0; i < points.size(); ++i)
        addPoint(points[i], heights[i], nullptr);
}

void FeatureContourPoint::addPoints(const GeoVectorT<Point>& points, const GeoVectorT<double>& heights,
                                    const GeoVectorT<Index>& ids)
{
    if (points.size() != heights.size() || points.size() != ids.size())
        return;
    for (std::size_t i = 0; i < points.size(); ++i)
        addPoint(points[i], heights[i], &ids[i]);
}

// The epsilon and the two extremal limits keep their values; only points, results and the
// triangulation go.
void FeatureContourPoint::reset()
{
    m_points.clear();
    m_heights.clear();
    m_ids.clear();
    m_duplicateIndex->removeAll();
    m_featurePoints.clear();
    m_featureHeights.clear();
    m_featureIds.clear();
    if (m_triangulator)
        m_triangulator->clearData();
}

// Reads the current triangulation, so it must run after the points are triangulated and before the
// triangulator is cleared. The returned vertex numbers are ascending.
std::vector<Index> FeatureContourPoint::findCandidates() const
{
    const Delaunay::DelaunayTriangulation* result = m_triangulator->getDelaunayTriangulation();
    const std::size_t triangleCount = result->triangleCount > 0 ? static_cast<std::size_t>(result->triangleCount) : 0;
    const std::size_t vertexCount = m_points.size();
    // Guards the reads below, which take three corners per triangle from the flat list.
    if (result->flatTriangles.size() < 3 * triangleCount)
        return std::vector<Index>();
    const std::uint32_t* corners = result->flatTriangles.data();

    // The first ring of a vertex is the set of corners of the triangles
    // around it that have a neighbour around it too: the vertices it shares
    // an edge with, or none when a single triangle holds it. Each edge is
    // listed once by the triangle that has it counter-clockwise (both
    // triangles when it is inner, so each side lists it once), then the
    // lists are made unique per vertex.
    std::vector<std::uint32_t> around(vertexCount, 0);
    for (std::size_t k = 0; k < 3 * triangleCount; ++k)
        if (corners[k] < vertexCount)
            ++around[corners[k]];
    // All neighbour lists share one array. Counts are entered one slot late, so that the running
    // sum makes start[v] the first slot of v and start[v + 1] the slot after its last. A lone
    // triangle 0, 1, 2 gives each vertex two entries and start becomes 0, 2, 4, 6.
    std::vector<std::size_t> start(vertexCount + 1, 0);
    for (std::size_t t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = corners[3 * t + k];
            const std::uint32_t b = corners[3 * t + (k + 1) % 3];
            if (a < vertexCount && b < vertexCount) {
                ++start[a + 1];
                ++start[b + 1];
            }
        }
    for (std::size_t v = 0; v < vertexCount; ++v)
        start[v + 1] += start[v];
    std::vector<std::uint32_t> linked(start[vertexCount]);
    // The next free slot of each vertex, moved on as entries are written while start stays intact.
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (std::size_t t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = corners[3 * t + k];
            const std::uint32_t b = corners[3 * t + (k + 1) % 3];
            // Must be the same test as in the counting pass, or entries would spill into the slots
            // of the next vertex.
            if (a < vertexCount && b < vertexCount) {
                linked[fill[a]++] = b;
                linked[fill[b]++] = a;
            }
        }
    // An inner edge is entered by both of its triangles, so each list is sorted and its repeats
    // squeezed out. The entries from end[v] up to start[v + 1] are leftovers and must not be read.
    std::vector<std::size_t> end(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v) {
        std::uint32_t* first = linked.data() + start[v];
        std::uint32_t* last = linked.data() + start[v + 1];
        std::sort(first, last);
        end[v] = start[v] + static_cast<std::size_t>(std::unique(first, last) - first);
    }

    // A vertex is a candidate when every vertex of its second ring (its
    // first ring and theirs, itself left out) lies above it, or none does.
    std::vector<Index> candidates;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        if (around[v] < 2)
            continue;
        const double h = m_heights[v];
        // -1 until the first neighbour is seen, then 1 for above and 0 for not above.
        int side = -1;
        bool same = true;
        for (std::size_t i = start[v]; i < end[v] && same; ++i) {
            const std::uint32_t u = linked[i];
            // An equal height counts as not above. With h = 5, neighbours at 5, 4 and 3 all give 0
            // and agree, while 5 and 6 give 0 and 1 and rule the vertex out.
            const int above = m_heights[u] > h ? 1 : 0;
            same = side < 0 || above == side;
            side = above;
            if (around[u] < 2)
                continue;
            for (std::size_t j = start[u]; j < end[u] && same; ++j) {
                const std::uint32_t w = linked[j];
                // The vertex is in the ring of each of its neighbours. Compared with itself it
                // would give 0 and spoil every low point, whose ring must give 1 throughout.
                if (w == v)
                    continue;
                const int wAbove = m_heights[w] > h ? 1 : 0;
                same = wAbove == side;
            }
        }
        // A vertex without neighbours leaves side at -1 and is no candidate.
        if (same && side >= 0)
            candidates.push_back(static_cast<Index>(v));
    }
    return candidates;
}

// Maps a candidate to the other candidates near it, by vertex number. The tree holds positions in
// the candidate list instead, so each hit is translated back before use.
FeatureContourPoint::NearMap FeatureContourPoint::buildNearMap(const std::vector<Index>& candidates) const
{
    IndexTree tree;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Point& p = m_points[candidates[i]];
        const double at[2] = {p.getX(), p.getY()};
        tree.insertRect(at, at, static_cast<Index>(i));
    }
    NearMap nearMap;
    std::vector<Index> found;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Index n = candidates[i];
        Envelope box = m_points[n].getEnvelope();
        // Nearness is measured per axis, not along the straight line: with a limit of 10, a
        // candidate 8 away in x and 8 in y is still found, though it lies about 11.3 away.
        box.expandBy(m_extremalDeltaDis);
        searchBox(tree, box, found);
        // The query finds the candidate itself too, so a single hit means it has no neighbour.
        if (found.size() < 2)
            continue;
        std::set<Index> near;
        for (std::size_t j = 0; j < found.size(); ++j) {
            const Index p = candidates[found[j]];
            // The test is strict: a height limit of zero accepts no pair, and the map then stays
            // empty.
            if (p != n && m_extremalDeltaHeight > std::fabs(m_heights[p] - m_heights[n]))
                near.insert(p);
        }
        // Only candidates with a neighbour get an entry, so every group built from the map has at
        // least two members.
        if (!near.empty())
            nearMap[n].swap(near);
    }
    return nearMap;
}

// Nearness is carried along chains: if 3 is near 7 and 7 is near 9, the group is 3, 7, 9 even when
// 3 and 9 are not near each other.
void groupNearExtrema(const FeatureContourPoint::NearMap& nearMap, std::vector<std::vector<Index> >& groups)
{
    groups.clear();
    // Every key and member, ascending, numbered by position.
    std::vector<Index> members;
    for (FeatureContourPoint::NearMap::const_iterator it = nearMap.begin(); it != nearMap.end(); ++it) {
        members.push_back(it->first);
        members.insert(members.end(), it->second.begin(), it->second.end());
    }
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    // The search yields a true position only for values in members, which holds for every key and
    // neighbour passed in.
    const auto positionOf = [&members](Index v) {
        return static_cast<std::size_t>(std::lower_bound(members.begin(), members.end(), v) - members.begin());
    };
    NearUnion sets(members.size());
    for (FeatureContourPoint::NearMap::const_iterator it = nearMap.begin(); it != nearMap.end(); ++it) {
        const std::size_t key = positionOf(it->first);
        for (std::set<Index>::const_iterator m = it->second.begin(); m != it->second.end(); ++m)
            sets.join(key, positionOf(*m));
    }
    // Walking the members in ascending order fills each group in ascending
    // order, and groups appear by their smallest member.
    std::vector<std::size_t> groupOfRoot(members.size(), SIZE_MAX);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::size_t root = sets.find(i);
        // SIZE_MAX marks a root whose group has not been opened yet.
        if (groupOfRoot[root] == SIZE_MAX) {
            groupOfRoot[root] = groups.size();
            groups.push_back(std::vector<Index>());
        }
        groups[groupOfRoot[root]].push_back(members[i]);
    }
}

double sumTriangleAreas(const Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*>& triangles)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i])
            sum += triangles[i]->getArea();
    return sum;
}

// Picks one member per group. Of a pair, the one whose triangles cover more area stays; of a
// larger group, the one closest to the centroid.
std::vector<Index> FeatureContourPoint::pickRepresentatives(const std::vector<Index>& candidates,
                                                            const std::vector<std::vector<Index> >& groups)
{
    // The triangulation of all points is given up here. That is possible because findCandidates
    // has already reduced it to vertex numbers.
    m_triangulator->clearData();
    GeoVectorT<Point> candidatePoints;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        candidatePoints.push_back(m_points[candidates[i]]);
    m_triangulator->addPoints(candidatePoints);
    m_triangulator->buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    DelaunayTopology* topology = DelaunayTopology::create();
    topology->buildDelaunayTopology(*m_triangulator, true);

    std::vector<Index> kept;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::vector<Index>& group = groups[g];
        if (group.empty())
            continue;
        if (group.size() == 2) {
            const Index u = group[0];
            const Index w = group[1];
            // The areas come from the triangulation of the candidates alone, so they tell how much
            // room a point has among the other candidates.
            const double areaU = sumTriangleAreas(topology->getTriTopoPolygons(m_points[u].getEnvelope()));
            const double areaW = sumTriangleAreas(topology->getTriTopoPolygons(m_points[w].getEnvelope()));
            // Equal areas keep u, the smaller index.
            kept.push_back(areaW > areaU ? w : u);
            continue;
        }
        double sx = 0.0;
        double sy = 0.0;
        for (std::size_t i = 0; i < group.size(); ++i) {
            sx += m_points[group[i]].getX();
            sy += m_points[group[i]].getY();
        }
        const Point centroid(sx / static_cast<double>(group.size()), sy / static_cast<double>(group.size()));
        // Members are ascending: a strict test keeps the smaller index on ties.
        Index best = group[0];
        double bestDistance = Point::Distance(m_points[best], centroid, false);
        for (std::size_t i = 1; i < group.size(); ++i) {
            const double d = Point::Distance(m_points[group[i]], centroid, false);
            if (d < bestDistance) {
                bestDistance = d;
                best = group[i];
            }
        }
        kept.push_back(best);
    }
    DelaunayTopology::destroy(topology);
    // Groups are ordered by their smallest member, but any member can be the one kept: groups 1, 9
    // and 2, 3 may yield 9 before 2.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// Returns false only when there is nothing to work on. A run that finds no feature point still
// returns true.
bool FeatureContourPoint::process()
{
    if (m_points.empty() || m_heights.empty() || !m_triangulator)
        return false;

    // The triangulator may still hold the candidates of an earlier run.
    m_triangulator->clearData();
    m_triangulator->addPoints(m_points);
    m_triangulator->buildDelaunayTriangulation(Delaunay::DelaunayType_Points);
    const std::vector<Index> candidates = findCandidates();

    std::vector<Index> output;
    std::vector<std::vector<Index> > groups;
    if (m_extremalDeltaDis > 0.0 && !candidates.empty())
        groupNearExtrema(buildNearMap(candidates), groups);
    // No groups means thinning was off or no two candidates were near, and every candidate is then
    // kept.
    if (groups.empty()) {
        output = candidates;
    } else {
        output = pickRepresentatives(candidates, groups);
        // Candidates outside every group follow the representatives, so the output is two
        // ascending stretches and not one sorted list.
        std::set<Index> grouped;
        for (std::size_t g = 0; g < groups.size(); ++g)
            grouped.insert(groups[g].begin(), groups[g].end());
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (!grouped.count(candidates[i]))
                output.push_back(candidates[i]);
    }

    for (std::size_t i = 0; i < output.size(); ++i) {
        const Index v = output[i];
        m_featurePoints.push_back(m_points[v]);
        m_featureHeights.push_back(m_heights[v]);
        if (!m_ids.empty())
            m_featureIds.push_back(m_ids[v]);
    }
    return true;
}

void FeatureContourPoint::getFeaturePoints(GeoVectorT<Point>& points, GeoVectorT<double>& heights) const
{
    points = m_featurePoints;
    heights = m_featureHeights;
}

// The ids come back empty when the points were added without ids.
void FeatureContourPoint::getFeaturePoints(GeoVectorT<Point>& points, GeoVectorT<double>& heights,
                                           GeoVectorT<Index>& ids) const
{
    getFeaturePoints(points, heights);
    ids = m_featureIds;
}

} // namespace RefineKernel
} // namespace Vel
