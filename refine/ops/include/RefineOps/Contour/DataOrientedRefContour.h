#pragma once

// Point features given the slope direction of the contours around them.
// Each point is searched around (buffered by the buffer distance, or the
// bare point for 0) for contours of every contour layer, triangulated with
// them, and given the direction towards the lower contour (downhill) or
// the higher one (uphill), taken across the triangle it shares with one
// contour, or else from the triangle it spans between two contours.
//
// The angle written is clockwise from the positive x axis (2 pi minus the
// counter-clockwise direction), in degrees in [0, 360] or radians in
// [0, 2 pi]. A copy of every point that got an angle goes into output i
// (the last output when there are fewer), with the angle in the angle
// field in that field's own type; a missing field is made as String(64).
// Points without an angle are not written.
//
// Line and polygon source layers are passed over; a run that finds no
// point layer answers false. Input layers are never changed. Failures
// answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Point;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TriTopoPolygon;
} // namespace Algorithm
namespace CartoKernel {
class TriangleGenerate;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataOrientedRefContour {
public:
    static DataOrientedRefContour* create();
    static void destroy(DataOrientedRefContour*& op);

    DataOrientedRefContour();
    ~DataOrientedRefContour();
    DataOrientedRefContour(const DataOrientedRefContour&) = delete;
    DataOrientedRefContour& operator=(const DataOrientedRefContour&) = delete;

    // Empties the three layer lists and resets the triangulator; field
    // names and switches stay.
    void reset();

    // A null store is ignored.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void addRestrictDataStore(StoreCore::DataStore* store);
    // Adding the angle field may replace an output object: this list then
    // names the one to use.
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getOutputDataStores() const { return m_outputs; }

    // UTF-8 names; null stores an empty name.
    void setHeightField(const char* name) { m_heightField = name != nullptr ? name : ""; }
    void setPointAngleField(const char* name) { m_angleField = name != nullptr ? name : ""; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setHighToLow(bool value) { m_highToLow = value; }
    // Kept for the callers; no step reads it.
    void setHorizontal(bool value) { m_horizontal = value; }
    void setAngleDegreeMeasure(bool value) { m_degrees = value; }
    bool getHorizontal() const { return m_horizontal; }

    bool process();

    // The counter-clockwise slope direction at the point in radians, in
    // [0, 2 pi); -1 when none is found.
    double processByPoint(const Geometries::Point& point);
    // Reverses the line in place against the direction at its delegate
    // point; always false (nothing of a line is written).
    bool processByLine(Geometries::LineString* line);

private:
    struct Contours;
    bool processLayer(StoreCore::DataStore* source, std::size_t index);
    void collectContours(const Geometries::Geometry* area, Contours& contours) const;
    bool dealOneContour(const Algorithm::TriTopoPolygon* triangle, int pointAttribute, const Geometries::Point& point,
                        const Contours& contours, double& angle) const;
    bool twoContourAngle(const Algorithm::TriTopoPolygon* triangle, int a, int b, const Contours& contours,
                         double& angle) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_contourLayers;
    std::string m_heightField;
    std::string m_angleField;
    double m_bufferDistance = 0.0;
    bool m_highToLow = true;
    bool m_horizontal = true;
    bool m_degrees = true;

    KernelPtr<CartoKernel::TriangleGenerate> m_triangulator;
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> m_buffer;
    DataOperatorFrame m_writes;
};

} // namespace RefineOps
} // namespace Vel
