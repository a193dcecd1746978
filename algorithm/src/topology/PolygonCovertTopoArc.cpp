// Polygon rings to shared topology arcs. Candidate neighbours come from an
// R-tree of ring envelopes and vertex matches from a per-ring R-tree of
// vertex boxes, so the work grows with the number of touching rings. The
// runs of a pair of rings are computed once, by the ring with the lower
// index, and reused by the other.

#include <Algorithm/topology/PolygonCovertTopoArc.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Rings of up to this many distinct vertices look for a repeated position
// pair by pair rather than by sorting a copy of the positions.
const std::uint64_t kPairwiseRepeatTest = 16;

// The matched vertex pairs a run of two rings is first given room for.
const std::uint64_t kRunRoom = 8;

bool adjacent(std::uint64_t a, std::uint64_t b, std::uint64_t count)
{
    return count != 0 && ((a + 1) % count == b || (b + 1) % count == a);
}

} // namespace

struct PolygonCovertTopoArc::SplitState {
    IndexRTree ringIndex;
    std::vector<Envelope> envelopes;
    // Runs recorded by a ring for each higher neighbour, kept under the
    // neighbour as (ring, runs) until the neighbour reads them.
    std::vector<std::vector<std::pair<std::uint64_t, RunList> > > runs;
    // (lower, higher) pairs of rings with the same vertices.
    std::set<std::pair<std::uint64_t, std::uint64_t> > identical;
    // Matches at each vertex of the ring being converted, kept apart for
    // higher and lower rings; reused from ring to ring.
    std::vector<MatchList> matchHigher;
    std::vector<MatchList> matchLower;
    // Working lists of the ring being converted, reused from ring to ring
    // so that a ring costs no allocations once they have grown.
    std::vector<unsigned long long> candidates;
    std::vector<std::uint64_t> neighbours;
    std::vector<std::uint64_t> lower;
    std::vector<std::uint64_t> higher;
    std::vector<std::uint64_t> splits;
    std::vector<std::uint64_t> sharing;

    // Empties what one split leaves behind, keeping the lists' room; the
    // per-vertex match lists are emptied by each ring as it starts.
    void begin(std::size_t rings)
    {
        ringIndex.removeAll();
        envelopes.clear();
        envelopes.reserve(rings);
        for (auto& recorded : runs)
            recorded.clear();
        runs.resize(rings);
        identical.clear();
    }
};

// The boxes (tolerance squares) around the vertices of a ring, searched by
// point, boundaries included.
//
// A ring of up to eight vertices fills one leaf of an R-tree, whose hits
// come in the order the boxes were entered: such rings are scanned
// directly, in that order. Larger rings keep their boxes sorted by x: the
// boxes holding a point's x form one stretch of that order, found by a
// binary search, so no tree is built for the tests that only ask whether
// any box holds the point. The order of the hits matters only where the
// nearest of them ties with another at the same distance; the tree the
// boxes always went into (in vertex order) is then built, once, and its
// order decides, as it always has.
class PolygonCovertTopoArc::VertexBoxes {
public:
    VertexBoxes(const LineString* ring, std::uint64_t count, double tolerance)
        : m_ring(ring), m_count(count), m_tolerance(tolerance)
    {
        if (count <= kLeafSize)
            return;
        // A coordinate that is not finite has no place in the order by x
        // (the sort needs a strict order): such a ring keeps the tree for
        // every search, as before.
        for (std::uint64_t i = 0; i < count; ++i) {
            const Point& p = ring->getPoint(i);
            if (!std::isfinite(p.getX()) || !std::isfinite(p.getY())) {
                buildTree();
                return;
            }
        }
        m_sorted.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            Box b;
            box(i, b.min, b.max);
            b.vertex = i;
            m_sorted.push_back(b);
        }
        // By x, which orders both the lower and the upper x of the boxes
        // (adding or taking the same tolerance keeps the order).
        std::sort(m_sorted.begin(), m_sorted.end(), [this](const Box& a, const Box& b) {
            const double ax = m_ring->getPoint(a.vertex).getX();
            const double bx = m_ring->getPoint(b.vertex).getX();
            return ax < bx || (ax == bx && a.vertex < b.vertex);
        });
    }
    // The vertices whose boxes hold the point, in no fixed order; the list
    // is the object's own and is overwritten by the next search.
    const std::vector<unsigned long long>& search(const Point& p)
    {
        m_hits.clear();
        if (m_tree && m_sorted.empty()) {
            const double xy[2] = {p.getX(), p.getY()};
            m_tree->searchRect(xy, xy, m_hits);
        } else if (m_sorted.empty()) {
            for (std::uint64_t i = 0; i < m_count; ++i) {
                double min[2];
                double max[2];
                box(i, min, max);
                if (p.getX() >= min[0] && p.getX() <= max[0] && p.getY() >= min[1] && p.getY() <= max[1])
                    m_hits.push_back(i);
            }
        } else {
            eachSortedHit(p, [this](std::uint64_t vertex) {
                m_hits.push_back(vertex);
                return false;
            });
        }
        return m_hits;
    }
    // Whether any box holds the point: search() without the list, stopping
    // at the first box that holds it (sorted boxes, or the direct scan of a
    // small ring).
    bool holds(const Point& p)
    {
        if (!m_sorted.empty())
            return eachSortedHit(p, [](std::uint64_t) { return true; });
        if (m_tree)
            return !search(p).empty();
        for (std::uint64_t i = 0; i < m_count; ++i) {
            double min[2];
            double max[2];
            box(i, min, max);
            if (p.getX() >= min[0] && p.getX() <= max[0] && p.getY() >= min[1] && p.getY() <= max[1])
                return true;
        }
        return false;
    }
    // The vertices whose boxes hold the point in the order of the tree of
    // the boxes.
    const std::vector<unsigned long long>& searchInTreeOrder(const Point& p)
    {
        if (m_sorted.empty())
            return search(p);
        if (!m_tree)
            buildTree();
        m_hits.clear();
        const double xy[2] = {p.getX(), p.getY()};
        m_tree->searchRect(xy, xy, m_hits);
        return m_hits;
    }
    // Whether the hits of search() must be taken in the tree's order:
    // the ring has a tree and the order is not the scan's own.
    bool unordered() const { return !m_sorted.empty(); }

private:
    static const std::uint64_t kLeafSize = 8;
    struct Box {
        double min[2];
        double max[2];
        std::uint64_t vertex;
    };

    // Calls stop(vertex) for each sorted box holding the point, in the
    // order by x, until it returns true; whether it did.
    template <class Stop>
    bool eachSortedHit(const Point& p, Stop stop) const
    {
        const double x = p.getX();
        const double y = p.getY();
        auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), x,
                                   [](const Box& b, double value) { return b.max[0] < value; });
        for (; it != m_sorted.end() && !(it->min[0] > x); ++it)
            if (y >= it->min[1] && y <= it->max[1] && stop(it->vertex))
                return true;
        return false;
    }

    // The tree of the boxes, entered in vertex order.
    void buildTree()
    {
        m_tree = std::make_unique<IndexRTree>();
        for (std::uint64_t i = 0; i < m_count; ++i) {
            double min[2];
            double max[2];
            box(i, min, max);
            m_tree->insertRect(min, max, i);
        }
    }

    void box(std::uint64_t i, double min[2], double max[2]) const
    {
        const Point& v = m_ring->getPoint(i);
        min[0] = v.getX() - m_tolerance;
        min[1] = v.getY() - m_tolerance;
        max[0] = v.getX() + m_tolerance;
        max[1] = v.getY() + m_tolerance;
    }

    const LineString* m_ring;
    std::uint64_t m_count;
    double m_tolerance;
    std::vector<Box> m_sorted;
    std::unique_ptr<IndexRTree> m_tree;
    std::vector<unsigned long long> m_hits;
};

PolygonCovertTopoArc::PolygonCovertTopoArc()
    : m_precisionScale(0.0), m_removeRedundancyVertex(false)
{
}

PolygonCovertTopoArc::~PolygonCovertTopoArc()
{
    reset();
}

PolygonCovertTopoArc* PolygonCovertTopoArc::create()
{
    return new PolygonCovertTopoArc();
}

void PolygonCovertTopoArc::destroy(PolygonCovertTopoArc*& converter)
{
    delete converter;
    converter = nullptr;
}

void PolygonCovertTopoArc::setParameters(const TopologyParameters& parameters)
{
    m_parameters = parameters;
    setPrecision(parameters.precision);
}

void PolygonCovertTopoArc::setPrecision(int digits)
{
    m_parameters.precision = digits;
    if (digits >= 0)
        m_precisionScale = GeometryUtil::getPrecisionScale(digits);
}

void PolygonCovertTopoArc::reset()
{
    m_geometries.clear();
    m_rings.clear();
    m_features.clear();
    m_partRecords.clear();
    m_ringOwners.clear();
    m_snapPoints.clear();
    m_snapIndex.removeAll();
    for (TopoArc*& arc : m_result)
        TopoArc::destroyArc(arc);
    m_result.clear();
    m_extraGeometries.clear();
}

// ---- Collecting -------------------------------------------------------------

Geometry* PolygonCovertTopoArc::cleanPart(const Geometry* part) const
{
    Geometry* cleaned = GeometryAlgorithm::removeRedundancyVertex(part, 0.0, true, true, true);
    if (cleaned == nullptr || m_parameters.precision < 0)
        return cleaned;
    GeometryUtil::roundGeometryCoordinates(cleaned, m_precisionScale);
    Geometry* again = GeometryAlgorithm::removeRedundancyVertex(cleaned, 0.0, true, true, true);
    GeometryFactory::destoryGeometry(cleaned);
    return again;
}

void PolygonCovertTopoArc::snapPolygonVertices(Polygon* polygon)
{
    std::vector<LineString*> rings;
    if (polygon->getExteriorRing() != nullptr)
        rings.push_back(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        rings.push_back(polygon->getInteriorRing(i));
    const double t = m_parameters.fuzzyTolerance;
    for (LineString* ring : rings) {
        const std::uint64_t n = ring->getPointsCount();
        if (n <= 1)
            continue;
        for (std::uint64_t i = 0; i + 1 < n; ++i) {
            Point& vertex = ring->getPoint(i);
            const double min[2] = {vertex.getX() - t, vertex.getY() - t};
            const double max[2] = {vertex.getX() + t, vertex.getY() + t};
            const std::vector<unsigned long long> hits = m_snapIndex.searchRect(min, max);
            if (hits.empty()) {
                const double xy[2] = {vertex.getX(), vertex.getY()};
                m_snapIndex.insertRect(xy, xy, m_snapPoints.size());
                m_snapPoints.push_back(Point(vertex.getX(), vertex.getY()));
                continue;
            }
            const Point& snap = m_snapPoints[hits.front()];
            if (Point::Equal(vertex, snap, 0.0))
                continue;
            vertex = Point(snap.getX(), snap.getY());
            if (i == 0)
                ring->getPoint(n - 1) = Point(snap.getX(), snap.getY());
        }
        if (ring->getPreparedEnvelope() != nullptr)
            ring->getPreparedEnvelope()->reset();
    }
    if (polygon->getPreparedEnvelope() != nullptr)
        polygon->getPreparedEnvelope()->reset();
}

bool PolygonCovertTopoArc::splitSelfTouchingRing(const LineString* ring,
                                                 std::vector<std::vector<std::uint64_t> >& loops)
{
    const std::uint64_t n = ring->getPointsCount();
    if (n < 4)
        return false;
    const std::uint64_t distinct = n - 1;
    // Most rings repeat no vertex: comparing the positions tells so without
    // building the map of groups (finite coordinates only, so that the
    // order of the sorted pass is a strict one). A small ring compares its
    // vertices pair by pair, a larger one sorts them.
    if (distinct <= kPairwiseRepeatTest) {
        bool finite = true;
        for (std::uint64_t i = 0; i < distinct && finite; ++i) {
            const Point& p = ring->getPoint(i);
            finite = std::isfinite(p.getX()) && std::isfinite(p.getY());
        }
        if (finite) {
            bool repeated = false;
            for (std::uint64_t i = 0; i + 1 < distinct && !repeated; ++i) {
                const Point& p = ring->getPoint(i);
                for (std::uint64_t j = i + 1; j < distinct && !repeated; ++j) {
                    const Point& q = ring->getPoint(j);
                    repeated = p.getX() == q.getX() && p.getY() == q.getY();
                }
            }
            if (!repeated)
                return false;
        }
    } else {
        std::vector<std::pair<double, double> > positions;
        positions.reserve(distinct);
        bool finite = true;
        for (std::uint64_t i = 0; i < distinct && finite; ++i) {
            const Point& p = ring->getPoint(i);
            finite = std::isfinite(p.getX()) && std::isfinite(p.getY());
            positions.emplace_back(p.getX(), p.getY());
        }
        if (finite) {
            std::sort(positions.begin(), positions.end());
            if (std::adjacent_find(positions.begin(), positions.end()) == positions.end())
                return false;
        }
    }
    // Positions met more than once among the distinct vertices each form a
    // group; a ring that only closes on its first vertex has none.
    std::map<std::pair<double, double>, std::vector<std::uint64_t> > byPosition;
    for (std::uint64_t i = 0; i < distinct; ++i) {
        const Point& p = ring->getPoint(i);
        byPosition[{p.getX(), p.getY()}].push_back(i);
    }
    std::vector<long long> group(distinct, -1);
    long long groups = 0;
    for (std::uint64_t i = 0; i < distinct; ++i) {
        if (group[i] >= 0)
            continue;
        const Point& p = ring->getPoint(i);
        const std::vector<std::uint64_t>& same = byPosition[{p.getX(), p.getY()}];
        if (same.size() < 2)
            continue;
        for (std::uint64_t v : same)
            group[v] = groups;
        ++groups;
    }
    if (groups == 0)
        return false;

    std::vector<std::uint64_t> sequence;
    for (std::uint64_t i = 0; i < distinct; ++i)
        sequence.push_back(i);
    auto nextGrouped = [&](std::size_t from) {
        while (from < sequence.size() && group[sequence[from]] < 0)
            ++from;
        return from;
    };
    // Every step takes a loop out, makes a vertex single or moves the
    // search on, so the walk ends.
    std::size_t first = nextGrouped(0);
    while (first < sequence.size()) {
        const std::size_t second = nextGrouped(first + 1);
        if (second >= sequence.size())
            break;
        const long long g = group[sequence[first]];
        if (g == group[sequence[second]]) {
            loops.push_back(std::vector<std::uint64_t>(sequence.begin() + static_cast<std::ptrdiff_t>(first),
                                                       sequence.begin() + static_cast<std::ptrdiff_t>(second) + 1));
            sequence.erase(sequence.begin() + static_cast<std::ptrdiff_t>(first),
                           sequence.begin() + static_cast<std::ptrdiff_t>(second));
            first = nextGrouped(0);
            continue;
        }
        bool again = false;
        for (std::size_t k = second + 1; k < sequence.size() && !again; ++k)
            again = group[sequence[k]] == g;
        if (!again) {
            group[sequence[first]] = -1;
            first = nextGrouped(0);
        } else {
            first = second;
        }
    }
    std::vector<std::uint64_t> last(sequence);
    if (!last.empty())
        last.push_back(last.front());
    loops.push_back(last);
    return true;
}

bool PolygonCovertTopoArc::cleanedAsItIs(const Polygon* polygon) const
{
    // The cleaning closes an open ring, drops a degenerate one (or the
    // polygon, for its exterior) and removes every vertex equal to its
    // successor (squared distance not above 0); the precision cut and the
    // snapping move vertices. A closed ring whose successive vertices all
    // lie apart is none of these: its copy would be the ring again.
    if (m_parameters.precision >= 0 || m_removeRedundancyVertex || polygon->getExteriorRing() == nullptr)
        return false;
    const auto keeps = [](const LineString* ring) {
        if (ring == nullptr || ring->getPointsCount() < 2 || !ring->isClosed())
            return false;
        const GeoVectorT<Point>& points = ring->getPoints();
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            if (!(Point::Distance(points[i], points[i + 1], false) > 0.0))
                return false;
        return true;
    };
    if (!keeps(polygon->getExteriorRing()))
        return false;
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
        if (!keeps(polygon->getInteriorRing(h)))
            return false;
    return true;
}

void PolygonCovertTopoArc::addRing(const LineString* ring, std::uint64_t owner)
{
    std::vector<std::vector<std::uint64_t> > loops;
    if (!splitSelfTouchingRing(ring, loops)) {
        m_rings.push_back(ring);
        m_ringOwners.push_back(owner);
        return;
    }
    for (const std::vector<std::uint64_t>& loop : loops) {
        GeoVectorT<Point> points;
        for (std::uint64_t v : loop)
            points.push_back(Point(ring->getPoint(v).getX(), ring->getPoint(v).getY()));
        OwnedGeometry<LinearRing> simple(GeometryFactory::createLinearRing(points));
        m_rings.push_back(simple.get());
        m_extraGeometries.push_back(std::move(simple));
        m_ringOwners.push_back(owner);
    }
}

void PolygonCovertTopoArc::addGeometry(const Geometry* geometry, int id, int layerId, std::uint64_t attribute,
                                       int nameId)
{
    if (geometry == nullptr)
        return;
    // The working list of parts is kept from call to call; a plain polygon
    // is its own only part.
    GeoVectorT<const Geometry*>& parts = m_parts;
    parts.clear();
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        parts.push_back(geometry);
    else
        GeometryUtil::getPureGeometry(geometry, Geometries::GeometryType_Polygon, parts);
    if (parts.size() == 0) {
        GeometryUtil::getSingleGeometry(geometry, parts);
        if (parts.size() == 0)
            return;
        const Geometries::GeometryType type = parts[0]->getGeometryType();
        if (type != Geometries::GeometryType_LineString && type != Geometries::GeometryType_LinearRing)
            return;
    }
    const std::uint64_t featureIndex = m_features.size();
    const std::uint64_t storedBefore = m_geometries.size();
    bool stored = false;
    // Records the part and adds its rings: those of the cleaned copy the
    // converter keeps, or (copy null) those of the part read in place.
    const auto storePart = [&](std::uint64_t partIndex, const Geometry* rings, Geometry* copy) {
        const std::uint64_t owner = m_geometries.size();
        m_geometries.push_back(OwnedGeometry<Geometry>(copy));
        m_partRecords.push_back({featureIndex, partIndex, storedBefore});
        stored = true;
        if (rings->getGeometryType() == Geometries::GeometryType_Polygon) {
            const Polygon* polygon = static_cast<const Polygon*>(rings);
            if (polygon->getExteriorRing() != nullptr)
                addRing(polygon->getExteriorRing(), owner);
            for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
                addRing(polygon->getInteriorRing(h), owner);
        } else {
            addRing(static_cast<const LineString*>(rings), owner);
        }
    };
    for (std::uint64_t partIndex = 0; partIndex < parts.size(); ++partIndex) {
        const Geometry* part = parts[partIndex];
        const Geometries::GeometryType type = part->getGeometryType();
        Geometry* kept = nullptr;
        if (type == Geometries::GeometryType_Polygon && m_borrowInputs &&
            cleanedAsItIs(static_cast<const Polygon*>(part))) {
            // Read in place: the rings the cleaning would copy.
            storePart(partIndex, part, nullptr);
            continue;
        }
        if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
            if (!static_cast<const LineString*>(part)->isClosed())
                continue;
            kept = cleanPart(part);
        } else if (type == Geometries::GeometryType_Polygon) {
            if (m_removeRedundancyVertex) {
                const OwnedGeometry<Polygon> snapped(static_cast<const Polygon*>(part)->clone());
                snapPolygonVertices(snapped.get());
                kept = cleanPart(snapped.get());
            } else {
                kept = cleanPart(part);
            }
        }
        if (kept != nullptr)
            storePart(partIndex, kept, kept);
    }
    if (stored)
        m_features.push_back({id, layerId, attribute, nameId});
}

// ---- Converting -------------------------------------------------------------

const PolygonCovertTopoArc::Feature& PolygonCovertTopoArc::featureOfRing(std::uint64_t ring) const
{
    return m_features[m_partRecords[m_ringOwners[ring]].featureIndex];
}

std::uint64_t PolygonCovertTopoArc::distinctCount(std::uint64_t ring) const
{
    const std::uint64_t n = m_rings[ring]->getPointsCount();
    return n == 0 ? 0 : n - 1;
}

bool PolygonCovertTopoArc::hasVertexInBoxes(std::uint64_t ring, VertexBoxes& boxes) const
{
    const LineString* line = m_rings[ring];
    for (std::uint64_t i = 0; i < distinctCount(ring); ++i)
        if (boxes.holds(line->getPoint(i)))
            return true;
    return false;
}

bool PolygonCovertTopoArc::allVerticesInBoxes(std::uint64_t ring, VertexBoxes& boxes) const
{
    const LineString* line = m_rings[ring];
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        if (!boxes.holds(line->getPoint(i)))
            return false;
    return true;
}

std::uint64_t PolygonCovertTopoArc::nearestVertex(std::uint64_t ring, const Point& point, VertexBoxes& boxes,
                                                  bool& found) const
{
    // The first of the nearest hits in the order of the hits; where the
    // hits come unordered and the nearest is not alone at its distance, the
    // tree's order picks it.
    const auto firstNearest = [&](const std::vector<unsigned long long>& hits, bool& tied) {
        std::uint64_t best = hits.front();
        double bestDistance = Point::Distance(m_rings[ring]->getPoint(best), point, false);
        tied = false;
        for (std::size_t i = 1; i < hits.size(); ++i) {
            const double d = Point::Distance(m_rings[ring]->getPoint(hits[i]), point, false);
            if (d < bestDistance) {
                best = hits[i];
                bestDistance = d;
                tied = false;
            } else if (d == bestDistance) {
                tied = true;
            }
        }
        return best;
    };
    const std::vector<unsigned long long>& hits = boxes.search(point);
    found = !hits.empty();
    if (!found)
        return 0;
    bool tied = false;
    const std::uint64_t best = firstNearest(hits, tied);
    if (!tied || !boxes.unordered())
        return best;
    return firstNearest(boxes.searchInTreeOrder(point), tied);
}

PolygonCovertTopoArc::RunList PolygonCovertTopoArc::computeRuns(std::uint64_t ring, std::uint64_t neighbour,
                                                                VertexBoxes& boxes) const
{
    const std::uint64_t n = distinctCount(ring);
    const std::uint64_t m = distinctCount(neighbour);
    const LineString* other = m_rings[neighbour];
    RunList runs;
    // Room for a short run at once; a longer one grows as it comes.
    Run current;
    current.reserve(std::min<std::uint64_t>(m, kRunRoom));
    bool havePrevious = false;
    std::uint64_t previousE = 0;
    std::uint64_t previousK = 0;
    long long runOfFirst = -1;
    long long runOfLast = -1;
    std::uint64_t firstE = 0;
    std::uint64_t lastE = 0;
    for (std::uint64_t k = 0; k < m; ++k) {
        bool found = false;
        const std::uint64_t e = nearestVertex(ring, other->getPoint(k), boxes, found);
        if (!found) {
            if (!current.empty()) {
                runs.push_back(std::move(current));
                current.clear();
            }
            havePrevious = false;
            continue;
        }
        const bool continues = !havePrevious
                               || ((e == previousE || adjacent(e, previousE, n))
                                   && (k == previousK || adjacent(k, previousK, m)));
        if (!continues && !current.empty()) {
            runs.push_back(std::move(current));
            current.clear();
        }
        current.push_back({e, k});
        havePrevious = true;
        previousE = e;
        previousK = k;
        if (k == 0) {
            runOfFirst = static_cast<long long>(runs.size());
            firstE = e;
        }
        if (k + 1 == m) {
            runOfLast = static_cast<long long>(runs.size());
            lastE = e;
        }
    }
    if (!current.empty())
        runs.push_back(std::move(current));
    // A stretch running across the neighbour's first vertex is one run.
    if (runs.size() >= 2 && runOfFirst >= 0 && runOfLast >= 0 && runOfFirst != runOfLast
        && (firstE == lastE || adjacent(firstE, lastE, n))) {
        Run merged(runs[static_cast<std::size_t>(runOfLast)]);
        const Run& head = runs[static_cast<std::size_t>(runOfFirst)];
        merged.insert(merged.end(), head.begin(), head.end());
        runs[static_cast<std::size_t>(runOfFirst)].swap(merged);
        runs.erase(runs.begin() + runOfLast);
    }
    return runs;
}

void PolygonCovertTopoArc::makeArc(LineString* line, const Feature& owner, const std::vector<const Feature*>& common)
{
    TopoArc* arc = TopoArc::createArc(line, true);
    if (arc == nullptr) {
        GeometryFactory::destoryGeometry(line);
        return;
    }
    arc->setID(owner.id);
    arc->setLayerID(owner.layerId);
    arc->setAttribute(owner.attribute);
    arc->setNameID(owner.nameId);
    if (!common.empty())
        arc->getCommonFIDs().reserve(2 * common.size());
    for (const Feature* f : common) {
        arc->getCommonFIDs().push_back(f->layerId);
        arc->getCommonFIDs().push_back(f->id);
        if (f->nameId >= 0) {
            arc->getSharedNameIDs().push_back(f->layerId);
            arc->getSharedNameIDs().push_back(f->nameId);
        }
    }
    m_result.push_back(arc);
}

LineString* PolygonCovertTopoArc::pieceLine(std::uint64_t ring, std::uint64_t from, std::uint64_t count) const
{
    const LineString* line = m_rings[ring];
    const std::uint64_t n = distinctCount(ring);
    GeoVectorT<Point> points;
    points.reserve(count + 1);
    for (std::uint64_t i = 0; i <= count; ++i) {
        const Point& p = line->getPoint((from + i) % n);
        points.push_back(Point(p.getX(), p.getY()));
    }
    return GeometryFactory::createLineString(std::move(points));
}

void PolygonCovertTopoArc::makeWholeRingArc(std::uint64_t ring, const std::vector<const Feature*>& common)
{
    // A plain line string copy, whatever kind of line the ring is.
    makeArc(GeometryFactory::createLineString(m_rings[ring]->getPoints()), featureOfRing(ring), common);
}

void PolygonCovertTopoArc::split()
{
    if (m_rings.empty())
        return;
    if (!m_splitState)
        m_splitState = std::make_unique<SplitState>();
    SplitState& state = *m_splitState;
    state.begin(m_rings.size());
    for (std::uint64_t i = 0; i < m_rings.size(); ++i) {
        // Computed, not cached in the ring: a borrowed ring is the
        // caller's, and the copies go when the converter is emptied.
        const Envelope e = m_rings[i]->getEnvelope();
        state.envelopes.push_back(e);
        const double min[2] = {e.getMinX(), e.getMinY()};
        const double max[2] = {e.getMaxX(), e.getMaxY()};
        state.ringIndex.insertRect(min, max, i);
    }
    for (std::uint64_t ring = 0; ring < m_rings.size(); ++ring)
        convertRing(ring, state);
}

void PolygonCovertTopoArc::convertRing(std::uint64_t o, SplitState& state)
{
    const std::uint64_t n = distinctCount(o);
    if (n == 0)
        return;
    Envelope grown = state.envelopes[o];
    grown.expandBy(m_parameters.fuzzyTolerance);
    const double min[2] = {grown.getMinX(), grown.getMinY()};
    const double max[2] = {grown.getMaxX(), grown.getMaxY()};
    std::vector<unsigned long long>& candidates = state.candidates;
    candidates.clear();
    state.ringIndex.searchRect(min, max, candidates);

    VertexBoxes boxes(m_rings[o], n, m_parameters.fuzzyTolerance);
    std::vector<std::uint64_t>& neighbours = state.neighbours;
    neighbours.clear();
    if (candidates.size() > 1) {
        for (unsigned long long c : candidates)
            if (c != o && hasVertexInBoxes(c, boxes))
                neighbours.push_back(c);
    }
    const std::vector<const Feature*> none;
    if (neighbours.empty()) {
        makeWholeRingArc(o, none);
        return;
    }

    std::vector<std::uint64_t>& lower = state.lower;
    std::vector<std::uint64_t>& higher = state.higher;
    lower.clear();
    higher.clear();
    if (neighbours.size() == 1) {
        const std::uint64_t other = neighbours.front();
        if (other < o) {
            lower.push_back(other);
            if (state.identical.count({other, o}) != 0)
                return;
        } else if (m_rings[other]->getPointsCount() == m_rings[o]->getPointsCount()
                   && Envelope::Equal(state.envelopes[other], state.envelopes[o]) && allVerticesInBoxes(other, boxes)) {
            makeWholeRingArc(o, {&featureOfRing(other)});
            state.identical.insert({o, other});
            return;
        } else {
            higher.push_back(other);
        }
    } else {
        for (auto it = neighbours.rbegin(); it != neighbours.rend(); ++it)
            if (*it < o)
                lower.push_back(*it);
        for (std::uint64_t other : neighbours)
            if (other > o)
                higher.push_back(other);
    }

    // Matches at each vertex of O: (neighbour ring, the neighbour's vertex).
    std::vector<MatchList>& matchHigher = state.matchHigher;
    std::vector<MatchList>& matchLower = state.matchLower;
    if (matchHigher.size() < n) {
        matchHigher.resize(n);
        matchLower.resize(n);
    }
    for (std::uint64_t v = 0; v < n; ++v) {
        matchHigher[v].clear();
        matchLower[v].clear();
    }
    std::vector<std::uint64_t>& splits = state.splits;
    splits.clear();
    std::vector<const Feature*> firstLongRunFeature;
    for (std::uint64_t h : higher) {
        RunList runs = computeRuns(o, h, boxes);
        for (const Run& run : runs) {
            splits.push_back(run.front().first);
            if (run.size() >= 2)
                splits.push_back(run.back().first);
            for (const auto& pair : run)
                matchHigher[pair.first].push_back({h, pair.second});
        }
        if (firstLongRunFeature.empty() && !runs.empty() && runs.front().size() >= 2)
            firstLongRunFeature.push_back(&featureOfRing(h));
        state.runs[h].emplace_back(o, std::move(runs));
    }
    std::vector<std::pair<std::uint64_t, RunList> > recorded;
    recorded.swap(state.runs[o]);
    for (std::uint64_t l : lower) {
        auto found = std::find_if(recorded.begin(), recorded.end(),
                                  [l](const std::pair<std::uint64_t, RunList>& r) { return r.first == l; });
        if (found == recorded.end())
            continue;
        for (const Run& run : found->second) {
            splits.push_back(run.front().second);
            if (run.size() >= 2)
                splits.push_back(run.back().second);
            for (const auto& pair : run)
                matchLower[pair.second].push_back({l, pair.first});
        }
    }

    std::sort(splits.begin(), splits.end());
    splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
    if (splits.size() <= 1) {
        if (splits.empty()) {
            makeWholeRingArc(o, none);
            return;
        }
        const std::uint64_t s = splits.front();
        makeArc(pieceLine(o, s, n), featureOfRing(o), firstLongRunFeature);
        return;
    }

    const std::vector<std::uint64_t>& cuts = splits;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const std::uint64_t w = cuts[i];
        const std::uint64_t x = cuts[(i + 1) % cuts.size()];
        const std::uint64_t count = (x + n - w) % n;
        std::vector<const Feature*> common;
        if (count == 1) {
            // A neighbour shares the segment when it is matched at both
            // ends with vertices that follow each other on it.
            bool lowerShares = false;
            auto sharing = [&](const MatchList& atW, const MatchList& atX, bool isLower) {
                for (const auto& a : atW)
                    for (const auto& b : atX)
                        if (a.first == b.first && adjacent(a.second, b.second, distinctCount(a.first))) {
                            if (isLower)
                                lowerShares = true;
                            else
                                common.push_back(&featureOfRing(a.first));
                        }
            };
            sharing(matchLower[w], matchLower[x], true);
            if (lowerShares)
                continue;
            sharing(matchHigher[w], matchHigher[x], false);
        } else {
            const std::uint64_t second = (w + 1) % n;
            if (!matchLower[second].empty())
                continue;
            // The rings matched there, each once, in ascending order.
            std::vector<std::uint64_t>& rings = state.sharing;
            rings.clear();
            for (const auto& match : matchHigher[second])
                rings.push_back(match.first);
            std::sort(rings.begin(), rings.end());
            rings.erase(std::unique(rings.begin(), rings.end()), rings.end());
            for (std::uint64_t r : rings)
                common.push_back(&featureOfRing(r));
        }
        makeArc(pieceLine(o, w, count), featureOfRing(o), common);
    }
}

} // namespace Algorithm
} // namespace Vel
