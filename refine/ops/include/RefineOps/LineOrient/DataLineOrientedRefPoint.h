#pragma once

// Lines oriented against the reference features of restrict layers. The
// first restrict layer decides the method: a layer of points carrying
// heights orders the two parts of double lines by the heights found beside
// them (the higher first, or the lower with output order false), or writes
// the height difference across single lines (mode style bit 2); any other
// layer, in practice river polygons, moves one part of each double line to
// the end or reverses single lines so that the polygon lies on their left.
//
// Source layer i writes into result layer i, or the last one when there
// are fewer. The point methods write every line feature they handle (with
// its new geometry, or unchanged) and copy a source layer whose height
// field the reference layer lacks unchanged; the river method writes its
// oriented features and copies every other source feature once.
//
// Input layers are never changed: an output height field is made in the
// result layers only. Failures answer false with the reason in
// StoreCore::LastError.

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace CartoKernel {
class TriangleGenerate;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

class DataLineOrientedRefPoint {
public:
    // Mode style bits.
    static constexpr unsigned char kOrderDoubleLines = 0x1;
    static constexpr unsigned char kSingleLineDifference = 0x2;

    static DataLineOrientedRefPoint* create();
    static void destroy(DataLineOrientedRefPoint*& op);

    DataLineOrientedRefPoint();
    ~DataLineOrientedRefPoint();
    DataLineOrientedRefPoint(const DataLineOrientedRefPoint&) = delete;
    DataLineOrientedRefPoint& operator=(const DataLineOrientedRefPoint&) = delete;

    // Empties the three layer lists; every other setting stays.
    void reset();

    // A null store is ignored.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void addRestrictDataStore(StoreCore::DataStore* store);
    // Adding the output height field may replace a result object: this list
    // then names the one to use.
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getOutputDataStores() const { return m_results; }

    // UTF-8 names; null stores an empty name.
    void setHeightField(const char* name) { m_heightField = name != nullptr ? name : ""; }
    void setOutputHeightField(const char* name) { m_outputHeightField = name != nullptr ? name : ""; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    // The share of a part that must lie in a polygon's zone (above, not
    // equal) for the river method; 0 or less asks only that it meets it.
    void setIntersectLengthScale(double value) { m_intersectLengthScale = value; }
    void setOutPutOrder(bool value) { m_outputOrder = value; }
    void setUseDoubleLineMode(bool value) { m_useDoubleLineMode = value; }
    void setSingleLineModeMulti(bool value) { m_singleLineModeMulti = value; }
    void setModeStyle(unsigned char value) { m_modeStyle = value; }

    // The triangulation method for a point restrict layer, else the river
    // method.
    bool process();
    bool processByDelaunay();
    bool processByRiver();
    // Orders by the mean heights of plain buffer searches around each part.
    bool processByBuffer();

    // The working state of one point-method run (the implementation's).
    struct PointRun;

private:
    enum class PointMethod { delaunay, buffer };
    bool processByPoints(PointMethod method);
    bool pointLayer(PointRun& run, std::size_t index, PointMethod method);
    // The feature's copy to write, or null when it is dropped.
    StoreCore::Feature* delaunayFeature(PointRun& run, const StoreCore::Feature& feature);
    StoreCore::Feature* bufferFeature(PointRun& run, const StoreCore::Feature& feature);
    // Double-line order and single-line difference of the triangulation
    // method; the references are the features found around the line.
    Geometries::Geometry* orderedDoubleLine(PointRun& run, const Geometries::LineString* a,
                                            const Geometries::LineString* b,
                                            const StoreCore::StoreCoreVectorT<StoreCore::Feature*>& references);
    double heightDifference(PointRun& run, const Geometries::LineString* line,
                            const StoreCore::StoreCoreVectorT<StoreCore::Feature*>& references);
    double partHeight(PointRun& run, const Geometries::LineString* part, const std::vector<std::size_t>& neighbours,
                      const StoreCore::StoreCoreVectorT<StoreCore::Feature*>& references);
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> referencesAround(PointRun& run, const Geometries::Geometry* geometry);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_restricts;
    std::string m_heightField;
    std::string m_outputHeightField;
    double m_bufferDistance = 0.0;
    double m_intersectLengthScale = 0.2;
    bool m_outputOrder = true;
    bool m_useDoubleLineMode = true;
    bool m_singleLineModeMulti = false;
    unsigned char m_modeStyle = kOrderDoubleLines;
    DataOperatorFrame m_writes;
};

} // namespace RefineOps
} // namespace Vel
