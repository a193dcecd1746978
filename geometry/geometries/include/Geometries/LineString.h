#pragma once

// Polyline: an ordered list of vertices joined by straight segments.
// Made by GeometryFactory and released with GeometryFactory::destoryGeometry.
// No editing member refreshes the prepared envelope: code that edits a line
// after preparing its envelope resets it (Envelope::reset).
// Every member that can change the vertices (the editing members and the
// non-const accessors) renews the line's change stamp, which caches built
// from the line compare (see ChangeStamp for the one thing it cannot see).

#include <cstdint>

#include <Geometries/ChangeStamp.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/PreparedEnvelopeCache.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {

class GeometryFactory;

class LineString : public Geometry {
    friend class GeometryFactory;

public:
    using PointVector = GeoVectorT<Point>;
    using iterator = PointVector::iterator;
    using const_iterator = PointVector::const_iterator;
    using reverse_iterator = PointVector::reverse_iterator;
    using const_reverse_iterator = PointVector::const_reverse_iterator;

    LineString& operator=(const LineString&) = delete;

    GeometryType getGeometryType() const override { return GeometryType_LineString; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_LineString; }
    DimensionType getDimension() const override { return DimensionType_Line; }
    Envelope getEnvelope() const override;
    const Envelope* getPreparedEnvelope() const override { return m_preparedEnvelope.get(); }
    Envelope* getPreparedEnvelope() override;
    LineString* clone() const override;
    // Removes all vertices; the flag is ignored.
    void clear(bool deleteParts) override;

    const PointVector& getPoints() const { return m_points; }
    PointVector& getPoints() { m_changeStamp.touch(); return m_points; }
    iterator begin() { m_changeStamp.touch(); return m_points.begin(); }
    iterator end() { m_changeStamp.touch(); return m_points.end(); }
    const_iterator begin() const { return m_points.begin(); }
    const_iterator end() const { return m_points.end(); }
    reverse_iterator rbegin() { m_changeStamp.touch(); return m_points.rbegin(); }
    reverse_iterator rend() { m_changeStamp.touch(); return m_points.rend(); }
    const_reverse_iterator rbegin() const { return m_points.rbegin(); }
    const_reverse_iterator rend() const { return m_points.rend(); }

    std::uint64_t getPointsCount() const { return m_points.size(); }
    // Names the line's current vertices: equal between two calls only when
    // no editing member or non-const accessor was called in between.
    std::uint64_t getChangeStamp() const { return m_changeStamp.value(); }
    bool isEmpty() const { return m_points.empty(); }
    // Unchecked.
    const Point& getPoint(std::uint64_t i) const { return m_points[i]; }
    Point& getPoint(std::uint64_t i) { m_changeStamp.touch(); return m_points[i]; }
    // Checked: throws std::out_of_range("invalid vector<T> subscript").
    const Point& operator[](std::uint64_t i) const { return m_points.at(i); }
    Point& operator[](std::uint64_t i) { m_changeStamp.touch(); return m_points.at(i); }
    // The line must have a vertex.
    const Point& getStart() const { return m_points.front(); }
    Point& getStart() { m_changeStamp.touch(); return m_points.front(); }
    const Point& getEnd() const { return m_points.back(); }
    Point& getEnd() { m_changeStamp.touch(); return m_points.back(); }

    // First and last vertex have exactly equal x and y; false without vertices.
    bool isClosed() const;
    double getLength() const;
    // Stops at the first segment that takes the running length strictly over length.
    bool isLonger(double length);
    void reverse();

    void appendPoint(double x, double y);
    void appendPoint(const Point& p);
    void appendPoints(const PointVector& points);
    void insert(const_iterator position, const Point& p);
    // index may equal the count (append).
    void insert(std::uint64_t index, const Point& p);
    iterator erase(const_iterator position);
    iterator erase(const_iterator first, const_iterator last);

    // A reversed clone of line, of line's class and SRID; owned by the caller.
    static LineString* Reversation(const LineString* line);

protected:
    LineString();
    explicit LineString(const PointVector& points);
    explicit LineString(PointVector&& points);
    LineString(const LineString& other);
    ~LineString() override;

private:
    PointVector m_points;
    PreparedEnvelopeCache m_preparedEnvelope;
    ChangeStamp m_changeStamp;
};

} // namespace Geometries
} // namespace Vel
