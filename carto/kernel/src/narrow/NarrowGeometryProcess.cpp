/*
 * Filters a geometry by the width and the length-to-width ratio of its rings, keeping those within
 * both limits. processData runs process on a private copy of the source and stores what survives,
 * or null when nothing does. process descends through collections and polygons down to single
 * rings, and processLinearing judges each ring by triangulating its inside. Set the source before
 * calling processData.
 */
#include <CartoKernel/narrow/NarrowGeometryProcess.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <CartoKernel/triangle/TriangleSurvey.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Polygon;

namespace {

// Triangulation of one ring: inside triangles flagged, flat ones not.
constexpr unsigned char kFlatTypeBits = 2;

} // namespace

void NarrowGeometryProcess::GeometryDeleter::operator()(Geometry* geometry) const
{
    GeometryFactory::destoryGeometry(geometry);
}

NarrowGeometryProcess::NarrowGeometryProcess() = default;
NarrowGeometryProcess::~NarrowGeometryProcess() = default;

// Keeps a clone, so the caller's geometry may change or go away afterwards. A null argument leaves
// the earlier source in place.
void NarrowGeometryProcess::setSourceGeometry(const Geometry* geometry)
{
    if (geometry != nullptr)
        m_sourceGeometry.reset(geometry->clone());
}

void NarrowGeometryProcess::processData()
{
    m_resultGeometry = process(m_sourceGeometry.get());
}

void NarrowGeometryProcess::reset()
{
    m_sourceGeometry.reset();
    m_resultGeometry.reset();
}

// True means the ring is kept. A limit of 0 or less turns its test off, and with both off a ring
// passes unmeasured. Values equal to a limit pass. With a width limit of 5 and a ratio limit of 4,
// length 12 and width 4 pass (ratio 3), while length 20 and width 4 fail (ratio 5).
bool NarrowGeometryProcess::processLinearing(const LinearRing* ring) const
{
    const bool ratioTest = m_lengthWidthRatioEpsilon > 0;
    const bool widthTest = m_widthEpsilon > 0;
    if (!ratioTest && !widthTest)
        return true;
    if (ring == nullptr)
        return false;
    // The generator flags the triangles inside areas: the ring goes in as
    // the exterior of a polygon.
    GeometryHolder polygon(GeometryFactory::createPolygon(static_cast<LinearRing*>(ring->clone()), true));
    // Must live to the end of the method, as the triangles listed below belong to its topology.
    TriangleGenerate generate;
    generate.addSourceGeometry(polygon.get(), TriangleGenerate::kNoAttribute);
    generate.buildDelaunayTopo(false, true, false, kFlatTypeBits, true, false);
    const TriangleSurvey::TriTopoPolygonList inside = generate.getDelaunayTopology()->getFlagedTriTopoPolygons(true);
    // No inside triangle: no width to measure or divide by.
    if (inside.empty())
        return false;
    TriangleSurvey survey;
    survey.setTriangleGroup(inside);
    double length = 0;
    double width = 0;
    survey.calcLengthAndWidth(&length, &width, true);
    if (width <= 0 && length > 0) {
        // The survey samples channel triangles only: a group without one
        // (two triangles of a quadrilateral, a fan) gets its mean width,
        // the area over the length.
        double covered = 0;
        for (const Algorithm::TriTopoPolygon* triangle : inside)
            covered += triangle->getArea();
        // A 4 by 2 rectangle split in two covers 8; with a length of 4 this gives a width of 2.
        width = covered / length;
    }
    // Also guards the division in the ratio test below.
    if (width <= 0)
        return false;
    if (widthTest && width > m_widthEpsilon)
        return false;
    return !(ratioTest && length / width > m_lengthWidthRatioEpsilon);
}

// Returns a new geometry owned by the caller, or null when nothing passes. The input is not
// modified. Types without a case below give null, so points and lines inside a collection are
// dropped.
NarrowGeometryProcess::GeometryHolder NarrowGeometryProcess::process(const Geometry* geometry) const
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing: {
        const auto* ring = static_cast<const LinearRing*>(geometry);
        return processLinearing(ring) ? GeometryHolder(ring->clone()) : nullptr;
    }
    case Geometries::GeometryType_Polygon: {
        const auto* polygon = static_cast<const Polygon*>(geometry);
        // The exterior ring decides for the whole polygon: if it fails, the holes are not looked
        // at.
        if (polygon->getExteriorRing() == nullptr || !processLinearing(polygon->getExteriorRing()))
            return nullptr;
        GeometryHolder copy(polygon->clone());
        auto* result = static_cast<Polygon*>(copy.get());
        // Runs from the last hole to the first, so a removal does not shift the indexes still to
        // be visited. The rings are read from the source, whose numbering stays fixed.
        for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;) {
            if (!processLinearing(polygon->getInteriorRing(i)))
                result->removeInteriorRing(i, true);
        }
        return copy;
    }
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        const auto* collection = static_cast<const GeometryCollection*>(geometry);
        std::vector<GeometryHolder> kept;
        for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
            // Members go through the same rules, nested collections included, and those that come
            // back null are left out.
            GeometryHolder member = process(collection->getGeometry(i));
            if (member)
                kept.push_back(std::move(member));
        }
        if (kept.empty())
            return nullptr;
        // Cloning gives the result the same type as the source, multipolygon or collection; the
        // cloned members are then cleared out.
        GeometryHolder copy(collection->clone());
        auto* result = static_cast<GeometryCollection*>(copy.get());
        // The survivors replace the members, holes filled where they failed.
        result->clear(true);
        // Release hands each member over to the collection, so the holder no longer frees it.
        for (GeometryHolder& member : kept)
            result->addGeometry(member.release(), true);
        return copy;
    }
    default:
        return nullptr;
    }
}

} // namespace CartoKernel
} // namespace Vel
