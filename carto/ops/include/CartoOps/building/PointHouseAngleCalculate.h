#pragma once

// Mission 233: building polygons turned into point houses. Every single
// polygon of a building writes one point inside it, a copy of the building
// feature, with the orientation of the polygon's minimum box in degrees in
// the angle field (clockwise from east with the angle direction on).
//
// Calling order: create, the store adders, the settings, process, destroy.
// Stores are the caller's; process fails with the reason in
// StoreCore::LastError and prints nothing.

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace Geometries {
class Point;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PointHouseAngleCalculate {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    // innerPointMode bits: place the point by the polygon's shape; always
    // place it at the box centre.
    static constexpr unsigned char kByShape = 0x1;
    static constexpr unsigned char kBoxCentre = 0x2;

    PointHouseAngleCalculate() = default;
    PointHouseAngleCalculate(const PointHouseAngleCalculate&) = default;
    PointHouseAngleCalculate& operator=(const PointHouseAngleCalculate&) = default;

    static PointHouseAngleCalculate* create();
    // Null is fine; clears the pointer.
    static void destroy(PointHouseAngleCalculate*& op);

    // Null stores are ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    // After process: the stores as the field insertion left them.
    StoreList& getResultDataStores() { return m_results; }

    // The text is copied; null reads as empty.
    void setFieldName(const char* name) { m_fieldName = name != nullptr ? name : ""; }
    void setInnerPointMode(unsigned char mode) { m_innerPointMode = mode; }
    void setAngleDirection(bool clockwise) { m_angleDirection = clockwise; }

    // False without an origin store, a result store or a field name, or
    // when a result layer refuses its angle field or a point house.
    bool process();
    void reset() {}

    // The point house of one polygon and its angle in degrees.
    static void pointHouse(const Geometries::Polygon& polygon, unsigned char mode, bool clockwise, bool geographic,
                           Geometries::Point& point, double& degrees);

private:
    StoreList m_origins;
    StoreList m_results;
    std::string m_fieldName;
    unsigned char m_innerPointMode = kByShape;
    bool m_angleDirection = true;
};

} // namespace CartoKernel
} // namespace Vel
