#pragma once

// Whether two lines run parallel over at least part of their length, how
// much of each line the other covers (hit ratios), and the polygon enclosed
// between their parallel parts.
//
// Per pair: reset, addSourceLineString, process. process replaces the two
// lines by densified copies that the object owns; before that the lines are
// the caller's.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <string>

namespace Vel {
namespace Geometries {
class LineString;
class Polygon;
} // namespace Geometries

namespace CartoKernel {

class PartLineParallel {
public:
    PartLineParallel();
    ~PartLineParallel();
    // Copies every setting and the hit points; lines the source owns are
    // cloned, the caller's lines are shared.
    PartLineParallel(const PartLineParallel& other);
    PartLineParallel& operator=(const PartLineParallel& other);

    static PartLineParallel* create();
    static void destroy(PartLineParallel*& object);

    void setParallelAngleEpsilon(double radians) { m_parallelAngleEpsilon = radians; }
    void setDistanceThreshold(double value) { m_distanceThreshold = value; }
    void setDensityThreshold(double value) { m_densityThreshold = value; }
    void setLineHitRatioThreshold(double value) { m_lineHitRatioThreshold = value; }

    // A null argument leaves that line as it was; a copy that process made
    // of a line is released when that line is replaced.
    void addSourceLineString(Geometries::LineString* first, Geometries::LineString* second);
    // Releases owned lines, empties the hit points.
    void reset();
    // The parallel test: the lines' directions agree within the angle
    // epsilon (either way), enough of them overlaps, and the discrete
    // Frechet distance of the overlapping runs (or the mean of its close
    // cells) stays within the distance threshold.
    bool process();

    Geometries::LineString* getFirstLine() const { return m_first; }
    Geometries::LineString* getSecondLine() const { return m_second; }
    const Geometries::GeoVectorT<Geometries::Point>& getFirstHitPoints() const { return m_firstHits; }
    const Geometries::GeoVectorT<Geometries::Point>& getSecondHitPoints() const { return m_secondHits; }
    // The reason of the last fall-back, empty when none.
    const std::string& getMessage() const { return m_message; }

    // Lengths of a and b covered by the other line and their ratios to the
    // lines' lengths. Nearly straight lines (chord over length above 0.9)
    // compare chords, others are matched by nearest points. Hit points are
    // appended (lists not cleared).
    static void cacLineStringHitRatio(Geometries::LineString* a, Geometries::LineString* b, double& hitLengthA,
                                      double& hitLengthB, double& ratioA, double& ratioB, double tolerance,
                                      double& lengthA, double& lengthB,
                                      Geometries::GeoVectorT<Geometries::Point>& hitPointsA,
                                      Geometries::GeoVectorT<Geometries::Point>& hitPointsB);
    static void cacLineStringHitRatio(Geometries::LineString* a, Geometries::LineString* b, double& ratioA,
                                      double& ratioB, double tolerance);
    // The ring between the parallel stretches of a and b, set as the
    // exterior of polygon (its rings replaced) or of a new polygon owned by
    // the caller.
    static bool cacOverlayPolygon(Geometries::LineString* a, Geometries::LineString* b,
                                  Geometries::Polygon*& polygon, double tolerance, double distanceThreshold,
                                  double densityThreshold, double hitRatioThreshold);

    // The discrete Frechet distance of two runs of 3 or more points, filled
    // row by row. It also counts cells: with threshold > 0 those below it,
    // else those one step off the diagonal; mean is their mean and hasMean
    // tells whether any was counted. Shorter runs give the vertex Hausdorff
    // distance and no mean.
    static double cacFrechetDistance(const Geometries::GeoVectorT<Geometries::Point>& p,
                                     const Geometries::GeoVectorT<Geometries::Point>& q, double threshold,
                                     double& mean, bool& hasMean);

private:
    void releaseLines();

    double m_parallelAngleEpsilon;
    double m_distanceThreshold;
    double m_densityThreshold;
    double m_lineHitRatioThreshold;
    double m_hitTolerance;
    Geometries::LineString* m_first;
    Geometries::LineString* m_second;
    Geometries::GeoVectorT<Geometries::Point> m_firstHits;
    Geometries::GeoVectorT<Geometries::Point> m_secondHits;
    bool m_ownsFirst;
    bool m_ownsSecond;
    std::string m_message;
};

} // namespace CartoKernel
} // namespace Vel
