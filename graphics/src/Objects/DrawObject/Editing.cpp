/*
 * Moves, removes, inserts and reads single vertices of an object's geometry, addressed by point,
 * ring and part index. Moves and insertions first convert the location with transformToNoMatrix,
 * as vertices are stored without the object's matrix; reading can apply that matrix on request.
 * The line or ring is then looked up and the index checked against it before anything is written,
 * so a result of -1 means that the geometry is unchanged.
 */
#include <GraphicsKit/Objects/DrawObject.h>

#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPoint.h>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryType;
using Geometries::LineString;

namespace {

bool editingIsLine(GeometryType t)
{
    return t == Geometries::GeometryType_LineString || t == Geometries::GeometryType_MultiLineString;
}

bool editingIsArea(GeometryType t)
{
    return t == Geometries::GeometryType_Polygon || t == Geometries::GeometryType_MultiPolygon;
}

bool editingInRange(std::int32_t index, std::uint64_t count)
{
    // A negative index is refused before the cast, and a count of zero refuses every index.
    return index >= 0 && static_cast<std::uint64_t>(index) < count;
}

LineString* editingLine(Geometries::Geometry* addressed)
{
    if (!addressed)
        return nullptr;
    const GeometryType t = addressed->getGeometryType();
    // Rings are accepted as well as lines, so the outlines of polygons are edited by the same
    // code. A failed lookup arrives as null and stays null.
    if (t == Geometries::GeometryType_LineString || t == Geometries::GeometryType_LinearRing)
        return static_cast<LineString*>(addressed);
    return nullptr;
}

} // namespace

int DrawObject::movePoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                          std::int32_t partIndex)
{
    if (!m_geometry)
        return -1;
    Point p(x, y);
    transformToNoMatrix(p, false);
    const GeometryType t = m_geometry->getGeometryType();
    if (t == Geometries::GeometryType_Point)
        return -1;
    if (t == Geometries::GeometryType_MultiPoint) {
        auto* points = static_cast<Geometries::MultiPoint*>(m_geometry);
        // In a multipoint each point is a part, so moving and removing go by partIndex and ignore
        // pointIndex.
        if (!editingInRange(partIndex, points->getCount()))
            return -1;
        // A reference into the collection, so the setters change the stored point in place.
        Point& target = points->getPoint(static_cast<std::uint64_t>(partIndex));
        target.setX(p.getX());
        target.setY(p.getY());
        return 0;
    }
    LineString* line = editingLine(Geometry_Algorithm::getGeometryByIndex(m_geometry, ringIndex, partIndex));
    if (!line)
        return -1;
    if (!editingIsLine(t) && !editingIsArea(t))
        return 0;
    // Indices come from hit tests; one beyond the vertices changes nothing.
    if (!editingInRange(pointIndex, line->getPointsCount()))
        return -1;
    const std::uint64_t n = line->getPointsCount();
    const auto i = static_cast<std::uint64_t>(pointIndex);
    // A closed ring stores its first vertex again at the end. Moving either copy writes both,
    // otherwise the ring would come open; in A B C A, index 0 and index 3 are the same corner.
    if (editingIsArea(t) && n > 1 && (i == 0 || i == n - 1) && line->getStart() == line->getEnd()) {
        line->getPoint(0) = p;
        line->getPoint(n - 1) = p;
        return 0;
    }
    line->getPoint(i) = p;
    return 0;
}

int DrawObject::removePoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex)
{
    if (!m_geometry)
        return -1;
    const GeometryType t = m_geometry->getGeometryType();
    if (t == Geometries::GeometryType_Point)
        return -1;
    if (t == Geometries::GeometryType_MultiPoint) {
        auto* points = static_cast<Geometries::MultiPoint*>(m_geometry);
        if (!editingInRange(partIndex, points->getCount()))
            return 0;
        // The points to keep are copied out first, because the collection is emptied and then
        // refilled in the same order.
        Geometries::GeoVectorT<Point> kept;
        for (std::uint64_t k = 0; k < points->getCount(); ++k)
            if (k != static_cast<std::uint64_t>(partIndex))
                kept.push_back(points->getPoint(k));
        points->clear(true);
        for (const Point& q : kept)
            points->addPoint(q);
        return 0;
    }
    LineString* line = editingLine(Geometry_Algorithm::getGeometryByIndex(m_geometry, ringIndex, partIndex));
    if (!line)
        return -1;
    const std::uint64_t n = line->getPointsCount();
    if (editingIsLine(t)) {
        // At least two vertices have to remain, so a line with only two gives none up.
        if (n < 3 || !editingInRange(pointIndex, n))
            return -1;
        line->erase(line->getPoints().begin() + pointIndex);
        return 0;
    }
    if (!editingIsArea(t))
        return 0;
    if (!editingInRange(pointIndex, n))
        return -1;
    // The range check above has already ruled out an empty ring, so there is a start and an end to
    // compare.
    const bool closed = line->getStart() == line->getEnd();
    // At least a triangle has to remain. A closed ring counts its repeated vertex, so A B C D A
    // with five entries may lose one and A B C A may not; an open ring needs four.
    if (n < (closed ? 5u : 4u))
        return -1;
    if (closed && (pointIndex == 0 || static_cast<std::uint64_t>(pointIndex) == n - 1)) {
        // Dropping the first entry of A B C D A leaves B C D A; writing the new first vertex over
        // the last gives B C D B, closed again.
        line->erase(line->getPoints().begin());
        line->getPoint(line->getPointsCount() - 1) = line->getPoint(0);
        return 0;
    }
    line->erase(line->getPoints().begin() + pointIndex);
    return 0;
}

int DrawObject::insertPoint(const double& x, const double& y, std::int32_t pointIndex, std::int32_t ringIndex,
                            std::int32_t partIndex, bool after)
{
    if (!m_geometry)
        return -1;
    Point p(x, y);
    transformToNoMatrix(p, false);
    const GeometryType t = m_geometry->getGeometryType();
    if (t == Geometries::GeometryType_Point)
        return 0;
    if (t == Geometries::GeometryType_MultiPoint) {
        // A multipoint takes the new point at its end, whatever the indices say.
        static_cast<Geometries::MultiPoint*>(m_geometry)->addPoint(p);
        return 0;
    }
    LineString* line = editingLine(Geometry_Algorithm::getGeometryByIndex(m_geometry, ringIndex, partIndex));
    if (!line)
        return -1;
    if (!editingInRange(pointIndex, line->getPointsCount()))
        return -1;
    // pointIndex names an existing vertex and after picks the side: in A B, index 1 with after set
    // puts the point behind B. An empty line has no vertex to name and was refused above.
    line->insert(static_cast<std::uint64_t>(pointIndex) + (after ? 1u : 0u), p);
    return 0;
}

Location DrawObject::getPoint(std::int32_t pointIndex, std::int32_t ringIndex, std::int32_t partIndex,
                              bool transformed) const
{
    // Both coordinates carry this value when no vertex is found, and also for a single-point
    // geometry, so callers must test for it before using the answer.
    const double unset = Geometry_Algorithm::SGA_MINVALUE;
    Location answer(unset, unset);
    if (!m_geometry)
        return answer;
    const GeometryType t = m_geometry->getGeometryType();
    if (t == Geometries::GeometryType_Point)
        return answer;
    Point found;
    if (t == Geometries::GeometryType_MultiPoint) {
        auto* points = static_cast<const Geometries::MultiPoint*>(m_geometry);
        // Reading a multipoint goes by pointIndex, whereas movePoint and removePoint use partIndex
        // for it.
        if (!editingInRange(pointIndex, points->getCount()))
            return answer;
        found = points->getPoint(static_cast<std::uint64_t>(pointIndex));
    } else {
        const LineString* line =
            editingLine(Geometry_Algorithm::getGeometryByIndex(m_geometry, ringIndex, partIndex));
        if (!line || !editingInRange(pointIndex, line->getPointsCount()))
            return answer;
        found = line->getPoint(static_cast<std::uint64_t>(pointIndex));
    }
    // found is a copy, so applying the matrix does not touch the stored vertex.
    if (transformed && !matrixIsIdentity())
        Geometry_Algorithm::transformGeometry(getMatrix(), &found);
    return Location(found.getX(), found.getY());
}

} // namespace GraphicsKit
} // namespace Vel
