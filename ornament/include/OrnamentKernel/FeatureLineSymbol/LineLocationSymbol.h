#pragma once

// A single line symbol: one symbol geometry repeated at regular intervals
// along a centre line. The interval, the two end offsets and the scale
// factors are in map millimetres when the is-map-scale flag is set and the
// map scale is positive (they are then multiplied by map scale * 0.001, in
// place, once per run), else in ground units.
//
// A working object is a clone of a library symbol: give it the centre line
// and the map scale, run cacLocationPoint and symbolizeLines, read
// getScarpSymbolize and destroy it. The centre line and the symbol geometry
// stay the caller's; the placed copies belong to the object until its reset
// or destruction.

#include <OrnamentKernel/FeatureLineSymbol/FeatureLineSymbol.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace OrnamentKernel {

class LineLocationSymbol : public FeatureLineSymbol {
public:
    enum LineSymbolType : std::int32_t {
        LineSymbolType_Simple = 0,
        LineSymbolType_GroupPart = 1
    };

    LineLocationSymbol() = default;
    explicit LineLocationSymbol(LineSymbolType type) : m_lineSymbolType(type) {}
    // Copies everything but the placed copies: a copy starts with none.
    LineLocationSymbol(const LineLocationSymbol& other);
    LineLocationSymbol& operator=(const LineLocationSymbol& other);
    ~LineLocationSymbol() override;

    static LineLocationSymbol* create() { return new LineLocationSymbol(); }
    static void destroy(LineLocationSymbol*& symbol);

    // The references and parameters (set through the setters below); the
    // kind, name, line symbol type, results and location points stay default.
    LineLocationSymbol* clone() const override;
    // Releases the placed copies and clears the location points.
    void reset() override;

    virtual void setMapScale(double mapScale) { m_mapScale = mapScale; }
    virtual void setSymbolInterval(double interval) { m_symbolInterval = interval; }
    virtual void setLineStartOffset(double offset) { m_lineStartOffset = offset; }
    virtual void setLineEndOffset(double offset) { m_lineEndOffset = offset; }
    virtual void setLocatePoint(const Geometries::Point& point) { m_locatePoint = point; }
    virtual void setRotateTheta(double theta) { m_rotateTheta = theta; }
    virtual void setScaleTheta(double scaleX, double scaleY)
    {
        m_scaleXTheta = scaleX;
        m_scaleYTheta = scaleY;
    }
    virtual void setIsMapScale(bool isMapScale) { m_isMapScale = isMapScale; }
    // The points d apart along the centre line from s after its start; none
    // without a line, for an interval of 0, or when the count of intervals
    // is not a number or beyond the 32-bit range.
    virtual void cacLocationPoint();
    // One copy of the symbol geometry, rotated and scaled about the locate
    // point, then shifted by each location point, appended to the results.
    virtual void symbolizeLines();
    virtual Geometries::GeoVectorT<Geometries::Geometry*>& getScarpSymbolize() { return m_results; }

    FeatureLineSymbolType getFeatureLineSymbolType() const { return FeatureLineSymbolType_LineSimple; }
    LineSymbolType getLineSymbolType() const { return m_lineSymbolType; }

    void setCentreLine(const Geometries::LineString* line) { m_centreLine = line; }
    const Geometries::LineString* getCentreLine() const { return m_centreLine; }
    // The geometry stays the caller's; a geometry taken over earlier is
    // released with the last symbol that shares it.
    void setSymbolGeometry(const Geometries::Geometry* geometry)
    {
        if (geometry != m_ownedGeometry.get())
            m_ownedGeometry.reset();
        m_symbolGeometry = geometry;
    }
    // Takes the geometry over: this symbol and every clone of it share it,
    // and the last of them releases it. Null clears the symbol geometry.
    void adoptSymbolGeometry(Geometries::Geometry* geometry);
    const Geometries::Geometry* getSymbolGeometry() const { return m_symbolGeometry; }
    Geometries::Point getLocatePoint() const { return m_locatePoint; }
    double getRotateTheta() const { return m_rotateTheta; }
    double getScaleXTheta() const { return m_scaleXTheta; }
    double getScaleYTheta() const { return m_scaleYTheta; }
    double getSymbolInterval() const { return m_symbolInterval; }
    double getLineStartOffset() const { return m_lineStartOffset; }
    double getLineEndOffset() const { return m_lineEndOffset; }
    double getMapScale() const { return m_mapScale; }
    bool getIsMapScale() const { return m_isMapScale; }

    Geometries::GeoVectorT<Geometries::Point>& getLocationPoints() { return m_locationPoints; }
    void setLocationPoints(const Geometries::GeoVectorT<Geometries::Point>& points) { m_locationPoints = points; }

    // Multiplies the lengths and scale factors by map scale * 0.001 when the
    // flag is set and the map scale is positive; again on every call.
    void initialParameterWithScale();

private:
    // Every vertex shifted by (dx, dy), then rotated by angle about (cx, cy)
    // and scaled along the axes about it.
    static void moveScaleRotateGeometry(Geometries::Geometry* geometry, double cx, double cy, double angle,
        double sx, double sy, double dx, double dy);
    void releaseResults();

    LineSymbolType m_lineSymbolType = LineSymbolType_Simple;
    const Geometries::LineString* m_centreLine = nullptr;
    Geometries::Point m_locatePoint{0.0, 0.0};
    Geometries::GeoVectorT<Geometries::Geometry*> m_results;
    const Geometries::Geometry* m_symbolGeometry = nullptr;
    std::shared_ptr<const Geometries::Geometry> m_ownedGeometry;
    Geometries::GeoVectorT<Geometries::Point> m_locationPoints;
    double m_mapScale = 0.0;
    double m_rotateTheta = 0.0;
    double m_symbolInterval = 0.0;
    double m_lineStartOffset = 0.0;
    double m_lineEndOffset = 0.0;
    double m_scaleXTheta = 0.0;
    double m_scaleYTheta = 0.0;
    bool m_isMapScale = false;
};

} // namespace OrnamentKernel
} // namespace Vel
