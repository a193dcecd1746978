#pragma once

// Every feature of the source layers copied into the output layer of the
// same position with its self-intersections repaired: polygons by the
// polygon repair, closed lines by the ring repair (a ring that falls apart
// is written as several features, the first piece in the source feature,
// each further piece as a new feature after the layer), open lines with
// their loops cut out. Other geometries pass unchanged.
//
// A geometry whose repair gives nothing is written as it was read rather
// than lost. Features keep their source FID and values.
//
// Failures (a refused insert) answer false with the reason in
// StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace CartoKernel {
class PolygonSelftwineProcessor;
class RingSelftwineProcessor;
} // namespace CartoKernel
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

class PolygonSelftwineProcessory {
public:
    static PolygonSelftwineProcessory* create();
    static void destroy(PolygonSelftwineProcessory*& op);

    PolygonSelftwineProcessory();
    ~PolygonSelftwineProcessory();
    PolygonSelftwineProcessory(const PolygonSelftwineProcessory&) = delete;
    PolygonSelftwineProcessory& operator=(const PolygonSelftwineProcessory&) = delete;

    void addSourceLayer(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers);
    void addOutputLayer(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers);

    // Forwarded to both repairs (their defaults hold until set).
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setHoleRate(double value);
    void setHoleAreaEpsilon(double value);
    // The polygon repair's only.
    void setModeStyle(unsigned char value);

    // Empties both lists and resets both repairs.
    void reset();

    // True, doing nothing, without sources, without outputs or with fewer
    // outputs than sources.
    bool normalize();

private:
    bool normalizeLayer(StoreCore::DataStore* source, StoreCore::DataStore* output);
    // The geometry repaired in place; new features for the further pieces
    // of a ring that fell apart are appended to rings.
    void repairPolygon(StoreCore::Feature& feature);
    void repairLines(StoreCore::Feature& feature, StoreCore::StoreCoreVectorT<StoreCore::Feature*>& rings);
    void repairRing(const StoreCore::Feature& feature, Geometries::LineString& ring,
                    StoreCore::StoreCoreVectorT<StoreCore::Feature*>& rings);
    void repairOpenLine(Geometries::LineString& line) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    KernelPtr<CartoKernel::RingSelftwineProcessor> m_ringProcessor;
    KernelPtr<CartoKernel::PolygonSelftwineProcessor> m_polygonProcessor;
};

} // namespace RefineOps
} // namespace Vel
