/*
 * Finds which source polygons are neighbours and how far apart they are. Stored copies are
 * optionally simplified and densified, then triangulated with their list position as node
 * attribute; a flagged triangle whose nodes carry exactly two positions makes those two sources a
 * pair. Mode 0 measures a pair by mean triangle height, mode 1 by smallest vertex distance, mode 2
 * by distance between vertex centroids. Pair records, the pair index and the three distance lists
 * share one numbering. The pairs are built on first demand, so sources and settings must be in
 * place by then.
 */
#include <CartoKernel/neighbour/GeometryDistance.h>

#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

constexpr int kAngleMethod = 7;
constexpr double kSimplifyFuzzyTolerance = 1e-9;
constexpr double kSimplifyIntersectionEpsilon = 1e-10;
constexpr double kDensityLowerFactor = 1.2;
constexpr double kDensityUpperFactor = 2.0;
constexpr char kDensityFixedStep = 127;
constexpr unsigned char kFlatTypeBits = 2;
constexpr double kFlatAngleTolerance = 1e-4;
constexpr double kFlatLengthRatio = 1.1;

// The cast is unchecked: callers must have made sure that the geometry is a non-null polygon.
const LineString* exteriorOf(const Geometry* geometry)
{
    const Polygon* polygon = static_cast<const Polygon*>(geometry);
    return polygon->getExteriorRing();
}

// Smallest squared distance between the vertices of two lines; infinity
// when either has none. The vertices of a are taken nearest to b's box
// first and no longer once even the box is as far as the best so far; each
// scans b's vertices in order of x outwards from its own x and stops on a
// side once the x difference alone is as far. Rounding keeps every bound at
// or below the distances it stands for, so the result is the smallest over
// all pairs, as comparing every pair gives it.
double minSquaredVertexDistance(const LineString* a, const LineString* b)
{
    double best = std::numeric_limits<double>::infinity();
    if (a == nullptr || b == nullptr)
        return best;
    const std::uint64_t n = a->getPointsCount();
    const std::uint64_t m = b->getPointsCount();
    if (n == 0 || m == 0)
        return best;
    std::vector<std::pair<double, double> > sorted(static_cast<std::size_t>(m));
    double minY = std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    for (std::uint64_t j = 0; j < m; ++j) {
        const Point& q = b->getPoint(j);
        sorted[j] = std::make_pair(q.getX(), q.getY());
        minY = std::min(minY, q.getY());
        maxY = std::max(maxY, q.getY());
    }
    std::sort(sorted.begin(), sorted.end());
    const double minX = sorted.front().first;
    const double maxX = sorted.back().first;

    // Squared distance of each vertex of a to b's box, with the vertex.
    struct Near {
        double bound;
        double x;
        double y;
    };
    std::vector<Near> order(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) {
        const double x = a->getPoint(i).getX();
        const double y = a->getPoint(i).getY();
        // Zero while the vertex lies within the box's range on that axis. For a box of 0 to 10 by
        // 0 to 4, vertex (13, 8) gets dx 3, dy 4 and bound 25, and no vertex of b can be nearer
        // than that.
        const double dx = x < minX ? minX - x : (x > maxX ? x - maxX : 0.0);
        const double dy = y < minY ? minY - y : (y > maxY ? y - maxY : 0.0);
        order[i] = Near{dx * dx + dy * dy, x, y};
    }
    std::sort(order.begin(), order.end(), [](const Near& l, const Near& r) { return l.bound < r.bound; });

    // Returns false when the x difference alone rules the vertex out; since the list is sorted by
    // x, those further on the same side are ruled out too. With best at 25, an x difference of 5
    // already stops the scan, as a tie cannot improve the result.
    const auto measure = [&best](double px, double py, const std::pair<double, double>& q) {
        const double dx = px - q.first;
        if (dx * dx >= best)
            return false;
        const double dy = py - q.second;
        const double d = dx * dx + dy * dy;
        if (d < best)
            best = d;
        return true;
    };
    for (const Near& p : order) {
        // The bounds ascend, so no later vertex can do better either. Once best has reached 0,
        // this ends the search at the next vertex.
        if (p.bound >= best)
            break;
        // Pairs compare by x and then y, so minus infinity as y finds the first vertex whose x is
        // not below p.x, even among several with the same x. The two loops walk right from there
        // and left from the one before it, so no vertex is measured twice.
        const auto start = std::lower_bound(sorted.begin(), sorted.end(),
                                            std::make_pair(p.x, -std::numeric_limits<double>::infinity()));
        for (auto it = start; it != sorted.end() && measure(p.x, p.y, *it); ++it) {
        }
        for (auto it = start; it != sorted.begin() && measure(p.x, p.y, *(it - 1)); --it) {
        }
    }
    return best;
}

// Infinity means that no pair of vertices was compared, and becomes -1, which no real distance can
// be.
double rootOrNone(double squared)
{
    return std::isinf(squared) ? -1 : std::sqrt(squared);
}

// Smallest squared vertex distance of a polygon's exterior to each polygon
// part of a collection.
double minSquaredToParts(const LineString* ring, const Geometry* multi)
{
    double best = std::numeric_limits<double>::infinity();
    const GeometryCollection* parts = static_cast<const GeometryCollection*>(multi);
    for (std::uint64_t i = 0; i < parts->getCount(); ++i) {
        const Geometry* part = parts->getGeometry(i);
        // Parts that are null or not polygons are passed over; if none is left, the result stays
        // infinite and the caller decides what that means. Values remain squared so that the root
        // is taken once, at the end.
        if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_Polygon)
            continue;
        const double d = minSquaredVertexDistance(ring, exteriorOf(part));
        if (d < best)
            best = d;
    }
    return best;
}

// The centre is the mean of the exterior vertices, not the centroid of the area, so a stretch with
// many vertices pulls it closer. Holes do not count, and the parts of a multi-polygon are pooled
// vertex by vertex rather than averaged part by part.
bool vertexCentroid(const Geometry* geometry, double& x, double& y)
{
    x = 0;
    y = 0;
    if (geometry == nullptr)
        return false;
    std::uint64_t count = 0;
    auto addRing = [&](const LineString* ring) {
        if (ring == nullptr || ring->getPointsCount() == 0)
            return;
        // The last vertex is left out because a closed ring repeats its first one there. The
        // square (0,0), (4,0), (4,4), (0,4), (0,0) gives (2, 2); with the repeat it would give
        // (1.6, 1.6).
        for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
            x += ring->getPoint(i).getX();
            y += ring->getPoint(i).getY();
            ++count;
        }
    };
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        addRing(exteriorOf(geometry));
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const GeometryCollection* parts = static_cast<const GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < parts->getCount(); ++i) {
            const Geometry* part = parts->getGeometry(i);
            if (part != nullptr && part->getGeometryType() == Geometries::GeometryType_Polygon)
                addRing(exteriorOf(part));
        }
    }
    if (count == 0) {
        x = 0;
        y = 0;
        return false;
    }
    x /= static_cast<double>(count);
    y /= static_cast<double>(count);
    return true;
}

// Lone node and base arc of a triangle by the height rule: node 2 when
// nodes 0 and 1 agree, node 1 when nodes 2 and 0 do, else node 0.
const TriTopoNode* heightLoneNode(const TriTopoPolygon* triangle)
{
    const TriTopoNode* n0 = triangle->getNode(0);
    const TriTopoNode* n1 = triangle->getNode(1);
    const TriTopoNode* n2 = triangle->getNode(2);
    if (n0 == nullptr || n1 == nullptr || n2 == nullptr)
        return nullptr;
    // In a triangle between two sources two nodes share an attribute, and the remaining one is
    // alone on the other source. Nodes with attributes 3, 7, 3 fail this test and pass the next,
    // which makes node 1 the lone one.
    if (n0->getAttribute() == n1->getAttribute())
        return n2;
    if (n2->getAttribute() == n0->getAttribute())
        return n1;
    return n0;
}

// Gathers the lines of a geometry at any depth of nesting, holes included. The pointers are
// borrowed and last as long as the geometry; a polygon without an exterior ring can add a null,
// which densityStep skips.
void collectLines(const Geometry* geometry, std::vector<const LineString*>& lines)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        lines.push_back(static_cast<const LineString*>(geometry));
        break;
    case Geometries::GeometryType_Polygon: {
        const Polygon* polygon = static_cast<const Polygon*>(geometry);
        lines.push_back(polygon->getExteriorRing());
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            lines.push_back(polygon->getInteriorRing(i));
        break;
    }
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        const GeometryCollection* parts = static_cast<const GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < parts->getCount(); ++i)
            collectLines(parts->getGeometry(i), lines);
        break;
    }
    default:
        break;
    }
}

} // namespace

void GeometryDistance::TopologyDeleter::operator()(DelaunayTopology* topology) const
{
    DelaunayTopology::destroy(topology);
}

GeometryDistance::GeometryDistance() = default;

GeometryDistance::~GeometryDistance()
{
    reset();
}

// Stores a copy owned by this object, so the caller keeps the original. The position in the list
// becomes the source's identity: node attribute, pair member and argument of the distance queries.
void GeometryDistance::addSourcePolygon(const Geometry* polygon)
{
    if (polygon == nullptr)
        return;
    Geometry* copy = nullptr;
    // A negative epsilon turns simplification off, and the polygon is cloned as it is.
    if (m_collinearAngleEpsilon >= 0)
        copy = LineStringSimplifier::simplifyGeometryGeneral(polygon, m_collinearAngleEpsilon, kAngleMethod, true,
                                                             false, false, kSimplifyFuzzyTolerance,
                                                             kSimplifyIntersectionEpsilon);
    else
        copy = polygon->clone();
    // A source that simplification loses keeps its position as an empty
    // slot, so positions stay those of the caller's list.
    m_sourcePolygons.push_back(copy);
}

// Works out the spacing for extra vertices, with 0 meaning none. A positive scale is a multiple of
// the shortest segment; a negative one is a multiple of the given length, the two minus signs
// cancelling: length 5 and scale -2 give base -5 and step 10.
double GeometryDistance::densityStep(const Geometries::GeoVectorT<Geometry*>& sources, double scale, double length)
{
    double base = 0;
    if (scale > 0)
        base = TriangleGenerate::cacMinSegmentLength(sources, nullptr);
    else if (scale < 0)
        base = -length;
    double step = base * scale;
    // Written as a negated comparison so that a NaN step ends here as well.
    if (!(step > 0))
        return 0;
    // Count what the step would make before making it: the shortest
    // segment of many small outlines can give a step that multiplies the
    // vertices beyond memory.
    std::vector<const LineString*> lines;
    for (const Geometry* source : sources)
        collectLines(source, lines);
    double ownVertices = 0;
    double totalLength = 0;
    double segments = 0;
    std::vector<double> lengths;
    for (const LineString* line : lines) {
        if (line == nullptr)
            continue;
        ownVertices += static_cast<double>(line->getPointsCount());
        for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i) {
            const double d = GeometryAlgorithm::cacPtDist(line->getPoint(i), line->getPoint(i + 1), true);
            lengths.push_back(d);
            totalLength += d;
            segments += 1;
        }
    }
    const double cap = kDensityVertexCapFactor * ownVertices;
    // The number of pieces that step s cuts the segments into: lengths 10 and 4 with step 3 give 4
    // + 2 = 6. A larger step never gives more pieces, and the halving below depends on that.
    auto made = [&](double s) {
        double count = 0;
        for (double d : lengths)
            count += std::ceil(d / s);
        return count;
    };
    if (made(step) <= cap)
        return step;
    // ceil(d / s) <= d / s + 1, so this step stays within the cap; halve
    // the distance to the finest step that still does.
    double coarse = cap > segments ? totalLength / (cap - segments) : totalLength;
    double fine = step;
    // At the start fine exceeds the cap, and coarse moves only to steps that keep within it, so
    // coarse is the one to return. The loop ends after 40 halvings or once the two are relatively
    // closer than 1e-9.
    for (int i = 0; i < 40 && coarse - fine > 1e-9 * coarse; ++i) {
        const double mid = 0.5 * (coarse + fine);
        if (made(mid) <= cap)
            coarse = mid;
        else
            fine = mid;
    }
    return coarse;
}

// Replaces the stored copies by versions with more vertices. This has to come before the
// triangulation, whose nodes and later distances are then those of the densified outlines.
void GeometryDistance::densifySources()
{
    m_densityStep = densityStep(m_sourcePolygons, m_densityScale, m_densityLength);
    if (!(m_densityStep > 0))
        return;
    for (Geometry*& source : m_sourcePolygons) {
        if (source == nullptr)
            continue;
        Geometry* dense = GeometryAlgorithm::densityGeometry(source, m_densityStep, kDensityLowerFactor,
                                                             kDensityUpperFactor, kDensityFixedStep);
        // A source that cannot be densified stays as it was; the old geometry is destroyed only
        // when there is a new one to put into its slot.
        if (dense == nullptr)
            continue;
        GeometryFactory::destoryGeometry(source);
        source = dense;
    }
}

void GeometryDistance::buildDelaunayTopology()
{
    if (!m_delaunayTopology)
        m_delaunayTopology.reset(DelaunayTopology::create());
    // The attribute is the list position as a double, which the distance code casts back to an
    // index. Empty slots add nothing, yet the positions after them do not shift.
    for (std::size_t i = 0; i < m_sourcePolygons.size(); ++i) {
        if (m_sourcePolygons[i] != nullptr)
            m_delaunayTopology->addGeometry(m_sourcePolygons[i], static_cast<double>(i), true, false);
    }
    m_delaunayTopology->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
    // Runs after the build because it works on finished triangles. The flag decides what follows:
    // classifyTriTopoPolygon passes over triangles that do not carry it.
    for (const Geometry* source : m_sourcePolygons) {
        if (source != nullptr)
            m_delaunayTopology->setTriangleFlagInGeometry(source, false, false);
    }
    m_delaunayTopology->setTinyFlatTriangleFlag(true, false, kFlatTypeBits, kFlatAngleTolerance, kFlatLengthRatio);
}

// Sorts the flagged triangles into one record per pair of sources. It adds to m_neighbourPairs and
// m_pairIndex without clearing them, so it is meant to run once for a set of sources; callers
// guard it by testing whether a topology exists.
void GeometryDistance::classifyTriTopoPolygon()
{
    densifySources();
    buildDelaunayTopology();
    for (TriTopoPolygon* triangle : m_delaunayTopology->getTriTopoPolygons()) {
        if (triangle == nullptr || !triangle->getFlag())
            continue;
        // The distinct node attributes, smallest first (at most three).
        double attributes[3];
        std::size_t distinct = 0;
        for (unsigned long long i = 0; i < triangle->getNodesSize() && i < 3; ++i) {
            const double value = triangle->getNode(i)->getAttribute();
            bool seen = false;
            // Two values count as equal when neither is less than the other.
            for (std::size_t k = 0; k < distinct; ++k)
                seen = seen || !(attributes[k] < value || value < attributes[k]);
            if (!seen)
                attributes[distinct++] = value;
        }
        // Node attributes 3, 3, 7 join sources 3 and 7. A triangle with 5, 5, 5 touches a single
        // source and one with 1, 2, 4 touches three, so neither says anything about one pair.
        if (distinct != 2)
            continue;
        // The mark is added to the type bits already there. calcMeanHeight reads it later to leave
        // the triangle out of the mean, though the triangle still counts as evidence that the pair
        // are neighbours.
        if (isObtuseTriangle(triangle))
            triangle->setType(static_cast<unsigned char>(triangle->getType() | kObtuseTypeBit));
        // The smaller position goes first, so that attributes met as 7, 3 and as 3, 7 reach the
        // same record. findRecord orders its key in the same way.
        const PairKey key(std::min(attributes[0], attributes[1]), std::max(attributes[0], attributes[1]));
        auto found = m_pairIndex.find(key);
        if (found == m_pairIndex.end()) {
            // The size before the push is the position the new record is about to take, so the
            // index entry has to be made first.
            m_pairIndex.emplace(key, m_neighbourPairs.size());
            NeighbourPair record;
            record.attributes = {key.first, key.second};
            record.triangles.push_back(triangle);
            m_neighbourPairs.push_back(std::move(record));
        } else {
            m_neighbourPairs[found->second].triangles.push_back(triangle);
        }
    }
}

// Gives the mean triangle height of a pair. When its triangles are all obtuse there is no mean,
// and the smallest vertex distance is returned negated, so that the sign tells a substitute from a
// real mean: a vertex distance of 4 comes back as -4.
double GeometryDistance::meanHeightDistance(std::size_t record) const
{
    double mean = 0;
    // calcMeanHeight returns true when it had nothing to average, so the negation here is the
    // successful case.
    if (!calcMeanHeight(m_neighbourPairs[record].triangles, mean))
        return mean;
    const NeighbourPair& pair = m_neighbourPairs[record];
    // The attributes are the list positions given in buildDelaunayTopology, so they index the
    // sources directly.
    const std::uint64_t a = static_cast<std::uint64_t>(*pair.attributes.begin());
    const std::uint64_t b = static_cast<std::uint64_t>(*pair.attributes.rbegin());
    const double d = getMinDistance(m_sourcePolygons[a], m_sourcePolygons[b]);
    // A pair that cannot be measured stays unmeasured (-1), never +1.
    return d < 0 ? -1 : -d;
}

void GeometryDistance::calcGeoDelauTopoDistances()
{
    // Cleared and refilled in record order, so entry i belongs to m_neighbourPairs[i]; the other
    // two distance lists follow the same rule.
    m_delaunayDistances.clear();
    for (std::size_t i = 0; i < m_neighbourPairs.size(); ++i)
        m_delaunayDistances.push_back(meanHeightDistance(i));
}

void GeometryDistance::calcGeoMinDistances()
{
    m_minDistances.clear();
    for (const NeighbourPair& pair : m_neighbourPairs)
        m_minDistances.push_back(getMinDistance(m_sourcePolygons[static_cast<std::uint64_t>(*pair.attributes.begin())],
                                                m_sourcePolygons[static_cast<std::uint64_t>(*pair.attributes.rbegin())]));
}

void GeometryDistance::calcGeoCenterDistances()
{
    m_centerDistances.clear();
    for (const NeighbourPair& pair : m_neighbourPairs)
        m_centerDistances.push_back(
            getGeoCenterDistance(m_sourcePolygons[static_cast<std::uint64_t>(*pair.attributes.begin())],
                                 m_sourcePolygons[static_cast<std::uint64_t>(*pair.attributes.rbegin())]));
}

void GeometryDistance::calcGeoDistances(int mode)
{
    // The topology doubles as the sign that the pairs exist. Sources added once it is there do not
    // enter the pairs through this call.
    if (!m_delaunayTopology)
        classifyTriTopoPolygon();
    if (mode == 0)
        calcGeoDelauTopoDistances();
    else if (mode == 1)
        calcGeoMinDistances();
    else if (mode == 2)
        calcGeoCenterDistances();
}

void GeometryDistance::getNeighborPairs(PairList& pairs)
{
    if (!m_delaunayTopology)
        classifyTriTopoPolygon();
    pairs.clear();
    // One entry per record, in record order with the smaller position first, which lets callers
    // match pairs and distances by position.
    for (const NeighbourPair& record : m_neighbourPairs) {
        Algorithm::AlgorithmVectorT<std::uint64_t> pair;
        for (double attribute : record.attributes)
            pair.push_back(static_cast<std::uint64_t>(attribute));
        pairs.push_back(pair);
    }
}

void GeometryDistance::getNeighborPairsWithDistance(PairList& pairs, Algorithm::AlgorithmVectorT<double>& distances,
                                                    int mode)
{
    getNeighborPairs(pairs);
    std::vector<double>* list = nullptr;
    if (mode == 0)
        list = &m_delaunayDistances;
    else if (mode == 1)
        list = &m_minDistances;
    else if (mode == 2)
        list = &m_centerDistances;
    else
        return;
    // An empty list is taken as not yet calculated; a filled one is reused, so asking again for
    // the same mode costs only the copying.
    if (list->empty())
        calcGeoDistances(mode);
    for (double value : *list)
        distances.push_back(value);
}

// Looks up the record of two source positions in either order; -1 for equal positions, positions
// out of range and sources that are not neighbours. It does not build the pairs, so it finds
// nothing until they have been classified.
long GeometryDistance::findRecord(std::uint64_t a, std::uint64_t b) const
{
    if (a == b || a >= m_sourcePolygons.size() || b >= m_sourcePolygons.size())
        return -1;
    const PairKey key(static_cast<double>(std::min(a, b)), static_cast<double>(std::max(a, b)));
    auto found = m_pairIndex.find(key);
    return found == m_pairIndex.end() ? -1 : static_cast<long>(found->second);
}

// Compares addresses with the stored copies, not shapes, so the polygon once passed to
// addSourcePolygon is not recognised. Densifying exchanges the stored objects, which makes earlier
// addresses useless.
long GeometryDistance::findSource(const Geometry* geometry) const
{
    for (std::size_t i = 0; i < m_sourcePolygons.size(); ++i) {
        if (geometry != nullptr && m_sourcePolygons[i] == geometry)
            return static_cast<long>(i);
    }
    return -1;
}

// Answers for recorded neighbours only; 0 stands for any other pair and for an unknown mode, so it
// does not prove contact.
double GeometryDistance::getDistance(std::uint64_t a, std::uint64_t b, int mode)
{
    const long record = findRecord(a, b);
    if (record < 0)
        return 0;
    const std::size_t r = static_cast<std::size_t>(record);
    switch (mode) {
    case 0:
        return getMeanDelaunayLength(a, b);
    case 1:
        // Uses the list when it has been calculated and measures just this pair otherwise, without
        // filling the list.
        return m_minDistances.empty() ? getMinDistance(m_sourcePolygons[a], m_sourcePolygons[b]) : m_minDistances[r];
    case 2:
        return m_centerDistances.empty() ? getGeoCenterDistance(m_sourcePolygons[a], m_sourcePolygons[b])
                                         : m_centerDistances[r];
    default:
        return 0;
    }
}

double GeometryDistance::getDistance(const Geometry* a, const Geometry* b, int mode)
{
    const long ia = findSource(a);
    const long ib = findSource(b);
    if (ia < 0 || ib < 0)
        return 0;
    return getDistance(static_cast<std::uint64_t>(ia), static_cast<std::uint64_t>(ib), mode);
}

// Unlike getDistance, this returns -1 when the two are not recorded neighbours. For neighbours, a
// negative value is the substitute described at meanHeightDistance.
double GeometryDistance::getMeanDelaunayLength(std::uint64_t a, std::uint64_t b)
{
    const long record = findRecord(a, b);
    if (record < 0)
        return -1;
    const std::size_t r = static_cast<std::size_t>(record);
    if (!m_delaunayDistances.empty())
        return m_delaunayDistances[r];
    return meanHeightDistance(r);
}

void GeometryDistance::reset()
{
    for (Geometry*& source : m_sourcePolygons) {
        if (source != nullptr)
            GeometryFactory::destoryGeometry(source);
        source = nullptr;
    }
    m_sourcePolygons.clear();
    if (m_delaunayTopology)
        m_delaunayTopology->clear(true);
    m_neighbourPairs.clear();
    m_pairIndex.clear();
    m_delaunayDistances.clear();
    m_centerDistances.clear();
    m_minDistances.clear();
    m_densityStep = 0;
}

// Compares vertices with vertices and not with edges. An edge from (0,0) to (10,0) and a vertex at
// (5,1) are sqrt(26), about 5.1, apart here; a further vertex at (5,0) would bring that down to 1,
// which is what densifying achieves. Type combinations without a branch below give -1.
double GeometryDistance::getMinDistance(const Geometry* a, const Geometry* b)
{
    if (a == nullptr || b == nullptr)
        return -1;
    const auto ta = a->getGeometryType();
    const auto tb = b->getGeometryType();
    const auto polygonT = Geometries::GeometryType_Polygon;
    const auto multiT = Geometries::GeometryType_MultiPolygon;
    const auto lineT = Geometries::GeometryType_LineString;
    if (ta == polygonT && tb == polygonT)
        return rootOrNone(minSquaredVertexDistance(exteriorOf(a), exteriorOf(b)));
    // The roles are swapped so that the collection always comes second. When nothing could be
    // compared, the branches with a multi-polygon give 0, where the others give -1 through
    // rootOrNone.
    if (ta == multiT && tb == polygonT) {
        const double d = minSquaredToParts(exteriorOf(b), a);
        return std::isinf(d) ? 0 : std::sqrt(d);
    }
    if (ta == polygonT && tb == multiT) {
        const double d = minSquaredToParts(exteriorOf(a), b);
        return std::isinf(d) ? 0 : std::sqrt(d);
    }
    if (ta == multiT && tb == multiT) {
        // Part by part, as a polygon against a multi-polygon.
        const GeometryCollection* parts = static_cast<const GeometryCollection*>(a);
        double best = std::numeric_limits<double>::infinity();
        for (std::uint64_t i = 0; i < parts->getCount(); ++i) {
            const Geometry* part = parts->getGeometry(i);
            if (part == nullptr || part->getGeometryType() != polygonT)
                continue;
            const double d = minSquaredToParts(exteriorOf(part), b);
            if (d < best)
                best = d;
        }
        return std::isinf(best) ? 0 : std::sqrt(best);
    }
    if (ta == polygonT && tb == lineT)
        return rootOrNone(minSquaredVertexDistance(exteriorOf(a), static_cast<const LineString*>(b)));
    if (ta == lineT && tb == polygonT)
        return rootOrNone(minSquaredVertexDistance(static_cast<const LineString*>(a), exteriorOf(b)));
    return -1;
}

double GeometryDistance::getGeoCenterDistance(const Geometry* a, const Geometry* b)
{
    double ax = 0, ay = 0, bx = 0, by = 0;
    vertexCentroid(a, ax, ay);
    vertexCentroid(b, bx, by);
    return std::hypot(ax - bx, ay - by);
}

// Decides from the side lengths alone. An exactly right angle does not count as obtuse, nor does a
// triangle without three arcs.
bool GeometryDistance::isObtuseTriangle(const TriTopoPolygon* triangle)
{
    if (triangle == nullptr || triangle->getArcsSize() != 3)
        return false;
    const double a = triangle->getArc(0)->getArcLength();
    const double b = triangle->getArc(1)->getArcLength();
    const double c = triangle->getArc(2)->getArcLength();
    const double a2 = a * a, b2 = b * b, c2 = c * c;
    // By the law of cosines each term has the sign of the cosine of the angle opposite the side
    // subtracted. Sides 3, 4, 6 give 9 + 16 - 36 = -11, an obtuse angle; sides 3, 4, 5 give 0, a
    // right one.
    const double d0 = a2 + b2 - c2;
    const double d1 = c2 + a2 - b2;
    const double d2 = c2 + b2 - a2;
    if (d0 == 0 || d1 == 0 || d2 == 0)
        return false;
    return !(d0 > 0 && d1 > 0 && d2 > 0);
}

// The margin is in radians and is added to the right angle, so a larger margin accepts fewer
// triangles.
bool GeometryDistance::isObtuseTriangle(const TriTopoPolygon* triangle, double margin)
{
    return isObtuseTriangle(triangle) && triangle->getMaxAngle() >= M_PI / 2 + margin;
}

// The largest angle lies opposite the longest side, so the corner off that arc is returned.
// Whether it really is obtuse is not tested here; among equally long arcs the first one counts.
TriTopoNode* GeometryDistance::getObtuseNode(const TriTopoPolygon* triangle)
{
    if (triangle == nullptr || triangle->getArcsSize() != 3)
        return nullptr;
    const TriTopoArc* longest = triangle->getArc(0);
    for (unsigned long long i = 1; i < 3; ++i) {
        if (triangle->getArc(i)->getArcLength() > longest->getArcLength())
            longest = triangle->getArc(i);
    }
    return triangle->getNodeNotOnArc(longest);
}

// Measures from the lone node to the line through the two nodes that share a source, which makes
// it the gap between the two outlines at this triangle.
double GeometryDistance::getTriangleHeight(const TriTopoPolygon* triangle)
{
    if (triangle == nullptr)
        return 0;
    const TriTopoNode* lone = heightLoneNode(triangle);
    if (lone == nullptr)
        return 0;
    const TriTopoArc* base = triangle->getArcNotOnNode(lone);
    // A base without length defines no line, so the height is 0 instead of a distance to nothing.
    if (base == nullptr || !(base->getArcLength() > 0))
        return 0;
    return GeometryAlgorithm::cacPtDistToLine(base->getStartNode()->getPoint(), base->getEndNode()->getPoint(),
                                              lone->getPoint(), true, true, 0);
}

namespace {

// Shared by both calcMeanHeight overloads, whose lists differ in type. The return value is true
// when no triangle counted, in which case the mean is 0. Heights 2 and 4 next to an obtuse
// triangle give mean 3 and false.
template <class List>
bool meanHeightOf(const List& triangles, double& mean)
{
    mean = 0;
    double sum = 0;
    std::size_t counted = 0;
    for (const TriTopoPolygon* triangle : triangles) {
        // Goes by the mark set during classification and does not test the angles again, so a
        // triangle that was never classified counts in full.
        if (triangle == nullptr || (triangle->getType() & GeometryDistance::kObtuseTypeBit) != 0)
            continue;
        sum += GeometryDistance::getTriangleHeight(triangle);
        ++counted;
    }
    if (counted == 0)
        return true;
    mean = sum / static_cast<double>(counted);
    return false;
}

} // namespace

bool GeometryDistance::calcMeanHeight(const TriangleList& triangles, double& mean)
{
    return meanHeightOf(triangles, mean);
}

bool GeometryDistance::calcMeanHeight(const std::vector<TriTopoPolygon*>& triangles, double& mean)
{
    return meanHeightOf(triangles, mean);
}

} // namespace CartoKernel
} // namespace Vel
