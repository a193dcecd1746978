/*
 * Runs GEOS operations on the system's own geometries: inputs are converted to temporary GEOS
 * geometries, a GEOS function is called with the handle from GeosContext, and the answer comes
 * back as a flag, a number, a buffer or a newly built geometry. The templates in the unnamed
 * namespace hold the null checks, the conversion and the release, so most public methods only pick
 * a template and a GEOS function. Failure has no single form: predicates say false, measures give
 * 0, geometry results are null and isValid gives 2. Temporaries are released by smart pointers,
 * while text and byte buffers go to the caller, who returns them through freeBuffer.
 */
#include <GeosBridge/GeometryAlgo.h>

#include "GeosContext.h"
#include "GeosConverter.h"

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/Point.h>

#include <vector>

namespace Vel {
namespace GeosBridge {

using namespace Vel::Geometries;

namespace {

// Buffers made with only a width follow the system's smoother default, not
// GEOS's 8 segments per quadrant.
const int DefaultQuadrantSegments = 30;

GEOSContextHandle_t context()
{
    return GeosContext::handle();
}

// Wraps the converter's raw result at once, so the early returns in the helpers release it. An
// empty pointer means the conversion gave nothing, and it has to be tested before the GEOS call.
GeosGeometryPtr toGeos(const Geometry* geometry)
{
    return GeosGeometryPtr(GeosConverter::toGeosGeometry(geometry));
}

// Converts a GEOS result back and releases it; null stays null.
Geometry* takeResult(GEOSGeometry* result)
{
    // Owned before the conversion back, so the GEOS result is released after the new geometry is
    // built, and also when that conversion gives null.
    GeosGeometryPtr owned(result);
    return GeosConverter::fromGeosGeometry(owned.get());
}

// Dereferences without a check, so callers test for null first. The clone belongs to whoever
// receives the result.
Geometry* copyOf(const Geometry* geometry)
{
    return geometry->clone();
}

// Both inputs as GEOS geometries; false when either is missing or does not
// convert.
bool toGeosPair(const Geometry* a, const Geometry* b, GeosGeometryPtr& ga, GeosGeometryPtr& gb)
{
    if (a == nullptr || b == nullptr)
        return false;
    // When b fails after a has converted, ga stays filled although the answer is false; the
    // caller's own pointer releases it.
    ga = toGeos(a);
    if (!ga)
        return false;
    gb = toGeos(b);
    return static_cast<bool>(gb);
}

// ---- predicate patterns -------------------------------------------------

template <class GeosCall>
bool binaryPredicate(const Geometry* a, const Geometry* b, GeosCall call)
{
    GeosGeometryPtr ga;
    GeosGeometryPtr gb;
    if (!toGeosPair(a, b, ga, gb))
        return false;
    // GEOS answers 2 on failure; only 1 is true.
    return call(context(), ga.get(), gb.get()) == 1;
}

// The envelope is turned into a rectangle geometry, and envelopeFirst says which operand it
// becomes. The order matters for contains: true asks whether the rectangle contains the geometry,
// false whether the geometry contains the rectangle. For intersects both orders mean the same.
template <class GeosCall>
bool envelopePredicate(const Geometry* geometry, const Envelope& envelope, bool envelopeFirst, GeosCall call)
{
    GeosGeometryPtr rectangle(GeosConverter::envelopeToGeosGeometry(envelope));
    if (geometry == nullptr || !rectangle)
        return false;
    GeosGeometryPtr g = toGeos(geometry);
    if (!g)
        return false;
    // GEOS answers with a char of 0, 1 or 2, where 2 is a failure, so the value is kept as it is
    // and compared with 1 instead of being turned into bool, which would make a failure true.
    const char answer = envelopeFirst ? call(context(), rectangle.get(), g.get())
                                      : call(context(), g.get(), rectangle.get());
    return answer == 1;
}

// ---- geometry-result patterns -------------------------------------------

template <class GeosCall>
Geometry* unaryOperation(const Geometry* geometry, GeosCall call)
{
    if (geometry == nullptr)
        return nullptr;
    GeosGeometryPtr g = toGeos(geometry);
    if (!g)
        return nullptr;
    // g stays alive until the result has been converted back, and both GEOS geometries are
    // released on return.
    return takeResult(call(context(), g.get()));
}

// Unlike symmetricSetOperation, one operand that is missing or does not convert makes the whole
// answer null.
template <class GeosCall>
Geometry* binaryOperation(const Geometry* a, const Geometry* b, GeosCall call)
{
    GeosGeometryPtr ga;
    GeosGeometryPtr gb;
    if (!toGeosPair(a, b, ga, gb))
        return nullptr;
    return takeResult(call(context(), ga.get(), gb.get()));
}

// Union and symmetric difference: a side that is missing or cannot be
// converted leaves the other side's copy as the answer.
template <class GeosCall>
Geometry* symmetricSetOperation(const Geometry* a, const Geometry* b, GeosCall call)
{
    if (a == nullptr && b == nullptr)
        return nullptr;
    // A null side counts as empty. The other side is cloned without going through GEOS, so it is
    // returned even if GEOS could not have taken it.
    if (a == nullptr)
        return copyOf(b);
    if (b == nullptr)
        return copyOf(a);
    // Both sides are converted before either is tested, because the answer depends on which of
    // them failed.
    GeosGeometryPtr ga = toGeos(a);
    GeosGeometryPtr gb = toGeos(b);
    // Once both sides have converted, a failure inside GEOS gives null; there is no falling back
    // to a copy of one side.
    if (ga && gb)
        return takeResult(call(context(), ga.get(), gb.get()));
    if (ga)
        return copyOf(a);
    if (gb)
        return copyOf(b);
    return nullptr;
}

// ---- measure pattern ----------------------------------------------------

template <class GeosCall>
double unaryMeasure(const Geometry* geometry, GeosCall call)
{
    if (geometry == nullptr)
        return 0.0;
    GeosGeometryPtr g = toGeos(geometry);
    if (!g)
        return 0.0;
    // GEOS writes the measure through the pointer and reports success separately, so value is used
    // only when the call returns 1. An answer of 0 can therefore be a real zero or a failure.
    double value = 0.0;
    return call(context(), g.get(), &value) == 1 ? value : 0.0;
}

// As unaryMeasure for two inputs. For a distance, 0 stands for geometries that meet as well as for
// a null input or a failed call, so a caller that must tell these apart has to check its inputs
// itself.
template <class GeosCall>
double binaryMeasure(const Geometry* a, const Geometry* b, GeosCall call)
{
    GeosGeometryPtr ga;
    GeosGeometryPtr gb;
    if (!toGeosPair(a, b, ga, gb))
        return 0.0;
    double value = 0.0;
    return call(context(), ga.get(), gb.get(), &value) == 1 ? value : 0.0;
}

// Distance along a line; unusable arguments give 0, while GEOS's own error
// value passes through.
template <class GeosCall>
double projection(const Geometry* line, const Geometry* point, GeosCall call)
{
    GeosGeometryPtr gl;
    GeosGeometryPtr gp;
    if (!toGeosPair(line, point, gl, gp))
        return 0.0;
    return call(context(), gl.get(), gp.get());
}

// ---- nearest points -----------------------------------------------------

Geometry* pointsOfSequence(const GEOSCoordSequence* sequence)
{
    GEOSContextHandle_t h = context();
    unsigned int count = 0;
    if (sequence == nullptr || GEOSCoordSeq_getSize_r(h, sequence, &count) == 0 || count == 0)
        return nullptr;
    // Two doubles per position, interleaved as x, y: two nearest points need four doubles. The
    // zeros in the copy call leave out Z and M; asking for either would need a larger buffer and
    // other indexes below.
    std::vector<double> xy(2 * static_cast<std::size_t>(count));
    if (GEOSCoordSeq_copyToBuffer_r(h, sequence, xy.data(), 0, 0) == 0)
        return nullptr;
    // A single position comes back as a Point and not as a MultiPoint with one member, so callers
    // must look at the type of the result.
    if (count == 1)
        return GeometryFactory::createPoint(xy[0], xy[1]);
    // The members keep the order of the sequence. For nearestPoints the first lies on a and the
    // second on b.
    MultiPoint* points = GeometryFactory::createMultiPoint();
    for (unsigned int i = 0; i < count; ++i)
        points->addPoint(xy[2 * i], xy[2 * i + 1]);
    return points;
}

} // namespace

// ---- predicates -----------------------------------------------------------

bool GeometryAlgo::disjoint(const Geometry* a, const Geometry* b)
{
    return binaryPredicate(a, b, GEOSDisjoint_r);
}

bool GeometryAlgo::touches(const Geometry* a, const Geometry* b)
{
    return binaryPredicate(a, b, GEOSTouches_r);
}

bool GeometryAlgo::intersects(const Geometry* a, const Geometry* b)
{
    return binaryPredicate(a, b, GEOSIntersects_r);
}

// The geometry is the first operand here; the overload below puts the envelope first.
bool GeometryAlgo::intersects(const Geometry* geometry, const Envelope& envelope)
{
    return envelopePredicate(geometry, envelope, false, GEOSIntersects_r);
}

bool GeometryAlgo::intersects(const Envelope& envelope, const Geometry* geometry)
{
    return envelopePredicate(geometry, envelope, true, GEOSIntersects_r);
}

bool GeometryAlgo::crosses(const Geometry* a, const Geometry* b)
{
    return binaryPredicate(a, b, GEOSCrosses_r);
}

bool GeometryAlgo::within(const Geometry* a, const Geometry* b)
{
    return binaryPredicate(a, b, GEOSWithin_r);
}

bool GeometryAlgo::contains(const Geometry* a, const Geometry* b)
{
    return binaryPredicate(a, b, GEOSContains_r);
}

bool GeometryAlgo::contains(const Geometry* geometry, const Envelope& envelope)
{
    return envelopePredicate(geometry, envelope, false, GEOSContains_r);
}

// The envelope is the container: true when its rectangle contains the geometry.
bool GeometryAlgo::contains(const Envelope& envelope, const Geometry* geometry)
{
    return envelopePredicate(geometry, envelope, true, GEOSContains_r);
}

bool GeometryAlgo::overlaps(const Geometry* a, const Geometry* b)
{
    return binaryPredicate(a, b, GEOSOverlaps_r);
}

// Differs from contains on the boundary: a polygon covers a point on its edge but does not contain
// it.
bool GeometryAlgo::covers(const Geometry* a, const Geometry* b)
{
    return binaryPredicate(a, b, GEOSCovers_r);
}

bool GeometryAlgo::coveredBy(const Geometry* a, const Geometry* b)
{
    return binaryPredicate(a, b, GEOSCoveredBy_r);
}

// Compares the point sets, so a different starting vertex or ring direction does not matter;
// equalsexact compares vertex by vertex in order.
bool GeometryAlgo::equals(const Geometry* a, const Geometry* b)
{
    return binaryPredicate(a, b, GEOSEquals_r);
}

bool GeometryAlgo::equalsexact(const Geometry* a, const Geometry* b, double tolerance)
{
    // The template passes only the handle and the two geometries, so the tolerance travels in the
    // lambda's capture.
    return binaryPredicate(a, b, [tolerance](GEOSContextHandle_t h, const GEOSGeometry* ga, const GEOSGeometry* gb) {
        return GEOSEqualsExact_r(h, ga, gb, tolerance);
    });
}

// ---- relate ---------------------------------------------------------------

char GeometryAlgo::relatePattern(const Geometry* a, const Geometry* b, const char* pattern)
{
    GeosGeometryPtr ga;
    GeosGeometryPtr gb;
    // Unusable arguments give 0, while a failure inside GEOS passes through as 2. Callers must
    // compare with 1; a plain truth test would take a failure for a match.
    if (pattern == nullptr || !toGeosPair(a, b, ga, gb))
        return 0;
    return GEOSRelatePattern_r(context(), ga.get(), gb.get(), pattern);
}

char GeometryAlgo::relatePatternMatch(const char* matrix, const char* pattern)
{
    // Works on two texts, so nothing is converted. Null gives 2 here, the code GEOS itself uses
    // for failure, and not the 0 of relatePattern.
    if (matrix == nullptr || pattern == nullptr)
        return 2;
    return GEOSRelatePatternMatch_r(context(), matrix, pattern);
}

char* GeometryAlgo::relate(const Geometry* a, const Geometry* b)
{
    GeosGeometryPtr ga;
    GeosGeometryPtr gb;
    if (!toGeosPair(a, b, ga, gb))
        return nullptr;
    // The nine-character matrix text is allocated by GEOS and must be released with freeBuffer.
    return GEOSRelate_r(context(), ga.get(), gb.get());
}

// ---- constructive operations ----------------------------------------------

Geometry* GeometryAlgo::buffer(const Geometry* geometry, double width)
{
    // With 30 segments per quadrant the buffer of a point has 4 * 30 = 120 sides, against 32 with
    // GEOS's 8.
    return buffer(geometry, width, DefaultQuadrantSegments);
}

Geometry* GeometryAlgo::buffer(const Geometry* geometry, double width, int quadrantSegments)
{
    return unaryOperation(geometry, [=](GEOSContextHandle_t h, const GEOSGeometry* g) {
        return GEOSBuffer_r(h, g, width, quadrantSegments);
    });
}

// The cap and join styles are GEOS's own integer codes, passed on unchanged. The mitre limit
// matters only for mitred joins.
Geometry* GeometryAlgo::buffer(const Geometry* geometry, double width, int quadrantSegments, int endCapStyle,
                               int joinStyle, double mitreLimit)
{
    return unaryOperation(geometry, [=](GEOSContextHandle_t h, const GEOSGeometry* g) {
        return GEOSBufferWithStyle_r(h, g, width, quadrantSegments, endCapStyle, joinStyle, mitreLimit);
    });
}

// The sign of width picks the side: positive is left of the line's direction, negative is right,
// so reversing the input line moves the curve to its other side.
Geometry* GeometryAlgo::offsetCurve(const Geometry* geometry, double width, int quadrantSegments, int joinStyle,
                                    double mitreLimit)
{
    return unaryOperation(geometry, [=](GEOSContextHandle_t h, const GEOSGeometry* g) {
        return GEOSOffsetCurve_r(h, g, width, quadrantSegments, joinStyle, mitreLimit);
    });
}

Geometry* GeometryAlgo::intersection(const Geometry* a, const Geometry* b)
{
    return binaryOperation(a, b, GEOSIntersection_r);
}

Geometry* GeometryAlgo::Union(const Geometry* a, const Geometry* b)
{
    return symmetricSetOperation(a, b, GEOSUnion_r);
}

Geometry* GeometryAlgo::difference(const Geometry* a, const Geometry* b)
{
    // The operands are not interchangeable: without a there is nothing to subtract from, while a
    // missing b subtracts nothing and leaves a copy of a.
    if (a == nullptr)
        return nullptr;
    if (b == nullptr)
        return copyOf(a);
    GeosGeometryPtr ga = toGeos(a);
    if (!ga)
        return nullptr;
    // Reached only when a has converted. A b that GEOS cannot take is treated like a null one, so
    // the answer is the whole of a and not null.
    GeosGeometryPtr gb = toGeos(b);
    if (!gb)
        return copyOf(a);
    return takeResult(GEOSDifference_r(context(), ga.get(), gb.get()));
}

Geometry* GeometryAlgo::symDifference(const Geometry* a, const Geometry* b)
{
    return symmetricSetOperation(a, b, GEOSSymDifference_r);
}

Geometry* GeometryAlgo::convexHull(const Geometry* geometry)
{
    return unaryOperation(geometry, GEOSConvexHull_r);
}

Geometry* GeometryAlgo::boundary(const Geometry* geometry)
{
    return unaryOperation(geometry, GEOSBoundary_r);
}

Geometry* GeometryAlgo::getCentroid(const Geometry* geometry)
{
    return unaryOperation(geometry, GEOSGetCentroid_r);
}

// The point lies on the geometry itself, which the centroid need not do: the centroid of a
// C-shaped polygon can fall in its gap.
Geometry* GeometryAlgo::getInteriorPoint(const Geometry* geometry)
{
    return unaryOperation(geometry, GEOSPointOnSurface_r);
}

Geometry* GeometryAlgo::unaryUnion(const Geometry* geometry)
{
    return unaryOperation(geometry, GEOSUnaryUnion_r);
}

Geometry* GeometryAlgo::getNode(const Geometry* geometry)
{
    return unaryOperation(geometry, GEOSNode_r);
}

Geometry* GeometryAlgo::lineMerge(const Geometry* geometry)
{
    return unaryOperation(geometry, GEOSLineMerge_r);
}

Geometry* GeometryAlgo::nearestPoints(const Geometry* a, const Geometry* b)
{
    GeosGeometryPtr ga;
    GeosGeometryPtr gb;
    if (!toGeosPair(a, b, ga, gb))
        return nullptr;
    // GEOS returns a new sequence that must be destroyed, hence the owning pointer. It returns
    // null when an input is empty, and pointsOfSequence turns that into a null result.
    GeosCoordSequencePtr sequence(GEOSNearestPoints_r(context(), ga.get(), gb.get()));
    return pointsOfSequence(sequence.get());
}

bool GeometryAlgo::segmentIntersection(const Point& a0, const Point& a1, const Point& b0, const Point& b1, Point& at)
{
    double x = 0.0;
    double y = 0.0;
    // GEOS answers 1 when the segments meet, -1 when they do not and 0 on failure. Testing for
    // anything but 1 matters, since -1 would count as true.
    if (GEOSSegmentIntersection_r(context(), a0.getX(), a0.getY(), a1.getX(), a1.getY(), b0.getX(), b0.getY(),
                                  b1.getX(), b1.getY(), &x, &y) != 1)
        return false;
    // Written only on success, so on false the caller's point keeps its earlier value.
    at = Point(x, y);
    return true;
}

Geometry* GeometryAlgo::sharedPaths(const Geometry* a, const Geometry* b)
{
    return binaryOperation(a, b, GEOSSharedPaths_r);
}

// The result is a changed form of a, with its vertices and segments snapped to the vertices of b;
// b only serves as the target.
Geometry* GeometryAlgo::snapGeometry(const Geometry* a, const Geometry* b, double tolerance)
{
    return binaryOperation(a, b, [tolerance](GEOSContextHandle_t h, const GEOSGeometry* ga, const GEOSGeometry* gb) {
        return GEOSSnap_r(h, ga, gb, tolerance);
    });
}

Geometry* GeometryAlgo::polygonize(const GeoVectorT<Geometry*>& geometries)
{
    if (geometries.empty())
        return nullptr;
    // GEOS needs an array of raw pointers and does not take the geometries over, so owned keeps
    // them alive for the call and members lists the same objects in the same order.
    std::vector<GeosGeometryPtr> owned;
    std::vector<const GEOSGeometry*> members;
    owned.reserve(static_cast<std::size_t>(geometries.size()));
    members.reserve(static_cast<std::size_t>(geometries.size()));
    for (Geometry* geometry : geometries) {
        GeosGeometryPtr g = toGeos(geometry);
        // Inputs that do not convert are left out and the rest still count: of three lines with a
        // bad second one, two are polygonized.
        if (!g)
            continue;
        // The raw pointer must be taken before the move, which leaves g empty. Moving the owner
        // does not move the GEOS geometry, so the pointer stays valid.
        members.push_back(g.get());
        owned.push_back(std::move(g));
    }
    if (members.empty())
        return nullptr;
    return takeResult(GEOSPolygonize_r(context(), members.data(), static_cast<unsigned int>(members.size())));
}

// A nonzero onlyEdges gives the edges as a multi line string; 0 gives a collection of triangles.
Geometry* GeometryAlgo::delaunayTriangulation(const Geometry* geometry, double tolerance, int onlyEdges)
{
    return unaryOperation(geometry, [=](GEOSContextHandle_t h, const GEOSGeometry* g) {
        return GEOSDelaunayTriangulation_r(h, g, tolerance, onlyEdges);
    });
}

// ---- measures -------------------------------------------------------------

double GeometryAlgo::getArea(const Geometry* geometry)
{
    return unaryMeasure(geometry, GEOSArea_r);
}

// For a polygon this is the perimeter, holes included.
double GeometryAlgo::getLength(const Geometry* geometry)
{
    return unaryMeasure(geometry, GEOSLength_r);
}

double GeometryAlgo::getGeomLength(const Geometry* geometry)
{
    // GEOS defines it for line strings only and fails (answering 0) otherwise.
    return unaryMeasure(geometry, GEOSGeomGetLength_r);
}

double GeometryAlgo::project(const Geometry* line, const Geometry* point)
{
    return projection(line, point, GEOSProject_r);
}

double GeometryAlgo::projectNormalized(const Geometry* line, const Geometry* point)
{
    return projection(line, point, GEOSProjectNormalized_r);
}

double GeometryAlgo::distance(const Geometry* a, const Geometry* b)
{
    return binaryMeasure(a, b, GEOSDistance_r);
}

double GeometryAlgo::hausdorffDistance(const Geometry* a, const Geometry* b)
{
    return binaryMeasure(a, b, GEOSHausdorffDistance_r);
}

// The fraction splits segments before measuring, 0.25 into four parts, so positions between
// vertices count too; hausdorffDistance looks from the vertices alone.
double GeometryAlgo::hausdorffDistanceDensify(const Geometry* a, const Geometry* b, double densifyFraction)
{
    return binaryMeasure(a, b, [densifyFraction](GEOSContextHandle_t h, const GEOSGeometry* ga,
                                                 const GEOSGeometry* gb, double* value) {
        return GEOSHausdorffDistanceDensify_r(h, ga, gb, densifyFraction, value);
    });
}

// ---- validity -------------------------------------------------------------

char GeometryAlgo::isValid(const Geometry* geometry)
{
    // Uses GEOS's failure code, so 1 is valid, 0 is invalid and 2 means the question was not
    // answered.
    if (geometry == nullptr)
        return 2;
    GeosGeometryPtr g = toGeos(geometry);
    if (!g)
        return 2;
    return GEOSisValid_r(context(), g.get());
}

char* GeometryAlgo::isValidReason(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    GeosGeometryPtr g = toGeos(geometry);
    if (!g)
        return nullptr;
    // A valid geometry gets a text as well, so a non-null answer does not mean invalid. The caller
    // releases it with freeBuffer.
    return GEOSisValidReason_r(context(), g.get());
}

int GeometryAlgo::normalizeGeometry(Geometry*& geometry)
{
    if (geometry == nullptr)
        return -1;
    GeosGeometryPtr g = toGeos(geometry);
    if (!g)
        return -1;
    // GEOS normalizes its own copy in place and answers 0 on success, so up to this point the
    // caller's geometry is unchanged.
    const int code = GEOSNormalize_r(context(), g.get());
    if (code != 0)
        return code;
    // The caller's geometry is replaced only by a complete result, so a
    // failure never leaves the caller without its geometry.
    Geometry* normalized = GeosConverter::fromGeosGeometry(g.get());
    if (normalized == nullptr)
        return -1;
    // The old object is given up only now that its replacement exists. Only the caller's pointer
    // is updated, so pointers to the old geometry kept elsewhere must not be used after a return
    // of 0.
    GeometryFactory::destoryGeometry(geometry);
    geometry = normalized;
    return 0;
}

// ---- exchange forms -------------------------------------------------------

char* GeometryAlgo::geometryToWKT(const Geometry* geometry)
{
    GeosGeometryPtr g = toGeos(geometry);
    if (!g)
        return nullptr;
    return GEOSGeomToWKT_r(context(), g.get());
}

unsigned char* GeometryAlgo::geometryToWKB(const Geometry* geometry, std::size_t& size)
{
    GeosGeometryPtr g = toGeos(geometry);
    if (!g)
        return nullptr;
    std::size_t count = 0;
    unsigned char* bytes = GEOSGeomToWKB_buf_r(context(), g.get(), &count);
    // The size is stored only together with a buffer; when null is returned the caller's size
    // keeps its earlier value.
    if (bytes != nullptr)
        size = count;
    return bytes;
}

Geometry* GeometryAlgo::geometryFromWKT(const char* wkt)
{
    if (wkt == nullptr)
        return nullptr;
    // Text that does not parse makes GEOS return null, which takeResult passes on.
    return takeResult(GEOSGeomFromWKT_r(context(), wkt));
}

Geometry* GeometryAlgo::geometryFromWKB(const unsigned char* wkb, std::size_t size)
{
    if (wkb == nullptr || size == 0)
        return nullptr;
    return takeResult(GEOSGeomFromWKB_buf_r(context(), wkb, size));
}

// Buffers from relate, isValidReason, geometryToWKT and geometryToWKB were allocated by GEOS, so
// they must go back to GEOS and not to delete.
void GeometryAlgo::freeBuffer(void* buffer)
{
    if (buffer != nullptr)
        GEOSFree_r(context(), buffer);
}

} // namespace GeosBridge
} // namespace Vel
