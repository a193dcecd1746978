#pragma once

// Mission 260: long residential lines cut at the polygons they run through.
// A line at least the max length long that meets two or more polygons of
// the polygon layer gets one straight two-point piece for each polygon: from
// where it enters to where it leaves the polygon's minimum box, widened by
// 10 ground units on each side across its axis. Pieces not longer than the
// min length are merged into their shorter neighbour along the line. The
// feature carries its first piece, and a copy of it carries each further
// one; every other line is written unchanged. Every feature of the line
// layer reaches the result layer once, followed by the copies of its block.
//
// Calling order: create, the layer and length setters, process, destroy.
// Stores are the caller's. Failures answer false with the reason in
// StoreCore::LastError; nothing is printed.

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class Point;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class ResLSplit {
public:
    ResLSplit() = default;
    ~ResLSplit() { reset(); }
    // Copies the settings; the stores stay the caller's, so two objects may
    // name the same ones.
    ResLSplit(const ResLSplit& other) = default;
    ResLSplit& operator=(const ResLSplit& other) = default;

    static ResLSplit* create();
    // Null is fine; clears the pointer.
    static void destroy(ResLSplit*& op);

    // Forgets the three stores; the lengths stay.
    void reset();

    void setLineLayer(StoreCore::DataStore* store) { m_lines = store; }
    void setPolygonLayer(StoreCore::DataStore* store) { m_polygons = store; }
    void setResLineLayer(StoreCore::DataStore* store) { m_result = store; }
    void setMaxLength(double value) { m_maxLength = value; }
    void setMinLength(double value) { m_minLength = value; }
    // Kept for the mission's settings; the split does not use it.
    void setMaxInterLength(double value) { m_maxInterLength = value; }

    // False without the three stores, or unless 0 < min length <= max
    // length (no store is touched then), or when the result layer refuses
    // a feature.
    bool process();

private:
    // The pieces of the feature's line; the feature takes the first, copies
    // of it the others (appended to extra). A line that is not split is
    // left as it is.
    void splitFeature(StoreCore::Feature& feature, StoreCore::StoreCoreVectorT<StoreCore::Feature*>& extra);
    // Appends the widened boxes of the polygon members of the features,
    // long sides along the chord start -> end; the caller owns them.
    void calcRelatePolygons(StoreCore::StoreCoreVectorT<int>& fids, const Geometries::Point& start,
                            const Geometries::Point& end, Geometries::GeoVectorT<Geometries::Polygon*>& boxes);

    StoreCore::DataStore* m_lines = nullptr;
    StoreCore::DataStore* m_polygons = nullptr;
    StoreCore::DataStore* m_result = nullptr;
    double m_maxLength = 0.0;
    double m_minLength = 0.0;
    double m_maxInterLength = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
