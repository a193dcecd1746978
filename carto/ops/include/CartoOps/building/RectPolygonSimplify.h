#pragma once

// Pushes the outline of a building, or of any near-rectilinear ring or line,
// towards right angles. One LineString at a time is edited in place through
// the caller's pointer: a closed line stays closed, and a line that
// degenerates is destroyed and the pointer nulled (a removed line). The
// settings are only read; every operation keeps its working data local.

#include <Geometries/Point.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
}

namespace Algorithm {
template <class DATATYPE, class ELEMTYPE, int NUMDIMS, class ELEMTYPEREAL, int TMAXNODES, int TMINNODES>
class RTree;
}

namespace CartoKernel {

// The settings of the simplifier (angles in radians, lengths in ground
// units, areas in square ground units; a Percent is a fraction of a ring's
// measure).
struct RectSimplifySettings {
    std::uint64_t dealStyle = 2;
    double polygonAreaLimit = 0.0;
    double islandAreaLimit = 0.0;
    double redundancyVertexTolerance = 0.0;
    double sameLinePointAngle = 0.0;
    double limitAngle = 0.3;
    double obtuseAngleLimit = 0.0;
    double limitAreaPercent = 0.1;
    double limitArea = 200.0;
    double limitLengthRate = 0.0;
    double lengthWidthRatio = 0.0;
    double uConcaveArea = 0.0;
    double uConcaveAreaAmplifyRatio = 1.5;
    double acuteAngleLimit = 0.0;
    double acuteArea = 0.0;
    double acuteAreaPercent = 0.1;
    double limitLengthRateAcute = 0.0;
    double flattenAngleParallelLimit = 0.3;
    double flattenAngleLimit = 2.8;
    double flattenAngleArea = 0.0;
    double flattenAngleLimitMin = 1.6;
    double flattenAngleAreaMin = 0.0;
    double limitAngleZ = 0.0;
    double limitLengthZ = 0.0;
    double limitAreaZ = 0.0;
    double limitAreaZPercent = 0.2;
    double rightAngleLimit = 0.0;
    double ratioRightAngle = 0.0;
    double rightAreaLimit = 0.0;
    double arcAngleLimit = 0.0;
    double arcSegmentRatio = 0.0;
    double arcAngleDifference = 0.0;
    double arcLengthLimit = 0.0;
    std::uint64_t rectProcessType = 63;
    std::int32_t whileCount = -1;
};

// The bits of DealStyle and RectProcessType.
enum : std::uint64_t {
    kRectDealByLength = 0x1,
    kRectDealZOrder = 0x2,
    kRectDealGenericPass = 0x4,
};
enum : std::uint64_t {
    kRectProcessArcs = 0x1,
    kRectProcessFootSteps = 0x2,
    kRectProcessConcaveU = 0x4,
    kRectProcessZ = 0x8,
    kRectProcessU = 0x10,
    kRectProcessVFV = 0x20,
};

class RectPolygonSimplify {
public:
    // One candidate edit of the four-unit pass: indices of the unit's points
    // P0 to P3 in the orientation that forward gives, the replacement point
    // and the one bit of editKind that names the edit.
    struct SimplifyPointInfo {
        unsigned char forward = 1;
        std::int32_t index0 = -1;
        std::int32_t index1 = -1;
        std::int32_t index2 = -1;
        std::int32_t index3 = -1;
        Geometries::Point newPoint{1e60, 1e60};
        unsigned char moveEnd = 0;
        unsigned char editKind = 0;
        unsigned char acuteState = 0;
        double changeArea = 0.0;
        double middleLength = 0.0;
    };

    RectPolygonSimplify() = default;
    RectPolygonSimplify(const RectPolygonSimplify&) = default;
    RectPolygonSimplify& operator=(const RectPolygonSimplify&) = default;
    ~RectPolygonSimplify() = default;

    static RectPolygonSimplify* create();
    static void destroy(RectPolygonSimplify*& simplify);

    const RectSimplifySettings& settings() const { return m_settings; }

    void setDealStyle(std::uint64_t value) { m_settings.dealStyle = value; }
    std::uint64_t getDealStyle() const { return m_settings.dealStyle; }
    void setPolygonAreaLimit(double value) { m_settings.polygonAreaLimit = value; }
    double getPolygonAreaLimit() const { return m_settings.polygonAreaLimit; }
    void setIslandAreaLimit(double value) { m_settings.islandAreaLimit = value; }
    double getIslandAreaLimit() const { return m_settings.islandAreaLimit; }
    void setRedundancyVertexTolerance(double value) { m_settings.redundancyVertexTolerance = value; }
    double getRedundancyVertexTolerance() const { return m_settings.redundancyVertexTolerance; }
    void setSameLinePointAngle(double value) { m_settings.sameLinePointAngle = value; }
    double getSameLinePointAngle() const { return m_settings.sameLinePointAngle; }
    void setLimitAngle(double value) { m_settings.limitAngle = value; }
    double getLimitAngle() const { return m_settings.limitAngle; }
    void setObtuseAngleLimit(double value) { m_settings.obtuseAngleLimit = value; }
    double getObtuseAngleLimit() const { return m_settings.obtuseAngleLimit; }
    void setLimitAreaPercent(double value) { m_settings.limitAreaPercent = value; }
    double getLimitAreaPercent() const { return m_settings.limitAreaPercent; }
    void setLimitArea(double value) { m_settings.limitArea = value; }
    double getLimitArea() const { return m_settings.limitArea; }
    void setLimitLengthRate(double value) { m_settings.limitLengthRate = value; }
    double getLimitLengthRate() const { return m_settings.limitLengthRate; }
    void setLengthWidthRatio(double value) { m_settings.lengthWidthRatio = value; }
    double getLengthWidthRatio() const { return m_settings.lengthWidthRatio; }
    void setUConcaveArea(double value) { m_settings.uConcaveArea = value; }
    double getUConcaveArea() const { return m_settings.uConcaveArea; }
    void setUConcaveAreaAmplifyRatio(double value) { m_settings.uConcaveAreaAmplifyRatio = value; }
    double getUConcaveAreaAmplifyRatio() const { return m_settings.uConcaveAreaAmplifyRatio; }
    void setAcuteAngleLimit(double value) { m_settings.acuteAngleLimit = value; }
    double getAcuteAngleLimit() const { return m_settings.acuteAngleLimit; }
    void setAcuteArea(double value) { m_settings.acuteArea = value; }
    double getAcuteArea() const { return m_settings.acuteArea; }
    void setAcuteAreaPercent(double value) { m_settings.acuteAreaPercent = value; }
    double getAcuteAreaPercent() const { return m_settings.acuteAreaPercent; }
    void setLimitLengthRateAcute(double value) { m_settings.limitLengthRateAcute = value; }
    double getLimitLengthRateAcute() const { return m_settings.limitLengthRateAcute; }
    void setFlattenAngleParallelLimit(double value) { m_settings.flattenAngleParallelLimit = value; }
    double getFlattenAngleParallelLimit() const { return m_settings.flattenAngleParallelLimit; }
    void setFlattenAngleLimit(double value) { m_settings.flattenAngleLimit = value; }
    double getFlattenAngleLimit() const { return m_settings.flattenAngleLimit; }
    void setFlattenAngleArea(double value) { m_settings.flattenAngleArea = value; }
    double getFlattenAngleArea() const { return m_settings.flattenAngleArea; }
    void setFlattenAngleLimitMin(double value) { m_settings.flattenAngleLimitMin = value; }
    double getFlattenAngleLimitMin() const { return m_settings.flattenAngleLimitMin; }
    void setFlattenAngleAreaMin(double value) { m_settings.flattenAngleAreaMin = value; }
    double getFlattenAngleAreaMin() const { return m_settings.flattenAngleAreaMin; }
    void setLimitAngleZ(double value) { m_settings.limitAngleZ = value; }
    double getLimitAngleZ() const { return m_settings.limitAngleZ; }
    void setLimitLengthZ(double value) { m_settings.limitLengthZ = value; }
    double getLimitLengthZ() const { return m_settings.limitLengthZ; }
    void setLimitAreaZ(double value) { m_settings.limitAreaZ = value; }
    double getLimitAreaZ() const { return m_settings.limitAreaZ; }
    void setLimitAreaZPercent(double value) { m_settings.limitAreaZPercent = value; }
    double getLimitAreaZPercent() const { return m_settings.limitAreaZPercent; }
    void setRightAngleLimit(double value) { m_settings.rightAngleLimit = value; }
    double getRightAngleLimit() const { return m_settings.rightAngleLimit; }
    void setRatioRightAngle(double value) { m_settings.ratioRightAngle = value; }
    double getRatioRightAngle() const { return m_settings.ratioRightAngle; }
    void setRightAreaLimit(double value) { m_settings.rightAreaLimit = value; }
    double getRightAreaLimit() const { return m_settings.rightAreaLimit; }
    void setArcAngleLimit(double value) { m_settings.arcAngleLimit = value; }
    double getArcAngleLimit() const { return m_settings.arcAngleLimit; }
    void setArcSegmentRatio(double value) { m_settings.arcSegmentRatio = value; }
    double getArcSegmentRatio() const { return m_settings.arcSegmentRatio; }
    void setArcAngleDifference(double value) { m_settings.arcAngleDifference = value; }
    double getArcAngleDifference() const { return m_settings.arcAngleDifference; }
    void setArcLengthLimit(double value) { m_settings.arcLengthLimit = value; }
    double getArcLengthLimit() const { return m_settings.arcLengthLimit; }
    void setRectProcessType(std::uint64_t value) { m_settings.rectProcessType = value; }
    std::uint64_t getRectProcessType() const { return m_settings.rectProcessType; }
    void setWhileCount(std::int32_t value) { m_settings.whileCount = value; }

    // The driver: the shape cases in their fixed order, each under its bit
    // of RectProcessType; the generic pass instead when DealStyle asks for
    // it. False only for a null line (or the generic pass's result).
    bool processRectGeometry(Geometries::LineString*& line) const;
    // The generic pass, ending with the slide of acute new vertices.
    bool processRectGeometry2(Geometries::LineString*& line) const;

    // The share of right-angle corners; vertex 0 of a closed line counts
    // twice, so a rectangle ring gives 1.25.
    static double cacRecangleCountRatio(const Geometries::LineString* line, double tolerance);

    // Circular arcs replaced by one to three points (only with ArcAngleLimit,
    // ArcSegmentRatio and ArcAngleDifference all positive).
    bool dealCircularArcChazhi(Geometries::LineString*& line) const;
    bool processCircleArc(Geometries::LineString*& line) const;
    // Staircases replaced by the join of their ends or one filling corner;
    // rightAngleMode ends a step run at a corner outside the right band.
    bool dealFootStep(Geometries::LineString*& line, bool rightAngleMode) const;

    // The three step passes of the driver, in the order of DealStyle bit 0x2.
    bool dealZShape(Geometries::LineString*& line) const;
    // A step pass of short edges that no other operation calls.
    bool dealZShapeRect2(Geometries::LineString*& line) const;
    // The step pass of the generic simplification: the best four-unit
    // candidate of the short edges applied until none is left.
    bool dealZShapeRect3(Geometries::LineString*& line, bool flag) const;

    // U bumps and notches (notches of rings only for the concave pass).
    bool dealConcaveUShape(Geometries::LineString*& line) const;
    bool dealUShape(Geometries::LineString*& line, bool enlarge) const;
    // V spikes with AcuteAngleLimit and LimitLengthRateAcute.
    bool dealVShape(Geometries::LineString*& line) const;
    // The three runs of the flat-vertex pass.
    bool dealFVShape(Geometries::LineString*& line) const;

private:
    friend class RectPolygonSimplifyTestAccess;
    using VertexTree = Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4>;

    void updateLineString(Geometries::LineString* line, SimplifyPointInfo& info) const;
    unsigned char isAcuteLineString(Geometries::LineString* line, SimplifyPointInfo& info, double limit) const;

    // The four-vertex window of vertex i (P1 = vertex i), wrapping over a
    // ring's repeated point; outputs stay absent and -1 where the window
    // leaves an open line.
    static void cacZShapePointUnit(Geometries::Point& p0, Geometries::Point& p1, Geometries::Point& p2,
        Geometries::Point& p3, int& index0, int& index1, int& index2, int& index3, bool closed,
        const Geometries::LineString* line, int i, std::uint64_t n);
    // The rule book of the step pass: the admissible edit of a unit whose
    // middle edge is short, written into info; false for a refused unit.
    bool processFourUnit(Geometries::LineString* line, Geometries::LineString* reversed, std::uint64_t vertex,
        bool flag, SimplifyPointInfo& info) const;

    // The step pass with long rings held in index-stable slots, or (false)
    // every line as contiguous points: the same edits either way.
    bool dealZShapeRect3(Geometries::LineString*& line, bool flag, bool longRings) const;

    bool dealZShapeRectConcave(Geometries::LineString*& line) const;
    bool dealZShapeRect(Geometries::LineString*& line) const;
    bool dealZShapeNoRect(Geometries::LineString*& line) const;
    // The shared frame of the two right-angled scans (concave pass when
    // concave is set, leg-length pass otherwise).
    bool dealZShapeRectScans(Geometries::LineString*& line, bool concave) const;
    void replaceCircleArcRun(Geometries::LineString*& line, const std::vector<int>& run) const;

    void slideAcuteVertices(Geometries::LineString*& line, const VertexTree& before) const;

    bool dealVShape(Geometries::LineString*& line, double angleLimit, double lengthRate) const;
    void dealVShapeMicro(Geometries::LineString*& line, int first, int last, const Geometries::Point& corner,
        bool firstCorner, double ringMeasure) const;
    bool dealFVShape(Geometries::LineString*& line, double areaLimit, double angleLimit, double areaShare,
        bool neighbourMode) const;

    // One scan of the U pass: the best fill, failing that the best cut.
    enum class UScan { Changed, Unchanged, Ended };
    UScan dealUShapeScan(Geometries::LineString*& line, bool enlarge) const;
    double cacUShapePointFill2(const Geometries::LineString* line, bool closed, double ringMeasure,
        Geometries::Point& fill, int i, int j) const;

    RectSimplifySettings m_settings;
};

} // namespace CartoKernel
} // namespace Vel
