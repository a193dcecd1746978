#pragma once

// Line ends lengthened to reference points that carry a direction. Source
// layer i pairs with reference point layer i. An end with exactly one
// reference point within the parallel distance has its end segment extended
// to where it meets the point's direction line (the bias distance long, at
// the angle the point's field gives); a meeting point off that line leaves
// the end as it is. Every source feature is written into its result layer
// (result i, the last one when there are fewer), stretched or not.
//
// The reference layers are inputs: a missing angle field is never added to
// them; it only means that the lines of that pair are copied unstretched.
//
// Life cycle: create, the layer adders, the settings, process, destroy.
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace CartoKernel {
class GeometryUtilBufferNormalize;
}
namespace RefineOps {

class DataLineStretchRefPoint {
public:
    DataLineStretchRefPoint();
    ~DataLineStretchRefPoint();
    DataLineStretchRefPoint(const DataLineStretchRefPoint&) = delete;
    DataLineStretchRefPoint& operator=(const DataLineStretchRefPoint&) = delete;

    static DataLineStretchRefPoint* create();
    static void destroy(DataLineStretchRefPoint*& op);

    // Nothing to forget between runs.
    void reset() {}

    // A null store is ignored.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void addRestrictPointDataStore(StoreCore::DataStore* store);

    // The reference layers' direction field, UTF-8; null is empty.
    void setAngleField(const char* name) { m_angleField = name != nullptr ? name : ""; }
    void setAngleDegreeMeasure(bool value) { m_angleDegree = value; }
    void setClockwiseAngle(bool value) { m_clockwise = value; }
    // Radians, taken off the field's angle.
    void setAddAngle(double value) { m_addAngle = value; }
    // The search radius around a line end; 0 or less finds only a point on it.
    void setParallelDistance(double value) { m_parallelDistance = value; }
    // The length of a reference point's direction line.
    void setBiasDistance(double value) { m_biasDistance = value; }

    bool process();

    // The field's angle in radians, counter-clockwise from +x: one turn is
    // taken off above a full turn and added below 0 (once), then the
    // clockwise flip and the added angle.
    static double directionAngle(double fieldValue, bool degrees, bool clockwise, double addAngle);

private:
    // Stretches the start and then the end of the part against the
    // reference layer; the end is judged from the part as it was.
    void stretch(Geometries::LineString* part, StoreCore::DataStore* reference, int angleIndex,
                 CartoKernel::GeometryUtilBufferNormalize& buffer) const;
    // The angle of the single reference point near the end; false when
    // there is none or more than one.
    bool referenceNear(const Geometries::Point& end, StoreCore::DataStore* reference, int angleIndex,
                       CartoKernel::GeometryUtilBufferNormalize& buffer, Geometries::Point& at, double& angle) const;

    KernelPtr<OverlayOps::DataSpatialCheck> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_referenceLayers;
    std::string m_angleField;
    bool m_angleDegree = true;
    bool m_clockwise = true;
    double m_addAngle = 0;
    double m_parallelDistance = 0.1;
    double m_biasDistance = 0.15;
};

} // namespace RefineOps
} // namespace Vel
