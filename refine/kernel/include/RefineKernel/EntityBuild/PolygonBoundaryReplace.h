#pragma once

// Puts a reference line (a road, a river bank) in place of a stretch of a
// polygon's boundary. Both ends of the line must lie nearest to the same
// ring; the stretch of that ring between the points nearest to the ends, on
// the side where the line's middle projects, is cut out and the line takes
// its place. Ends that break away from the ring are trimmed first, an end
// may attach to a nearby restrict point instead of its nearest ring point,
// and with kSmoothJoints the joints blend from the old boundary into the
// line.
//
// The replacer works on a copy of the polygon, which it owns and returns
// (the copy stays owned until the next process or clear). The reference
// line stays the caller's and may be edited in place: trimmed, and with the
// cut points of the smoothing inserted.

#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <memory>

namespace Vel {
namespace Geometries {
class LineString;
class Polygon;
} // namespace Geometries

namespace RefineKernel {

class PolygonBoundaryReplace {
public:
    // Process mode bits.
    static constexpr unsigned char kReplaceLeftOnly = 0x1;
    static constexpr unsigned char kReplaceRightOnly = 0x2;
    static constexpr unsigned char kSmoothJoints = 0x8;

    PolygonBoundaryReplace();
    ~PolygonBoundaryReplace();
    // A copy takes every setting, the restrict points with an index of its
    // own, the same (unowned) reference line and polygon, and no result.
    PolygonBoundaryReplace(const PolygonBoundaryReplace& other);
    PolygonBoundaryReplace& operator=(const PolygonBoundaryReplace& other);

    static PolygonBoundaryReplace* create();
    static void destroy(PolygonBoundaryReplace*& replacer);

    void setRefLineString(Geometries::LineString* line) { m_refLine = line; }
    void setReplacePolygon(const Geometries::Polygon* polygon) { m_replacePolygon = polygon; }
    void setBufferEpsilon(double value) { m_bufferEpsilon = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    void setDistanceRatio(double value) { m_distanceRatio = value; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    void setSmoothLengthEpsilon(double value) { m_smoothLengthEpsilon = value; }
    void setSmoothPointCount(std::size_t count) { m_smoothPointCount = count; }

    // A point the new boundary may attach to and near which no joint is
    // smoothed.
    void addRestrictPoint(const Geometries::Point& point);

    // False without a polygon. Otherwise the result is a fresh copy of the
    // polygon (the earlier result is released), changed when true is
    // returned; a false run may leave the attach points inserted in its
    // ring. True unchanged without a reference line or for a closed one.
    // A replacement that would make a valid polygon invalid (the line
    // crossing itself or the kept boundary) is refused.
    bool process();
    const Geometries::Polygon* getBoundaryReplacePolygon() const { return m_result; }

    // Forgets the line and the polygon and releases the result.
    void clear();
    // Drops the restrict points, then clears.
    void reset();

    // The line with its joints blended into the stretch of the old boundary
    // (oriented like the line) at each free end, over the smooth length with
    // count blended points. out receives a new line (the caller's) on true.
    // False when a line is missing, the length is not positive, the count
    // is 0, no end is free, or no blend could be built; the line may then
    // have had cut points inserted.
    static bool smoothLineString(Geometries::LineString* line, Geometries::LineString* stretch, bool startFree,
                                 bool endFree, double smoothLength, std::size_t count, Geometries::LineString*& out,
                                 double fuzzyTolerance, double squaredFuzzyTolerance);

private:
    typedef Algorithm::RTree<std::uint64_t> PointTree;

    void copySettings(const PolygonBoundaryReplace& other);
    bool replaceOn(Geometries::GeoVectorT<Geometries::LineString*>& rings);
    bool trimBrokenEnds(Geometries::LineString* ring);
    bool isBrokenEnd(const Geometries::Point& p, const Geometries::Point& q, const Geometries::LineString* ring) const;
    void snapToRestrictPoint(const Geometries::Point& end, Geometries::Point& attach,
                             const Geometries::LineString* ring) const;
    bool hasRestrictPointNear(const Geometries::Point& p, double reach) const;
    bool hasCrossingConnectors(const Geometries::Point connectors[3][2]) const;
    bool insertIntoRing(Geometries::LineString* ring, const Geometries::Point& p) const;

    Geometries::LineString* m_refLine;
    const Geometries::Polygon* m_replacePolygon;
    Geometries::Polygon* m_result;
    std::unique_ptr<PointTree> m_restrictIndex;
    Geometries::GeoVectorT<Geometries::Point> m_restrictPoints;
    double m_bufferEpsilon;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_lengthEpsilon;
    double m_angleEpsilon;
    double m_distanceRatio;
    unsigned char m_processMode;
    double m_smoothLengthEpsilon;
    std::size_t m_smoothPointCount;
};

} // namespace RefineKernel
} // namespace Vel
