#pragma once

// Plane point. Points are values: copied and assigned freely, held by value
// in containers, line strings, envelopes and segments. A copy never shares
// the prepared envelope of its source.

#include <Geometries/Geometry.h>
#include <Geometries/PreparedEnvelopeCache.h>
#include <Geometries/Vector.h>

namespace Vel {
namespace Geometries {

class Envelope;

class Point : public Geometry {
public:
    Point() : m_xy{0.0, 0.0} {}
    Point(double x, double y) : m_xy{x, y} {}
    Point(const Point& other) = default;
    Point& operator=(const Point& other) = default;
    ~Point() override = default;

    double X() const { return m_xy[0]; }
    double Y() const { return m_xy[1]; }
    double& X() { return m_xy[0]; }
    double& Y() { return m_xy[1]; }
    double getX() const { return m_xy[0]; }
    double getY() const { return m_xy[1]; }
    void setX(double x) { m_xy[0] = x; }
    void setY(double y) { m_xy[1] = y; }
    // x followed by y.
    const double* getArray() const { return m_xy; }
    double* getArray() { return m_xy; }

    GeometryType getGeometryType() const override { return GeometryType_Point; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_Point; }
    DimensionType getDimension() const override { return DimensionType_Point; }
    Envelope getEnvelope() const override;
    const Envelope* getPreparedEnvelope() const override { return m_preparedEnvelope.get(); }
    Envelope* getPreparedEnvelope() override;
    Point* clone() const override;
    void clear(bool deleteParts) override;
    virtual int getCoordinateDimension() const { return 2; }

    // Euclidean, inclusive: distance <= tolerance, tested on squares.
    static bool Equal(const Point& p, const Point& q, double tolerance)
    {
        return tolerance * tolerance >= Distance(p, q, false);
    }
    // As Equal with the tolerance already squared.
    static bool Equal2(const Point& p, const Point& q, double squaredTolerance)
    {
        return squaredTolerance >= Distance(p, q, false);
    }
    // Squared distance unless root is true.
    static double Distance(const Point& p, const Point& q, bool root);

private:
    // Declared before the coordinates so that it takes the room the base
    // class leaves after its own fields: a point is a pointer and two
    // doubles, and nothing more.
    PreparedEnvelopeSlot m_preparedEnvelope;
    double m_xy[2];
};

// Exact comparison of x and y; SRID and added fields are not compared.
inline bool operator==(const Point& a, const Point& b) { return a.getX() == b.getX() && a.getY() == b.getY(); }
inline bool operator!=(const Point& a, const Point& b) { return !(a == b); }
inline Point operator+(const Point& p, const Vector& v) { return Point(p.getX() + v.getX(), p.getY() + v.getY()); }
inline Point operator-(const Point& p, const Vector& v) { return Point(p.getX() - v.getX(), p.getY() - v.getY()); }
inline Vector operator-(const Point& a, const Point& b) { return Vector(a.getX() - b.getX(), a.getY() - b.getY()); }

} // namespace Geometries
} // namespace Vel

// Envelope holds two points; it is completed here so that getEnvelope can be
// called wherever a point is known.
#include <Geometries/Envelope.h>
