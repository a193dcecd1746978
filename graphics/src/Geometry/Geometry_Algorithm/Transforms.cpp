/*
 * Converts coordinates in place between map and client space, and applies rotations and matrices
 * to points. Geometries go through one vertex walker that hands each x and y to a function by
 * reference, while locations use the same conversion directly. Lengths and scales are found by
 * converting two points and measuring between them, so the offset of the view cancels out.
 */
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

#include <GraphicsKit/Values/Location.h>
#include <GraphicsKit/View/TransformClientImpl.h>

#include <Mathematics/Vector3T.h>

#include <cmath>

namespace Vel {
namespace GraphicsKit {

namespace {

// Applies f(x, y) to every vertex of the kinds 1 to 7; collections and
// other kinds stay as they are.
template <class F>
void geometryAlgorithmEachVertex(Geometries::Geometry* geometry, F f)
{
    if (!geometry)
        return;
    const Geometries::GeometryType t = geometry->getGeometryType();
    if (t < Geometries::GeometryType_Point || t > Geometries::GeometryType_MultiPolygon)
        return;
    Geometries::GeoVectorT<Geometries::Point*> points;
    // The array holds pointers to the geometry's own vertices, so the setters below change the
    // geometry itself.
    Geometry_Algorithm::geometry2PointAry(geometry, points);
    for (Geometries::Point* p : points) {
        double x = p->getX(), y = p->getY();
        f(x, y);
        p->setX(x);
        p->setY(y);
    }
}

void geometryAlgorithmConvert(const TransformClientImpl* client, bool toClient, double& x, double& y)
{
    // Separate outputs keep x and y intact while the client reads them. The client must not be
    // null here; the callers test it.
    double ox = x, oy = y;
    if (toClient)
        client->transMapToClient(x, y, ox, oy);
    else
        client->transClientToMap(x, y, ox, oy);
    x = ox;
    y = oy;
}

} // namespace

void Geometry_Algorithm::translateGeometry(Geometry* geometry, const TransformClientImpl* client, bool toClient)
{
    if (!geometry || !client)
        return;
    geometryAlgorithmEachVertex(geometry,
                                [client, toClient](double& x, double& y) { geometryAlgorithmConvert(client, toClient, x, y); });
}

void Geometry_Algorithm::translateGeometry(Location* location, const TransformClientImpl* client, bool toClient)
{
    if (!location || !client)
        return;
    geometryAlgorithmConvert(client, toClient, location->x, location->y);
}

void Geometry_Algorithm::translateGeometry(double& length, const TransformClientImpl* client, bool toClient)
{
    if (!client)
        return;
    // A length has no position, so it is measured as a vertical step from the origin. If the
    // client maps x to 100 + 2x and y to 50 - 2y, the length -3 gives the ends (100, 50) and (100,
    // 56), a distance of 6, and the sign is put back to return -6.
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = length;
    geometryAlgorithmConvert(client, toClient, x0, y0);
    geometryAlgorithmConvert(client, toClient, x1, y1);
    const double d = cacPtDist(x0, y0, x1, y1, true);
    length = length < 0.0 ? -d : d;
}

double Geometry_Algorithm::getTransformScale(const TransformClientImpl* client, bool toClient)
{
    if (!client)
        return 1.0;
    double x0 = 0.0, y0 = 0.0, x1 = 1.0, y1 = 0.0;
    geometryAlgorithmConvert(client, toClient, x0, y0);
    geometryAlgorithmConvert(client, toClient, x1, y1);
    // The difference in x alone, so the scale keeps its sign and turns negative when the client
    // mirrors x. Without a client the scale is 1, which leaves a multiplied value as it was.
    return x1 - x0;
}

void Geometry_Algorithm::transformGeometry(double x, double y, double cx, double cy, double angle, double& ox,
                                           double& oy)
{
    // The angle is in radians, counterclockwise with y upwards. Turning (2, 1) about (1, 1) by a
    // quarter turn gives (1, 2). The inputs are taken by value, so ox and oy may be the caller's
    // own x and y.
    const double c = std::cos(angle), s = std::sin(angle);
    ox = cx + c * (x - cx) - s * (y - cy);
    oy = cy + s * (x - cx) + c * (y - cy);
}

namespace {

void geometryAlgorithmApply(const Mathematics::Matrix3T<double>& m, double& x, double& y)
{
    // The third component is not divided out.
    const Mathematics::Vector3T<double> v =
        Mathematics::Vector3T<double>::Transform(Mathematics::Vector3T<double>(x, y, 1.0), m);
    x = v.x;
    y = v.y;
}

} // namespace

void Geometry_Algorithm::transformGeometry(const Mathematics::Matrix3T<double>& matrix, Geometry* geometry)
{
    geometryAlgorithmEachVertex(geometry, [&matrix](double& x, double& y) { geometryAlgorithmApply(matrix, x, y); });
}

void Geometry_Algorithm::transformGeometry(const Mathematics::Matrix3T<double>& matrix, Location* location)
{
    if (location)
        geometryAlgorithmApply(matrix, location->x, location->y);
}

} // namespace GraphicsKit
} // namespace Vel
