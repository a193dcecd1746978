#pragma once

// Polyline with z coordinates; a class of its own beside LineString.
// Lengths include z; envelopes and closure use x and y only.
// Made by GeometryFactory and released with GeometryFactory::destoryGeometry.
// No editing member refreshes the prepared envelope: code that edits a line
// after preparing its envelope resets it (Envelope::reset).

#include <cstdint>

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/PreparedEnvelopeCache.h>
#include <Geometries/PointZ.h>

namespace Vel {
namespace Geometries {

class GeometryFactory;

class LineStringZ : public Geometry {
    friend class GeometryFactory;

public:
    using PointVector = GeoVectorT<PointZ>;
    using iterator = PointVector::iterator;
    using const_iterator = PointVector::const_iterator;
    using reverse_iterator = PointVector::reverse_iterator;
    using const_reverse_iterator = PointVector::const_reverse_iterator;

    LineStringZ& operator=(const LineStringZ&) = delete;

    GeometryType getGeometryType() const override { return GeometryType_LineStringZ; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_LineString; }
    DimensionType getDimension() const override { return DimensionType_Line; }
    Envelope getEnvelope() const override;
    const Envelope* getPreparedEnvelope() const override { return m_preparedEnvelope.get(); }
    Envelope* getPreparedEnvelope() override;
    LineStringZ* clone() const override;
    // Removes all vertices; the flag is ignored.
    void clear(bool deleteParts) override;

    const PointVector& getPoints() const { return m_points; }
    PointVector& getPoints() { return m_points; }
    iterator begin() { return m_points.begin(); }
    iterator end() { return m_points.end(); }
    const_iterator begin() const { return m_points.begin(); }
    const_iterator end() const { return m_points.end(); }
    reverse_iterator rbegin() { return m_points.rbegin(); }
    reverse_iterator rend() { return m_points.rend(); }
    const_reverse_iterator rbegin() const { return m_points.rbegin(); }
    const_reverse_iterator rend() const { return m_points.rend(); }

    std::uint64_t getPointsCount() const { return m_points.size(); }
    bool isEmpty() const { return m_points.empty(); }
    // Unchecked.
    const PointZ& getPoint(std::uint64_t i) const { return m_points[i]; }
    PointZ& getPoint(std::uint64_t i) { return m_points[i]; }
    // Checked: throws std::out_of_range("invalid vector<T> subscript").
    const PointZ& operator[](std::uint64_t i) const { return m_points.at(i); }
    PointZ& operator[](std::uint64_t i) { return m_points.at(i); }
    // The line must have a vertex.
    const PointZ& getStart() const { return m_points.front(); }
    PointZ& getStart() { return m_points.front(); }
    const PointZ& getEnd() const { return m_points.back(); }
    PointZ& getEnd() { return m_points.back(); }

    // First and last vertex have exactly equal x and y; false without vertices.
    bool isClosed() const;
    double getLength() const;
    void reverse();

    void appendPoint(double x, double y, double z);
    void appendPoint(const PointZ& p);
    void appendPoints(const PointVector& points);
    void insert(const_iterator position, const PointZ& p);
    // index may equal the count (append).
    void insert(std::uint64_t index, const PointZ& p);
    iterator erase(const_iterator position);
    iterator erase(const_iterator first, const_iterator last);

    // A reversed clone of line, of line's class and SRID; owned by the caller.
    static LineStringZ* Reversation(const LineStringZ* line);

protected:
    LineStringZ();
    explicit LineStringZ(const PointVector& points);
    explicit LineStringZ(PointVector&& points);
    LineStringZ(const LineStringZ& other);
    ~LineStringZ() override;

private:
    PointVector m_points;
    PreparedEnvelopeCache m_preparedEnvelope;
};

} // namespace Geometries
} // namespace Vel
