#pragma once

// Lines made to run with the polygons they follow. Line layer i pairs with
// polygon layer i. The ring method hands every ring of every polygon, with
// the lines meeting it (or meeting the polygon's buffer), to the direction
// kernel, which reverses a line running against its ring; the inner-point
// method reverses a line part that has the polygon's inner point on its
// right. Every line is written once into its result layer (result i, the
// last one when there are fewer), oriented by the first ring or polygon
// that reaches it; the lines no polygon reaches are copied unchanged.
//
// Life cycle: create, the layer adders, the settings, process, destroy.
// The stores belong to the caller. Failures answer false with the reason in
// StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace CartoKernel {
class GeometryUtilBufferNormalize;
class LineDirChangeRefPoly;
} // namespace CartoKernel
namespace RefineOps {

class DataOperatorFrame;

class DataLineDirChangeRefPoly {
public:
    DataLineDirChangeRefPoly();
    ~DataLineDirChangeRefPoly();
    DataLineDirChangeRefPoly(const DataLineDirChangeRefPoly&) = delete;
    DataLineDirChangeRefPoly& operator=(const DataLineDirChangeRefPoly&) = delete;

    static DataLineDirChangeRefPoly* create();
    static void destroy(DataLineDirChangeRefPoly*& op);

    // Empties the three layer lists and the kernel; the settings stay.
    void reset();

    // A null store is ignored.
    void addOutputDataStore(StoreCore::DataStore* store);
    void addLineDataStore(StoreCore::DataStore* store);
    void addPolygonDataStore(StoreCore::DataStore* store);

    // 0 or less searches with the bare ring or polygon.
    void setBufferDistance(double value) { m_bufferDistance = value; }
    // Each handed to the buffer maker only when above 0.
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // Bit 0x1 the ring method (it wins when both are set), 0x2 the inner
    // point method.
    void setProcessMode(unsigned char value) { m_processMode = value; }

    double getBufferDistance() const { return m_bufferDistance; }
    unsigned char getProcessMode() const { return m_processMode; }

    bool process();
    bool processByPoly();
    bool processByPolyInnerPoint();

private:
    // The checks and the loop over the pairs both methods share; byRing
    // chooses the method.
    bool run(bool byRing);
    bool runPair(std::size_t index, bool byRing, CartoKernel::GeometryUtilBufferNormalize& buffer,
                 DataOperatorFrame& frame, std::set<int>& handled);
    // One clone of the feature with its (re-oriented) geometry into result.
    static bool writeLine(StoreCore::DataStore* result, const StoreCore::Feature& feature);
    // Reverses the part when the point lies on its right; a part with no
    // segment under its nearest point stays.
    static void orientByInnerPoint(Geometries::LineString* part, const Geometries::Point& inner, double tolerance);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_lineLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygonLayers;
    double m_bufferDistance = 0;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 0;
    double m_redundancyVertexTolerance = 0;
    KernelPtr<CartoKernel::LineDirChangeRefPoly> m_kernel;
    unsigned char m_processMode = 1;
};

} // namespace RefineOps
} // namespace Vel
