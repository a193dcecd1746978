// The polygon forms over a plain triangulation: the special shapes first,
// then the search trees walked over the triangulation's neighbour lists.

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>

#include "skeleton/TriangleSearchTree.h"

#include <Algorithm/triangulate/Delaunay.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Algorithm {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Polygon;

namespace {

// Points without attribute, the rings as constraints; holes true gives
// every hole a hole point so that the run leaves it empty.
void triangulatePolygon(Delaunay& delaunay, const Polygon* polygon, bool holes, Delaunay::DelaunayType type)
{
    delaunay.addGeometry(polygon, -1.0, true, holes);
    delaunay.buildDelaunayTriangulation(type);
}

} // namespace

LineString* PolygonSkeletonExtractor::extractMainSkeletonLine(const Polygon* polygon, bool holes)
{
    if (polygon == nullptr)
        return nullptr;
    if (LineString* special = extractSpecialPolygonMainSkeletionLine(polygon))
        return special;
    Delaunay delaunay;
    triangulatePolygon(delaunay, polygon, holes, Delaunay::DelaunayType_Constrained);
    return TriangleSearchTree::mainPathLine(*delaunay.getDelaunayTriangulation());
}

MultiLineString* PolygonSkeletonExtractor::extractSkeletonLinesOrigin(const Polygon* polygon, bool holes)
{
    if (polygon == nullptr)
        return nullptr;
    if (MultiLineString* special = extractSpecialPolygonSkeletionLine(polygon))
        return special;
    Delaunay delaunay;
    triangulatePolygon(delaunay, polygon, holes, Delaunay::DelaunayType_Constrained);
    return TriangleSearchTree::originLines(*delaunay.getDelaunayTriangulation());
}

MultiLineString* PolygonSkeletonExtractor::extractSkeletonLinesByVoronoi(const Polygon* polygon, bool holes)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr ||
        polygon->getExteriorRing()->getPointsCount() < 4)
        return nullptr;
    // A triangle or a near-rectangle gives its special line, as a collection.
    if (MultiLineString* special = extractSpecialPolygonSkeletionLine(polygon))
        return special;
    Delaunay delaunay;
    triangulatePolygon(delaunay, polygon, holes, Delaunay::DelaunayType_Conforming);
    MultiLineString* result = GeometryFactory::createMultiLineString();
    if (!TriangleSearchTree::voronoiLines(*delaunay.getDelaunayTriangulation(), result)) {
        GeometryFactory::destoryGeometry(result);
        return nullptr;
    }
    return result;
}

} // namespace Algorithm
} // namespace Vel
