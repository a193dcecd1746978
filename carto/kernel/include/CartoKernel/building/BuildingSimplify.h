#pragma once

// Area-maintaining simplification of building footprints. The exterior ring
// of a polygon, or of each polygon of a multipolygon, is regularised first
// (preprocessAreaMaintained): rotated so its longest edge is horizontal,
// nearly axis-parallel edges snapped to the axes, near-straight vertices,
// spikes and short slanted edges removed. Then (generalizeAreaMaintained)
// the shortest edges are removed one at a time while the ring keeps its area
// within a limit and stays simple, and every ring is turned back into place.
// Holes are not carried into the result.
//
// All working limits derive from one resolution value (setResolution, then
// initialize). Use: setDefaultProperties (optional), setResolution,
// initialize, setGeometry, preprocessAreaMaintained,
// generalizeAreaMaintained. Lengths and areas are in the units of the data,
// angles in radians unless a setter says degrees.
//
// The object owns a clone of its input; copies clone it again.

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class BuildingSimplify {
public:
    BuildingSimplify();
    BuildingSimplify(const BuildingSimplify& other);
    BuildingSimplify& operator=(const BuildingSimplify& other);
    ~BuildingSimplify();

    // The base values: the angle in degrees, the length in resolution units,
    // the areas in resolution units squared.
    void setDefaultProperties(double angleDegrees, double lenth, double area, double areaDifferential);
    // A positive value is a map length in millimetres, made a ground length
    // (metres, or degrees for geographic data); a value <= 0 is taken as the
    // ground length |value| directly.
    void setResolution(bool geographic, double value);
    // Derives the working limits from the base values and the resolution.
    void initialize();
    // Loads the exterior rings of a polygon or multipolygon (a clone is kept).
    // False for null, other types, or when no ring was loaded.
    bool setGeometry(const Geometries::Geometry* geometry);
    // Rotates the working ring so that its longest edge is horizontal and
    // starts the list; records the angle and the centre as a new ring entry.
    void rotatePolygon();
    // Regularises every ring; with noRuns, runs of slanted edges are kept.
    void preprocessAreaMaintained(bool noRuns);
    // Removes short edges under the area limit, turns the rings back and
    // returns a new polygon or multipolygon (the caller releases it with
    // GeometryFactory::destoryGeometry); null without a polygonal source.
    Geometries::Geometry* generalizeAreaMaintained();

    double getResolution() const { return m_resolution; }
    double getAngleLimit() const { return m_angleLimit; }
    double getAreaLimit() const { return m_areaLimit; }
    double getLenthLimit() const { return m_lenthLimit; }
    double getAreaDifferentialLimit() const { return m_areaDifferentialLimit; }
    double getZeroLength() const { return m_zeroLength; }
    double getZeroLocation() const { return m_zeroLocation; }
    double getZeroAngle() const { return m_zeroAngle; }

    // Per-ring results of the regularisation, in ring order.
    std::size_t getRingCount() const { return m_rings.size(); }
    const std::vector<Geometries::Point>& getRing(std::size_t k) const { return m_rings[k]; }
    const std::vector<double>& getRotationAngles() const { return m_rotationAngles; }
    const std::vector<Geometries::Point>& getRotationCentres() const { return m_rotationCentres; }
    const std::vector<double>& getRingAreas() const { return m_ringAreas; }
    const std::vector<int>& getProcessedFlags() const { return m_processedFlags; }

protected:
    typedef std::vector<Geometries::Point> PointList;

    // One run of equal entries: its first index and its length.
    struct Run {
        int start;
        int length;
    };

    // A case found by getFirstIndexToProcess.
    static constexpr int kCaseSingleSlanted = 1;
    static constexpr int kCaseTwoSlanted = 2;
    static constexpr int kCaseSlantedRun = 3;

    // Replacement types of the generalization.
    static constexpr int kReplaceStep = 1;
    static constexpr int kReplaceNotch = 2;
    static constexpr int kReplaceOther = 3;
    static constexpr int kReplaceStaircase = 4;

    void setCraticalAngle(double value) { m_craticalAngle = value; }
    void setCraticalArea(double value) { m_craticalArea = value; }
    void setCraticalLenth(double value) { m_craticalLenth = value; }
    void setCraticalAreaDifferential(double value) { m_craticalAreaDifferential = value; }
    void setAngleLimit(double value) { m_angleLimit = value; }
    void setAreaLimit(double value) { m_areaLimit = value; }
    void setLenthLimit(double value) { m_lenthLimit = value; }
    void setAreaDifferentialLimit(double value) { m_areaDifferentialLimit = value; }
    void setZeroAngle(double value) { m_zeroAngle = value; }
    void setZeroLength(double value) { m_zeroLength = value; }
    void setZeroLocation(double value) { m_zeroLocation = value; }

    // ---- Regularisation ----------------------------------------------------
    bool isGeneralizationNeeded(const PointList& ring) const;
    static double getBuildingArea(const PointList& ring);
    void computeEdgeLengths();
    void computeCornerAngles();
    void recompute();
    // Measures the edges and corners at one vertex and its neighbours again.
    void recomputeAround(std::size_t vertex);
    double cornerAngle(std::size_t i) const;
    static double directionAngleBetween(const Geometries::Point& a, const Geometries::Point& b,
                                        const Geometries::Point& c, const Geometries::Point& d);
    // Rotates the working ring to its longest edge: returns the angle and
    // the centre used. With a centre given, that centre is used instead of
    // the left end of the edge (later passes over the same ring).
    double rotateWorkPoints(const Geometries::Point* centre, Geometries::Point& used);
    int deleteCollinearNode();
    void adjustPerpendicularLines();
    bool isMaxLineRight() const;
    static std::vector<Run> findFlagRuns(const std::vector<int>& values, int value, int minCount);
    // (case, index, run length), empty when no case applies.
    std::vector<int> getFirstIndexToProcess(bool noRuns) const;
    int deleteNode(int vertex);
    int deleteNodeCaseOne(int index);
    void deleteNodeCaseTwo(int index);
    bool deleteNodeCaseThree(int index, int count);
    bool isSameSide(int a, int b, int c, int d) const;
    void prolongateLine();
    // The repeated case steps of the regularisation; returns the number of
    // steps taken. Ends when no case is found or a step changes nothing.
    int runCaseLoop(bool noRuns);
    // Repeats the measure, clean, rotate and snap pass until the ring is
    // right-angled enough or a pass changes nothing; returns the passes run.
    int runRotationPasses(double& angle, Geometries::Point& centre);

    // ---- Generalization -----------------------------------------------------
    void generalizeRing(std::size_t k);
    void generalizeCaseAngleZero(int before, int e, int after, int next, PointList& first, PointList& second) const;
    void generalizeCaseAnglePI(int before, int e, int after, int next, PointList& out) const;
    void generalizeCaseAngleRandom(int before, int e, int after, int next, PointList& out);
    void generalizeCaseContinous(int start, int count, PointList& out) const;
    void updatePointSet(const PointList& list, int type, int e, int start, int count);
    static void getLastMinLine(std::vector<double> lengths, double& length, int& edge, std::vector<bool>& candidates);
    static std::vector<Run> findEqualLengthRuns(const std::vector<double>& lengths, double s);
    static bool isRingSelfIntersecting(const PointList& ring);
    // Whether the ring crosses itself, given that `before` was simple: only
    // the edges that differ from `before` are tested against the others.
    static bool isChangedRingSelfIntersecting(const PointList& before, const PointList& ring);
    // 0 no meeting, 1 one shared point, 2 collinear overlap.
    static int intersectSegments(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c,
                                 const Geometries::Point& d);
    Geometries::Geometry* buildOutputGeometry() const;

    double m_craticalAngle;
    double m_craticalArea;
    double m_craticalLenth;
    double m_craticalAreaDifferential;
    double m_angleLimit;
    double m_areaLimit;
    double m_lenthLimit;
    double m_areaDifferentialLimit;
    std::vector<double> m_rotationAngles;
    std::vector<double> m_ringAreas;
    std::vector<PointList> m_rings;
    PointList m_workPoints;
    std::vector<double> m_edgeLengths;
    std::vector<double> m_cornerAngles;
    std::vector<int> m_axisFlags;
    // The centre of each ring's rotation, (0, 0) for a ring left alone.
    std::vector<Geometries::Point> m_rotationCentres;
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> m_sourceGeometry;
    std::vector<int> m_processedFlags;
    double m_resolution;
    double m_zeroAngle;
    double m_zeroLength;
    double m_zeroLocation;
};

} // namespace CartoKernel
} // namespace Vel
