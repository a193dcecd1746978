#ifndef VEL_GEOMETRIES_POINTID_H
#define VEL_GEOMETRIES_POINTID_H

// Point tagged with an id and a layer id. Its coordinate dimension is 3.

#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {

class PointID : public Point {
public:
    PointID() : Point(), m_id(0), m_layerID(0) {}
    PointID(double x, double y, int id, char layerID) : Point(x, y), m_id(id), m_layerID(layerID) {}
    // Copies p's SRID, x and y (never its prepared envelope).
    PointID(const Point& p, int id, char layerID) : Point(p), m_id(id), m_layerID(layerID) {}
    PointID(const PointID& other) = default;
    PointID& operator=(const PointID& other) = default;
    ~PointID() override = default;

    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }
    char getLayerID() const { return m_layerID; }
    void setLayerID(char layerID) { m_layerID = layerID; }
    // (x, y) with SRID 0.
    Point getPoint() const { return Point(getX(), getY()); }

    PointID* clone() const override;
    int getCoordinateDimension() const override { return 3; }

    // Point::Equal; id and layer id are not compared.
    static bool Equal(const PointID& p, const PointID& q, double tolerance) { return Point::Equal(p, q, tolerance); }
    // Plane Euclidean distance.
    static double Distance(const PointID& p, const PointID& q) { return Point::Distance(p, q, true); }

private:
    int m_id;
    char m_layerID;
};

} // namespace Geometries
} // namespace Vel

#endif
