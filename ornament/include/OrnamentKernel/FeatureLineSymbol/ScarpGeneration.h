#pragma once

// A single scarp symbol: long teeth at a regular interval along one scarp
// line (Flag 1) or between an up and a down line (Flag 2), prick marks along
// the long teeth, short teeth between them, dots and end teeth. Lengths are
// map millimetres when IsMapScale is set and MapScale is positive (they are
// multiplied by MapScale * 0.001 in place at the start of a run), else map
// units; a scarp symbol type of 1 to 16 first overwrites the parameters of
// a built-in style.
//
// An object serves one run: symbolizeScarpLines appends to its work lists
// and results, and the style and scaling change the stored parameters, so a
// library symbol is cloned for each feature. The lines stay the caller's; the
// results belong to the object until its reset or destruction.

#include <OrnamentKernel/FeatureLineSymbol/FeatureLineSymbol.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace OrnamentKernel {

class LineWalker;

class ScarpGeneration : public FeatureLineSymbol {
public:
    // 0 keeps the stored parameters; 1 to 16 are the built-in styles.
    using ScarpSymbolType = std::int32_t;

    // The parameters that the setters of slots 4 to 20 write.
    struct Parameters {
        double longLineStartOffset = 0.0;
        double longLineEndOffset = 0.0;
        double longLineInterval = 0.0;
        double shortLineOffset = 0.0;
        double longLineSymbolPrickInterval = 0.0;
        double longLineSymbolPrickLength = 0.0;
        double longLineSymbolLength = 0.0;
        double shortLineSymbolLength = 0.0;
        double centerToShortExtremityLength = 0.0;
        double radius = 0.0;
        double pointAngle = 0.0;
        double startToPosition = 0.0;
        std::int32_t pointCount = 0;
        std::int32_t flag = 0;
        std::int32_t mode = 0;
        std::int32_t oppositeMode = 0;
    };

    ScarpGeneration() = default;
    explicit ScarpGeneration(ScarpSymbolType type) : m_scarpSymbolType(type) {}
    // Copies every member but the results: a copy starts with none.
    ScarpGeneration(const ScarpGeneration& other);
    ScarpGeneration& operator=(const ScarpGeneration& other);
    ~ScarpGeneration() override;

    static ScarpGeneration* create() { return new ScarpGeneration(); }
    static void destroy(ScarpGeneration*& symbol);

    // The line references, the parameters (through the clone's setters), the
    // style, MapScale and IsMapScale; empty work lists and results.
    ScarpGeneration* clone() const override;
    // Releases the results, empties the work lists and zeroes the parameters,
    // MapScale and OppositeDirection; the lines, style and IsMapScale stay.
    void reset() override;

    virtual void setLongLineStartOffset(double v) { m_p.longLineStartOffset = v; }
    virtual void setLongLineEndOffset(double v) { m_p.longLineEndOffset = v; }
    virtual void setLongLineInterval(double v) { m_p.longLineInterval = v; }
    virtual void setShortLineOffset(double v) { m_p.shortLineOffset = v; }
    virtual void setLongLineSymbolPrickInterval(double v) { m_p.longLineSymbolPrickInterval = v; }
    virtual void setLongLineSymbolPrickLength(double v) { m_p.longLineSymbolPrickLength = v; }
    virtual void setLongLineSymbolLength(double v) { m_p.longLineSymbolLength = v; }
    virtual void setShortLineSymbolLength(double v) { m_p.shortLineSymbolLength = v; }
    virtual void setRadius(double v) { m_p.radius = v; }
    virtual void setPointCount(int v) { m_p.pointCount = v; }
    virtual void setPointAngle(double v) { m_p.pointAngle = v; }
    virtual void setStartToPosition(double v) { m_p.startToPosition = v; }
    virtual void setCenterToShortExtremityLength(double v) { m_p.centerToShortExtremityLength = v; }
    virtual void setFlag(int v) { m_p.flag = v; }
    virtual void setMode(int v) { m_p.mode = v; }
    virtual void setOppositeDirection(bool v) { m_oppositeDirection = v; }
    virtual void setOppositeMode(int v) { m_p.oppositeMode = v; }
    virtual void setIsMapScale(bool v) { m_isMapScale = v; }
    virtual void setMapScale(double v) { m_mapScale = v; }

    void setUpLineString(Geometries::LineString* line) { m_upLine = line; }
    void setDownLineString(Geometries::LineString* line) { m_downLine = line; }
    void setScarpSymbolType(ScarpSymbolType type) { m_scarpSymbolType = type; }

    double getLongLineStartOffset() const { return m_p.longLineStartOffset; }
    double getLongLineEndOffset() const { return m_p.longLineEndOffset; }
    double getLongLineInterval() const { return m_p.longLineInterval; }
    double getShortLineOffset() const { return m_p.shortLineOffset; }
    double getLongLineSymbolPrickInterval() const { return m_p.longLineSymbolPrickInterval; }
    double getLongLineSymbolPrickLength() const { return m_p.longLineSymbolPrickLength; }
    double getLongLineSymbolLength() const { return m_p.longLineSymbolLength; }
    double getShortLineSymbolLength() const { return m_p.shortLineSymbolLength; }
    double getRadius() const { return m_p.radius; }
    int getPointCount() const { return m_p.pointCount; }
    double getPointAngle() const { return m_p.pointAngle; }
    double getStartToPosition() const { return m_p.startToPosition; }
    double getCenterToShortExtremityLength() const { return m_p.centerToShortExtremityLength; }
    int getFlag() const { return m_p.flag; }
    int getMode() const { return m_p.mode; }
    bool getOppositeDirection() const { return m_oppositeDirection; }
    int getOppositeMode() const { return m_p.oppositeMode; }
    ScarpSymbolType getScarpSymbolType() const { return m_scarpSymbolType; }
    double getMapScale() const { return m_mapScale; }
    bool getIsMapScale() const { return m_isMapScale; }
    Geometries::LineString* getUpLineString() const { return m_upLine; }
    Geometries::LineString* getDownLineString() const { return m_downLine; }

    FeatureLineSymbolType getFeatureLineSymbolType() const { return FeatureLineSymbolType_ScarpSimple; }
    Geometries::GeoVectorT<Geometries::Geometry*>& getScarpSymbolize() { return m_results; }

    // The run, step by step: positions of every tooth, long and end teeth as
    // lines, prick marks, short teeth and dots.
    void cacScarpLocation();
    void cacLongLineLocation();
    void symbolizeLongLine();
    void symbolizeShortLine();
    void symbolizeScarpLines();

private:
    using Points = std::vector<Geometries::Point>;

    void initialScarpSymbolParameter();
    void initialParameterWithScale();
    void releaseResults();
    void clearWorkLists();

    void locateOneLine(const Geometries::LineString* line);
    void locateLinePair(const Geometries::LineString* up, const Geometries::LineString* down);
    // Teeth at start + i * step (i = 0 .. last) of the given length on the
    // right of the segment that carries each base.
    static void locateTeeth(LineWalker& bases, LineWalker& carriers, double start, double step, std::int64_t count,
        double length, Points& baseOut, Points& endOut);
    void locateEndTeeth(const Geometries::LineString* up, const Geometries::LineString* down);
    double shortLength() const;
    void appendLine(const Geometries::Point& a, const Geometries::Point& b);
    void appendTickSet(const Points& bases, const Points& ends);
    // A dot of the radius around the centre, its vertices at the given unit offsets.
    void appendDot(const Geometries::Point& centre, const std::vector<std::pair<double, double>>& circle);

    Geometries::LineString* m_upLine = nullptr;
    Geometries::LineString* m_downLine = nullptr;
    Parameters m_p;
    Points m_longBases;
    Points m_longEnds;
    Points m_pairedUpEnds;
    Points m_pairedDownEnds;
    Points m_shortBases;
    Points m_shortEnds;
    Points m_endBases;
    Points m_endEnds;
    Geometries::GeoVectorT<Geometries::Geometry*> m_results;
    ScarpSymbolType m_scarpSymbolType = 0;
    bool m_isMapScale = false;
    double m_mapScale = 0.0;
    bool m_oppositeDirection = false;
};

} // namespace OrnamentKernel
} // namespace Vel
