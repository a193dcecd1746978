#pragma once

// Base of every geometry of the model, with the geometry type and dimension
// codes that the whole system exchanges.

namespace Vel {
namespace Geometries {

class Envelope;

// Each Z code is its plane code plus 8; no class reports 9.
enum GeometryType {
    GeometryType_Unknow = 0,
    GeometryType_Point = 1,
    GeometryType_LineString = 2,
    GeometryType_LinearRing = 3,
    GeometryType_Polygon = 4,
    GeometryType_MultiPoint = 5,
    GeometryType_MultiLineString = 6,
    GeometryType_MultiPolygon = 7,
    GeometryType_GeometryCollection = 8,
    GeometryType_LineStringZ = 10,
    GeometryType_LinearRingZ = 11,
    GeometryType_PolygonZ = 12,
    GeometryType_MultiPointZ = 13,
    GeometryType_MultiLineStringZ = 14,
    GeometryType_MultiPolygonZ = 15
};

// Topological dimension; a collection without members reports -1.
enum DimensionType {
    DimensionType_Empty = -1,
    DimensionType_Point = 0,
    DimensionType_Line = 1,
    DimensionType_Surface = 2
};

class Geometry {
public:
    Geometry(const Geometry& other) = default;
    Geometry& operator=(const Geometry& other) = default;
    virtual ~Geometry() {}

    virtual GeometryType getGeometryType() const = 0;
    virtual GeometryType getFlattenGeometryType() const = 0;
    virtual DimensionType getDimension() const = 0;
    virtual Envelope getEnvelope() const = 0;
    // The cached envelope as it stands (null when never prepared); never computes.
    virtual const Envelope* getPreparedEnvelope() const = 0;
    // Creates the cached envelope, or recomputes it when it is invalid.
    virtual Envelope* getPreparedEnvelope() = 0;
    virtual Geometry* clone() const = 0;
    virtual void clear(bool deleteParts) = 0;
    virtual int getSRID() const { return m_SRID; }
    virtual void setSRID(int srid) { m_SRID = srid; }

protected:
    Geometry() : m_SRID(0) {}

private:
    int m_SRID;
};

} // namespace Geometries
} // namespace Vel
