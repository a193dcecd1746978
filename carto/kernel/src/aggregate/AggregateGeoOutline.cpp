/*
 * Joins nearby geometries into one outline by triangulating the space between them and keeping the
 * triangles whose edges all stay within the buffer distance. Inputs are split into single parts,
 * and a part's index travels through the triangulation as the attribute of its nodes, which is how
 * a kept triangle names the parts it connects. The outline is the union of the kept triangles with
 * the polygon parts they touch. The calls build on one another: set the distance, add the
 * geometries, build the triangulation, then compute the outline.
 */
#include <CartoKernel/aggregate/AggregateGeoOutline.h>

#include <CartoKernel/triangle/TriangleGenerate.h>

#include "../repair/OwnedGeometry.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;

namespace {

// The triangulation densifies at half the buffer distance.
constexpr double kDensityScale = -0.5;
// Triangulation flags: nothing flagged, nearly flat triangles typed 2 and
// left unflagged, constraint segments kept whole; the polygon parts are
// flagged afterwards by the seed method.
constexpr bool kInitialFlag = false;
constexpr bool kInsideFlag = false;
constexpr bool kSetFlatType = false;
constexpr unsigned char kFlatTypeBits = 2;
constexpr bool kUnflagFlat = true;
constexpr bool kSplitSegments = false;

bool isSinglePart(Geometries::GeometryType type)
{
    return type == Geometries::GeometryType_Point || type == Geometries::GeometryType_LineString ||
           type == Geometries::GeometryType_LinearRing || type == Geometries::GeometryType_Polygon;
}

// Goes depth first, so nested collections flatten in their stored order and the parts of one
// geometry get consecutive indices. Null entries and types that are neither single parts nor
// collections are dropped without taking an index.
void collectParts(const Geometry* geometry, std::vector<const Geometry*>& parts)
{
    if (geometry == nullptr)
        return;
    if (isSinglePart(geometry->getGeometryType())) {
        parts.push_back(geometry);
        return;
    }
    const auto* collection = dynamic_cast<const Geometries::GeometryCollection*>(geometry);
    if (collection == nullptr)
        return;
    for (std::uint64_t k = 0; k < collection->getCount(); ++k)
        collectParts(collection->getGeometry(k), parts);
}

// A flat triangle (area below this share of its longest edge squared)
// adds no area, but its union with the rest can leave a sliver shell inside
// the outline, which makes the outline invalid. It still links the parts it
// touches.
constexpr double kFlatAreaRatio = 1e-9;

// None of the three edges is longer than the limit; flat tells whether the
// triangle has next to no area.
bool qualifies(const TriTopoPolygon* triangle, double limit, bool& flat)
{
    if (triangle->getNodesSize() < 3)
        return false;
    double longest = 0;
    for (unsigned long long k = 0; k < 3; ++k) {
        const Geometries::Point& a = triangle->getNode(k)->getPoint();
        const Geometries::Point& b = triangle->getNode((k + 1) % 3)->getPoint();
        const double length = std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
        // Leaves before flat is written, so flat has a meaning only when the result is true. An
        // edge exactly as long as the limit still passes.
        if (length > limit)
            return false;
        longest = std::max(longest, length);
    }
    const Geometries::Point& a = triangle->getNode(0)->getPoint();
    const Geometries::Point& b = triangle->getNode(1)->getPoint();
    const Geometries::Point& c = triangle->getNode(2)->getPoint();
    const double area =
        std::fabs((b.getX() - a.getX()) * (c.getY() - a.getY()) - (c.getX() - a.getX()) * (b.getY() - a.getY())) / 2;
    // With a longest edge of 100 the area must exceed 1e-9 * 10000 = 0.00001 to count. The negated
    // comparison also turns a NaN area into flat, which keeps such a triangle out of the union.
    flat = !(area > kFlatAreaRatio * longest * longest);
    return true;
}

} // namespace

void AggregateGeoOutline::GenerateDeleter::operator()(TriangleGenerate* generate) const
{
    TriangleGenerate::destroy(generate);
}

AggregateGeoOutline::AggregateGeoOutline() : m_triangulation(TriangleGenerate::create()) {}

AggregateGeoOutline::~AggregateGeoOutline()
{
    reset();
}

AggregateGeoOutline* AggregateGeoOutline::create()
{
    return new AggregateGeoOutline();
}

void AggregateGeoOutline::destroy(AggregateGeoOutline*& outline)
{
    delete outline;
    outline = nullptr;
}

// Must precede the build, which is where the sources are densified. A distance of zero or less
// leaves the density parameters as they were but still becomes the edge limit of cacOutline.
void AggregateGeoOutline::setBufferDistance(double distance)
{
    m_bufferDistance = distance;
    if (distance > 0) {
        m_triangulation->setDensityScale(kDensityScale);
        m_triangulation->setDensityThreshold(distance);
    }
}

void AggregateGeoOutline::addGeometry(const Geometry* geometry, std::uint64_t id1, std::uint64_t id2)
{
    std::vector<const Geometry*> parts;
    collectParts(geometry, parts);
    for (const Geometry* part : parts) {
        // The value is the part's position over all calls: after a geometry of three parts (0, 1,
        // 2) the next part gets 3. It matches the position in the source list, because a part that
        // cleaning empties keeps a null entry there.
        m_triangulation->addSourceGeometry(part, static_cast<double>(m_partIdentifiers.size()));
        m_partIdentifiers.emplace_back(id1, id2);
    }
}

bool AggregateGeoOutline::buildTriangleTopology()
{
    m_triangulation->buildDelaunayTopo(kInitialFlag, kInsideFlag, kSetFlatType, kFlatTypeBits, kUnflagFlat,
                                       kSplitSegments);
    m_triangulation->cacTriangleFlagInGeometrySeedMethod(true);
    return true;
}

bool AggregateGeoOutline::cacOutline()
{
    const DelaunayTopology* topology = m_triangulation->getDelaunayTopology();
    if (topology == nullptr || topology->getTriTopoPolygonSize() == 0)
        return false;

    OwnedGeometry<Geometries::MultiPolygon> pieces(GeometryFactory::createMultiPolygon());
    std::set<long long> touched;
    bool selected = false;
    for (const TriTopoPolygon* triangle : topology->getTriTopoPolygons()) {
        bool flat = false;
        // Flagged triangles lie inside a polygon part, whose area comes in through the part itself
        // further down.
        if (triangle->getFlag() || !qualifies(triangle, m_bufferDistance, flat))
            continue;
        selected = true;
        if (!flat)
            pieces->addGeometry(triangle->toPolygon(), true);
        // Flat triangles record their parts too, so polygons linked by nothing else still reach
        // the union. Rounding to the nearest integer absorbs small deviations: 2.9999 gives 3.
        for (unsigned long long k = 0; k < 3; ++k)
            touched.insert(static_cast<long long>(std::floor(triangle->getNode(k)->getAttribute() + 0.5)));
    }
    if (!selected)
        return false;

    const TriangleGenerate::GeometryList& parts = m_triangulation->getSourceGeometries();
    for (long long index : touched) {
        if (index < 0 || static_cast<std::size_t>(index) >= parts.size())
            continue;
        const Geometry* part = parts[static_cast<std::size_t>(index)];
        // Points and lines shape the outline only through their triangles. A polygon that no kept
        // triangle touches stays out of the result.
        if (part != nullptr && part->getGeometryType() == Geometries::GeometryType_Polygon)
            pieces->addGeometry(part->clone(), true);
    }
    // A union without area (nothing but flat triangles and no polygon, or a
    // failed union) is no outline.
    OwnedGeometry<> united(pieces->getCount() == 0 ? nullptr : GeosBridge::GeometryAlgo::unaryUnion(pieces.get()));
    if (!united || !(Algorithm::GeometryAlgorithm::cacGeometryArea(united.get()) > 0))
        return false;
    // The earlier result is replaced only here, so a call that returns false leaves it in place.
    GeometryFactory::destoryGeometry(m_result);
    m_result = united.release();
    return true;
}

// The buffer distance and the triangulation parameters survive, so another group can be added
// straight away.
void AggregateGeoOutline::reset()
{
    m_triangulation->reset();
    m_partIdentifiers.clear();
    GeometryFactory::destoryGeometry(m_result);
    m_result = nullptr;
}

} // namespace CartoKernel
} // namespace Vel
