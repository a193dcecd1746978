// Representative points, facing-set merges, facing runs and remain
// stretches of PolygonRemoveByAdjacent.

#include "RemoveByAdjacentSteps.h"

#include <RefineKernel/PolygonAnalysis/PolygonRemoveByAdjacent.h>

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <memory>

namespace Vel {
namespace RefineKernel {
namespace RemoveByAdjacentSteps {

using Geometries::Geometry;
using Geometries::Point;
using GeosBridge::GeometryPreparedAlgo;
using GeosBridge::PreparedGeometry;

namespace {

// Owns each intermediate geometry, so the early returns below release whatever was made up to that
// point.
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> StepGeometry;

// The prepared reference shape; plain polygons are answered on their own
// vertices, which gives the prepared answer without converting the point.
class ReferenceShape {
public:
    // The prepared geometry is built from m_shape, not from the parameter, which is already empty
    // after the move. This depends on m_shape being declared before m_prepared, as members are
    // initialised in declaration order.
    explicit ReferenceShape(StepGeometry shape)
        : m_shape(std::move(shape)), m_prepared(GeometryPreparedAlgo::create(m_shape.get()))
    {
    }
    // The body runs before the members are released, so the prepared geometry goes while the shape
    // it was built from still exists.
    ~ReferenceShape() { GeometryPreparedAlgo::destroy(m_prepared); }
    // Copying is ruled out because two objects would destroy the same prepared geometry.
    ReferenceShape(const ReferenceShape&) = delete;
    ReferenceShape& operator=(const ReferenceShape&) = delete;

    bool isReady() const { return m_prepared != nullptr; }
    Geometries::Envelope envelope() const { return m_shape->getEnvelope(); }

    bool contains(const Point& point) const
    {
        const int quick = GeometryPreparedAlgo::polygonContainsPoint(m_shape.get(), point);
        // A negative result means the quick test gave no answer, and only then is the prepared
        // geometry asked.
        if (quick >= 0)
            return quick == 1;
        return GeometryPreparedAlgo::preparedcontains(m_prepared, &point);
    }

private:
    StepGeometry m_shape;
    PreparedGeometry* m_prepared;
};

// The point moved into the part of its circle of the radius outside the
// polygon; unchanged when that part has no single interior point.
Point pushedOut(const Point& point, const Geometries::Polygon* polygon, double radius,
                CartoKernel::GeometryUtilBufferNormalize& buffer)
{
    // Takes the circle around the point, cuts the polygon away and picks an interior point of what
    // is left. Every step that yields nothing usable falls back to the point as given, so the
    // caller always gets a point.
    StepGeometry circle(buffer.getBuffer(&point, radius));
    if (!circle)
        return point;
    StepGeometry outside(GeosBridge::GeometryAlgo::difference(circle.get(), polygon));
    if (!outside)
        return point;
    StepGeometry inner(Algorithm::GeometryInteriorPointExtractor::extractInteriorPoint(outside.get()));
    if (!inner || inner->getGeometryType() != Geometries::GeometryType_Point)
        return point;
    const Point* moved = static_cast<const Point*>(inner.get());
    return Point(moved->getX(), moved->getY());
}

} // namespace

bool representativePoints(const Geometries::Polygon* polygon, const Geometries::GeoVectorT<Geometry*>& adjacent,
                          double bufferDistance, Geometries::GeoVectorT<Point>& points)
{
    if (polygon == nullptr)
        return false;
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize> buffer(new CartoKernel::GeometryUtilBufferNormalize());
    // Either way the result is a new geometry that the reference shape can own, and the caller's
    // polygon stays untouched.
    StepGeometry reference(bufferDistance > 0 ? buffer->getBuffer(polygon, bufferDistance) : polygon->clone());
    if (!reference)
        return false;
    const ReferenceShape shape(std::move(reference));
    if (!shape.isReady())
        return false;
    const Geometries::Envelope envelope = shape.envelope();

    std::vector<unsigned long long> hits;
    for (std::size_t g = 0; g < adjacent.size(); ++g) {
        // Tree and vertices are fresh for each geometry, so ids start at 0 and index this
        // geometry's vertices only.
        PolygonRemoveByAdjacent::PointIdTree tree;
        Geometries::GeoVectorT<Point> vertices;
        PolygonRemoveByAdjacent::buildAdjGeometryTree(adjacent[g], tree, vertices);
        if (vertices.size() == 0)
            continue;
        hits.clear();
        // The envelope search is a coarse filter. Its hits can still lie outside the shape, so
        // each is tested with contains() below.
        tree.searchRect(envelope.getMin().getArray(), envelope.getMax().getArray(), hits);
        double sumX = 0.0;
        double sumY = 0.0;
        std::size_t kept = 0;
        const Point* single = nullptr;
        for (unsigned long long id : hits) {
            const Point& vertex = vertices[static_cast<std::size_t>(id)];
            if (!shape.contains(vertex))
                continue;
            sumX += vertex.getX();
            sumY += vertex.getY();
            single = &vertex;
            ++kept;
        }
        // Such a geometry gets no point, so positions in points need not match those in adjacent:
        // if the second of three is skipped, the third takes index 1.
        if (kept == 0)
            continue;
        Point mean = kept == 1 ? Point(single->getX(), single->getY())
                               : Point(sumX / static_cast<double>(kept), sumY / static_cast<double>(kept));
        // A mean can fall outside a concave shape even though its vertices are inside, and then it
        // stays where it is. The test uses the grown shape, but the push is away from the polygon
        // itself.
        if (shape.contains(mean))
            mean = pushedOut(mean, polygon, bufferDistance, *buffer);
        points.push_back(mean);
    }
    return true;
}

void mergeFacingSets(std::vector<std::set<unsigned long long> >& sets)
{
    // Going downwards lets merges chain. With {1,2}, {5,6}, {2,5}, the last set joins the second
    // through 5, giving {2,5,6}, which then joins the first through 2, leaving {1,2,5,6}. Erasing
    // set i does not shift the sets still to be visited, as they all stand before it.
    for (std::size_t i = sets.size(); i-- > 1;) {
        for (std::size_t j = i; j-- > 0;) {
            const bool shares = std::any_of(sets[i].begin(), sets[i].end(),
                                            [&](unsigned long long id) { return sets[j].count(id) != 0; });
            if (!shares)
                continue;
            sets[j].insert(sets[i].begin(), sets[i].end());
            sets.erase(sets.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

void facingRuns(const std::vector<std::size_t>& indices, std::size_t ringCount, std::vector<FacingRun>& runs)
{
    if (indices.empty() || ringCount == 0)
        return;
    // Stretches of indices that follow each other (equal or one more).
    std::vector<std::vector<std::size_t> > stretches(1, std::vector<std::size_t>(1, indices.front()));
    // The indices must be ascending. 0, 1, 2, 5, 6, 8 split into {0,1,2}, {5,6} and {8}, and a
    // repeated index is dropped.
    for (std::size_t k = 1; k < indices.size(); ++k) {
        if (indices[k] > indices[k - 1] + 1)
            stretches.emplace_back();
        if (stretches.back().empty() || stretches.back().back() != indices[k])
            stretches.back().push_back(indices[k]);
    }
    const std::size_t closing = ringCount - 1;
    // One unbroken stretch from vertex 0 to the closing point keeps both ends, so its line closes
    // on itself.
    if (stretches.size() == 1 && stretches.front().front() == 0 && stretches.front().back() == closing) {
        FacingRun run;
        run.vertices = stretches.front();
        run.first = 0;
        run.last = closing;
        run.wholeRing = true;
        if (run.vertices.size() >= 2)
            runs.push_back(run);
        return;
    }
    // The stretch that ends at the closing point runs on into the one that
    // starts at vertex 0: the closing point is vertex 0 again.
    const bool throughStart =
        stretches.size() >= 2 && stretches.front().front() == 0 && stretches.back().back() == closing;
    std::size_t end = stretches.size();
    if (throughStart) {
        const std::vector<std::size_t>& tail = stretches.back();
        const std::vector<std::size_t>& head = stretches.front();
        FacingRun run;
        // The tail's last index is the closing point, which the head repeats as vertex 0, so it is
        // left off. With 9 ring points, tail {8} and head {0,1,2} give vertices 0, 1, 2 with first
        // 8 and last 2.
        run.vertices.assign(tail.begin(), tail.end() - 1);
        run.vertices.insert(run.vertices.end(), head.begin(), head.end());
        run.first = tail.front();
        run.last = head.back();
        // If only the ring's start is faced, tail and head are {8} and {0} and a single vertex is
        // left, which makes no line.
        if (run.vertices.size() >= 2)
            runs.push_back(run);
        --end;
    }
    // Starts at 1 after a join because the head is already used, just as the lowered end leaves
    // out the tail.
    for (std::size_t s = throughStart ? 1 : 0; s < end; ++s) {
        if (stretches[s].size() < 2)
            continue;
        FacingRun run;
        run.vertices = stretches[s];
        run.first = stretches[s].front();
        run.last = stretches[s].back();
        runs.push_back(run);
    }
}

void remainStretches(const std::vector<std::size_t>& boundaries, std::size_t ringCount,
                     std::vector<std::vector<std::size_t> >& stretches)
{
    if (boundaries.size() < 2 || ringCount < 2)
        return;
    // Turning the list left pairs the end of each run with the start of the next, and the last
    // run's end with the first run's start. Boundaries 5, 6, 8, 2 become 6, 8, 2, 5, so the
    // stretches are 6 to 8 and 2 to 5.
    std::vector<std::size_t> turned(boundaries.begin() + 1, boundaries.end());
    turned.push_back(boundaries.front());
    for (std::size_t k = 0; k + 1 < turned.size(); k += 2) {
        const std::size_t start = turned[k];
        const std::size_t end = turned[k + 1];
        std::vector<std::size_t> stretch;
        if (start < end) {
            for (std::size_t v = start; v <= end; ++v)
                stretch.push_back(v);
        } else {
            for (std::size_t v = start; v < ringCount; ++v)
                stretch.push_back(v);
            // Vertex 0 is skipped because the closing point just added has the same position. On a
            // ring of 9 points with the single run 2 to 4, the stretch is 4 to 8, then 1 and 2.
            // When end is 0 nothing is added, and the stretch finishes at the closing point.
            for (std::size_t v = 1; v <= end; ++v)
                stretch.push_back(v);
        }
        if (stretch.size() >= 2)
            stretches.push_back(stretch);
    }
}

} // namespace RemoveByAdjacentSteps
} // namespace RefineKernel
} // namespace Vel
