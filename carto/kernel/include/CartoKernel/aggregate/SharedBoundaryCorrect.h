#pragma once

// Reconciles two versions of one shared boundary, a front line and a back
// line that ought to coincide but cross, overlap in part, enclose slivers
// (occlusions) or run side by side. dealOcclusion makes both results
// follow the front line wherever the two disagree; dealAdjustment makes
// them follow the centre line between the two. Stretches the lines share
// go to both results, dangling ends stay on the result of their own line.
//
// The lines are compared in a planar topology (front id 0, back id 1)
// whose faces are the occlusions. Lines that neither touch nor cross are
// left as they are when further apart than the disjoint tolerance (not 0);
// otherwise dealOcclusion gives two copies of the front line and
// dealAdjustment two copies of the centre line over the stretch where the
// lines face each other.
//
// The occlusion tolerance compares the distance between the two sides of
// an occlusion, which share their end nodes, so the distance is 0: 0 or a
// positive tolerance corrects every occlusion, a negative one none.
//
// The lines are borrowed for the run. Results stay owned by the object
// until reset or the next run; they run the way their input line runs.

#include <Geometries/GeometryDestroyer.h>

#include <memory>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {

class SharedBoundaryCorrect {
public:
    SharedBoundaryCorrect() = default;
    ~SharedBoundaryCorrect() = default;
    SharedBoundaryCorrect(const SharedBoundaryCorrect&) = delete;
    SharedBoundaryCorrect& operator=(const SharedBoundaryCorrect&) = delete;

    void setCorrectLineString(const Geometries::LineString* front, const Geometries::LineString* back)
    {
        m_front = front;
        m_back = back;
    }
    void setOcclusionTolenrance(double tolerance) { m_occlusionTolerance = tolerance; }
    void setDisjointTolenrance(double tolerance) { m_disjointTolerance = tolerance; }
    // Extend the back result to the back line's end points when the lines
    // are apart and dealOcclusion copies the front line.
    void setEndNodeKeepFlag(bool keep) { m_endNodeKeepFlag = keep; }
    bool getEndNodeKeepFlag() const { return m_endNodeKeepFlag; }

    void dealOcclusion();
    void dealAdjustment();

    // Null before a run, without lines, or when a result could not be built.
    const Geometries::LineString* getFrontResult() const { return m_frontResult.get(); }
    const Geometries::LineString* getBackResult() const { return m_backResult.get(); }

    void reset();

    // For the line with fewer vertices (the first when both have as many),
    // the smallest distance from one of its vertices to the other line.
    static double linesDistance(const Geometries::LineString* first, const Geometries::LineString* second);

private:
    typedef std::unique_ptr<Geometries::LineString, Geometries::GeometryDestroyer> OwnedLine;

    void run(bool adjust);
    // The lines neither touch nor cross.
    void separateOcclusion();
    void separateAdjustment();
    void orientResults();

    const Geometries::LineString* m_front = nullptr;
    const Geometries::LineString* m_back = nullptr;
    OwnedLine m_frontResult;
    OwnedLine m_backResult;
    double m_occlusionTolerance = 0;
    double m_disjointTolerance = 0;
    bool m_endNodeKeepFlag = false;
};

} // namespace CartoKernel
} // namespace Vel
