#pragma once

// The buffer bridge with a bridge line and a classification of how the
// faces of the bridge topology relate to the outline. The classification
// keeps no result yet: it answers whether there is a topology with faces to
// classify.

#include <CartoKernel/aggregate/PolygonBufferBridge.h>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {

class PolygonAdjacentMode : public PolygonBufferBridge {
public:
    PolygonAdjacentMode() = default;
    ~PolygonAdjacentMode() override;

    static PolygonAdjacentMode* create();
    static void destroy(PolygonAdjacentMode*& mode);

    // Null is ignored; with own the line is taken over, else cloned. An
    // earlier line is released.
    void setBridgeLine(Geometries::LineString* line, bool own);
    Geometries::LineString* getBridgeLine() const { return m_bridgeLine; }

    // False without a topology or without faces. For every face whose arcs
    // carry two or more source records it tests whether an interior point
    // lies in the outline; the outcome is not kept.
    bool cacRelativeMode();

    // Releases the bridge line only; the bridge state stays.
    void reset() override;

private:
    Geometries::LineString* m_bridgeLine = nullptr;
};

} // namespace CartoKernel
} // namespace Vel
