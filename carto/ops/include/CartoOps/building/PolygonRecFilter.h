#pragma once

// Polygons kept by the size of their minimum bounding box: a polygon whose
// box passes a width test and a length test is copied from the source layer
// into the destination layer; a multipolygon is split, each passing part
// written as a feature of its own with the source's attributes.
//
// The stores are borrowed. A refused insert leaves its reason in
// StoreCore::LastError.

#include <Geometries/GeoVectorT.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class Polygon;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class PolygonRecFilter {
public:
    // Comparison codes of the two tests, m the measured side, v the value;
    // any other code never passes.
    enum FilterMethod : std::int32_t {
        FilterMethod_Less = 0,         // m < v
        FilterMethod_Equal = 1,        // m = v, exactly
        FilterMethod_Greater = 2,      // m > v
        FilterMethod_LessEqual = 3,    // m <= v
        FilterMethod_GreaterEqual = 4  // m >= v
    };

    PolygonRecFilter() = default;
    PolygonRecFilter(const PolygonRecFilter&) = default;
    PolygonRecFilter& operator=(const PolygonRecFilter&) = default;
    ~PolygonRecFilter() = default;

    static PolygonRecFilter* create();
    static void destroy(PolygonRecFilter*& filter);

    // A null store is ignored: the previous one stays.
    void setSrcDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store);
    void setWidthFilterMethod(int method) { m_widthMethod = method; }
    void setLengthFilterMethod(int method) { m_lengthMethod = method; }
    void setWidthFilterValue(double value) { m_widthValue = value; }
    void setLengthFilterValue(double value) { m_lengthValue = value; }

    // Forgets both stores; methods and values stay.
    void reset();

    // Copies the passing polygons and parts; nothing without both stores
    // and the source's schema. A block the destination refuses leaves the
    // reason in StoreCore::LastError; the following blocks are still tried.
    void select();

private:
    // 0 nothing to do, 1 one part that fails, 2 one part that passes, 3
    // several parts: clones of the passing ones appended to out.
    std::uint8_t beginFilter(const StoreCore::Feature* feature, Geometries::GeoVectorT<Geometries::Polygon*>& out);
    bool filterMinBox(const Geometries::Polygon* box) const;

    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    std::int32_t m_widthMethod = 0;
    std::int32_t m_lengthMethod = 0;
    double m_widthValue = 0.0;
    double m_lengthValue = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
