#pragma once

// A grid of lines aligned to an origin and a spacing, laid over an envelope
// and reaching the offsets beyond its sides: the horizontal lines bottom to
// top, then the vertical lines left to right, written to the destination
// store as new features. Nothing is split. The stores are borrowed;
// failures answer false with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PolygonSplitByOffsetXY {
public:
    PolygonSplitByOffsetXY() = default;
    PolygonSplitByOffsetXY(const PolygonSplitByOffsetXY&) = default;
    PolygonSplitByOffsetXY& operator=(const PolygonSplitByOffsetXY&) = default;
    ~PolygonSplitByOffsetXY() = default;

    static PolygonSplitByOffsetXY* create();
    static void destroy(PolygonSplitByOffsetXY*& split);

    // Kept for the caller; process does not read them. Null is ignored.
    void addSourceDataStore(StoreCore::DataStore* store);
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getSourceDataStores() const { return m_sources; }
    // Null is ignored.
    void setDstDataStore(StoreCore::DataStore* store);
    void setOffsetX(double value) { m_offsetX = value; }
    double getOffsetX() const { return m_offsetX; }
    void setOffsetY(double value) { m_offsetY = value; }
    double getOffsetY() const { return m_offsetY; }
    void setIncrementX(double value) { m_incrementX = value; }
    double getIncrementX() const { return m_incrementX; }
    void setIncrementY(double value) { m_incrementY = value; }
    double getIncrementY() const { return m_incrementY; }
    void setOriginX(double value) { m_originX = value; }
    double getOriginX() const { return m_originX; }
    void setOriginY(double value) { m_originY = value; }
    double getOriginY() const { return m_originY; }

    // False, writing nothing, without a destination, for an increment below
    // 1 (the grid is aligned by whole remainders) and for an envelope that
    // starts left of or below the origin.
    bool process(const Geometries::Envelope& envelope);

private:
    bool generateGridLine(const Geometries::Envelope& envelope, Geometries::GeoVectorT<Geometries::Geometry*>& lines) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::DataStore* m_destination = nullptr;
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
    double m_incrementX = 0.0;
    double m_incrementY = 0.0;
    double m_originX = 0.0;
    double m_originY = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
