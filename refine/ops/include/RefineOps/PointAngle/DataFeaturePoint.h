#pragma once

// Lines turned into oriented points, for symbols placed along lines and at
// their ends and junctions. With a topology of the source layers: the
// feature points of every arc (the line feature point kernel) and points at
// the nodes whose spoke count the node filter accepts: one per dangling end
// pointing along its arc, one per sector (the bisector between neighbouring
// spokes) or per spoke (its direction), all written into the first output
// with the attributes of the last source's first feature. Without a
// topology: the feature points of every line part of every source feature,
// snapped to the ends of the restricting lines that meet the part, source k
// into output k (the last output for sources beyond it) with the source
// feature's attributes. The angle goes into the angle field.
//
// Life cycle: create, the layer adders, the settings, buildTopology (when
// a topology is wanted), extract, destroy. Failures answer false with the
// reason in StoreCore::LastError. The operator owns its topology reader and
// kernel and is not copied.

#include <RefineOps/Frame/TopologyOperatorFrame.h>
#include <RefineOps/PointAngle/PointAngleField.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace OverlayOps {
class DataSpatialCheck;
}
namespace CartoKernel {
class LineStringFeaturePoint;
}
namespace RefineOps {

class DataFeaturePoint {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> LayerList;

    // Points with their directions (radians, counter-clockwise from +x).
    struct OrientedPoints {
        Geometries::GeoVectorT<Geometries::Point> points;
        std::vector<double> angles;
    };

    DataFeaturePoint();
    ~DataFeaturePoint();
    DataFeaturePoint(const DataFeaturePoint&) = delete;
    DataFeaturePoint& operator=(const DataFeaturePoint&) = delete;

    static DataFeaturePoint* create();
    static void destroy(DataFeaturePoint*& op);

    // Resets the kernel and the topology reader, empties the output and
    // restrict lists.
    void reset();

    // A null store is ignored.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void addRestrictLineDataStore(StoreCore::DataStore* store);
    // Adding the angle field may replace an output object: the list then
    // holds the new one.
    LayerList& getOutputDataStores() { return m_outputs; }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }

    // Forwarded to the topology reader.
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setTesselationMode(bool value);
    void setPrecision(int value);

    // Forwarded to the feature point kernel.
    void setAngleReference(double value);
    void setAngleEpsilon(double value);
    void setLengthEpsilon(double value);
    void setCollinearAngleEpsilon(double value);
    void setRedundancyVertexEpsilon(double value);
    void setFeaturePointSampleLength(double value);
    void setCatchBuffer(double value);
    void setSimplifyEpsilon(double value);
    void setLengthRestrictStyle(unsigned char value);
    void setProcessMode(unsigned char value);
    void setLessAngleEpsilon(bool value);

    // Null stores "".
    void setTopoConnectionString(const char* text) { m_topoConnection = text != nullptr ? text : ""; }
    void setAngleField(const char* name) { m_angleField = name != nullptr ? name : ""; }
    void setTopoNodeArcSize(std::size_t value) { m_spokeArcSize = value; }
    // 0 fewer than N spokes, 1 exactly N, 2 more than N, 3 at most N, 4 at
    // least N; other values give no node points.
    void setTopoNodeArcSizeMode(std::uint8_t value) { m_spokeArcSizeMode = value; }
    void setOnlyTopoNode(bool value) { m_onlyTopoNode = value; }
    void setAngleDegreeMeasure(bool value) { m_angle.degrees = value; }
    void setClockwiseAngle(bool value) { m_angle.clockwise = value; }
    // Radians added to the written angle.
    void setAddAngle(double value) { m_angle.addAngle = value; }

    // The topology named by the connection string, or else one built from
    // the source layers; nothing when one is held already.
    void buildTopology();
    bool extract();

    // The node points of the topology: nodes whose spoke count s the filter
    // accepts against N give one point per dangling end (s = 1) or, at
    // junctions, one per sector bisector (process mode bit 1, 8 or 16) and
    // one per spoke direction (bit 2), spokes in counter-clockwise order.
    // Nodes are visited in the topology's list order.
    static void appendNodePoints(Algorithm::Topology* topology, std::size_t spokeArcSize, std::uint8_t filter,
                                 unsigned char processMode, OrientedPoints& out);

private:
    bool hasTopology() const;
    bool extractTopology();
    bool extractGeometry();
    bool extractStore(StoreCore::DataStore* source, StoreCore::DataStore* restrict, std::size_t outputAt);
    // The kernel's points of one line part, snapped to the restricting
    // lines' ends that meet it.
    void linePartPoints(Geometries::LineString* part, StoreCore::DataStore* restrict, OrientedPoints& out);
    bool writePoints(StoreCore::DataStore* output, const PointAngleField& field, const StoreCore::Feature& values,
                     const OrientedPoints& points);

    TopologyOperatorFrame m_frame;
    KernelPtr<CartoKernel::LineStringFeaturePoint> m_kernel;
    LayerList m_outputs;
    LayerList m_restricts;
    std::string m_topoConnection;
    std::size_t m_spokeArcSize = 3;
    std::uint8_t m_spokeArcSizeMode = 4;
    std::string m_angleField;
    PointAngleSettings m_angle;
    bool m_onlyTopoNode = false;
};

} // namespace RefineOps
} // namespace Vel
