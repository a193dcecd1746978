#pragma once

// The rectangle that bounds a contour layer: its corners counter-clockwise
// from the lower left and the lengths of its edges; edge k runs from corner
// k to corner (k+1) mod 4 (bottom, right, top, left).

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace IsolineKernel {

class MapFrame {
public:
    // Four corners at the origin.
    MapFrame();
    // The extent the store holds (GetExtent(false)); a null store gives the
    // frame of an empty extent at the origin.
    explicit MapFrame(StoreCore::DataStore* store);
    explicit MapFrame(const Geometries::Envelope& extent);
    MapFrame(const MapFrame&) = default;
    MapFrame& operator=(const MapFrame&) = default;
    ~MapFrame() = default;

    // Deletes a frame made with new; the object is gone afterwards.
    void destory();

    Geometries::GeoVectorT<Geometries::Point> getConnerPoints() const { return m_connerPoints; }
    std::vector<double> getFrameLengths() const { return m_frameLengths; }

private:
    void setExtent(const Geometries::Envelope& extent);

    Geometries::GeoVectorT<Geometries::Point> m_connerPoints;
    std::vector<double> m_frameLengths;
};

} // namespace IsolineKernel
} // namespace Vel
