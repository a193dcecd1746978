#pragma once

// Polygons turned into one labelled point each: every polygon (each part of
// a multi-polygon) of the source layer gives its interior point with the
// polygon's direction there (radians, 0 to pi) in the angle field, and the
// attributes of its feature. The angle field is added to the result as a
// Double of width 32 when missing. The area ratio must lie in [0, 1] and the
// convex ratio in (0, 1]; other ratios (the default convex ratio 0 among
// them) are refused before anything is written. Other geometries and
// features without geometry are passed over. The field name is UTF-8,
// looked up in the result's code page.

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class GeoInteriorPointAngle {
public:
    GeoInteriorPointAngle() = default;
    GeoInteriorPointAngle(const GeoInteriorPointAngle&) = delete;
    GeoInteriorPointAngle& operator=(const GeoInteriorPointAngle&) = delete;

    static GeoInteriorPointAngle* create();
    // Null is fine; clears the pointer.
    static void destroy(GeoInteriorPointAngle*& op);

    // Null layers are ignored.
    void setSrcDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store);
    // The result, replaced when the angle field was added.
    StoreCore::DataStore* getDstDataStore() const { return m_dst; }
    void setAngleField(const std::string& name) { m_angleField = name; }
    const std::string& getAngleField() const { return m_angleField; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    double getAreaRatio() const { return m_areaRatio; }
    void setConvexRatio(double value) { m_convexRatio = value; }
    double getConvexRatio() const { return m_convexRatio; }

    // False, with the reason in StoreCore::LastError, for missing layers or
    // schema, a ratio out of its range, or a field or write the result
    // refused.
    bool outputResult();

private:
    StoreCore::DataStore* m_src = nullptr;
    StoreCore::DataStore* m_dst = nullptr;
    std::string m_angleField;
    double m_areaRatio = 0.0;
    double m_convexRatio = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
