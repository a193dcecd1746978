#pragma once

#include <GraphicsKit/View/TransformClientImpl.h>

#include <Geometries/Envelope.h>

namespace Vel {
namespace GraphicsKit {

// The transform of a view extent onto a device: no rotation, no half-pixel
// offset, no rounding. The extent is not owned; without one the
// conversions leave their outputs unchanged.
class MapTransform : public TransformClientImpl {
public:
    MapTransform() = default;
    static MapTransform* create();
    static void destroy(MapTransform* transform);

    void transMapToClient(double x, double y, double& cx, double& cy) const override;
    void transClientToMap(double cx, double cy, double& x, double& y) const override;
    double getPixelWidth() const override { return m_pixelWidth; }
    double getPixelHeight() const override { return m_pixelHeight; }
    double getReversePixelWidth() const override { return m_reversePixelWidth; }
    double getReversePixelHeight() const override { return m_reversePixelHeight; }

    const Geometries::Envelope* getMapExtent() const { return m_mapExtent; }
    void setMapExtent(const Geometries::Envelope* extent) { m_mapExtent = extent; }
    void setPixelWidth(double v) { m_pixelWidth = v; }
    void setPixelHeight(double v) { m_pixelHeight = v; }
    void setReversePixelWidth(double v) { m_reversePixelWidth = v; }
    void setReversePixelHeight(double v) { m_reversePixelHeight = v; }

private:
    const Geometries::Envelope* m_mapExtent = nullptr;
    double m_pixelWidth = 0.0;
    double m_pixelHeight = 0.0;
    double m_reversePixelWidth = 0.0;
    double m_reversePixelHeight = 0.0;
};

} // namespace GraphicsKit
} // namespace Vel
