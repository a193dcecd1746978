#pragma once

// Maps map coordinates to client (raster) coordinates, y growing downward,
// and back. The map extent belongs to the caller; cacTransform widens it in
// place to the client's aspect ratio and derives the scale factors.

#include <Algorithm/geom/TransformImpl.h>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
} // namespace Geometries

namespace Algorithm {

class CoorTransform : public TransformImpl {
public:
    static CoorTransform* create();
    static void destroy(CoorTransform*& transform);

    void setMapExtent(Geometries::Envelope* extent) { m_mapExtent = extent; }
    Geometries::Envelope* getMapExtent() const { return m_mapExtent; }
    void setClientExtent(double width, double height)
    {
        m_clientWidth = width;
        m_clientHeight = height;
    }
    void getClientExtent(double& width, double& height) const
    {
        width = m_clientWidth;
        height = m_clientHeight;
    }
    // Client coordinates truncated toward zero to whole numbers.
    void setClientIntResult(bool intResult) { m_clientIntResult = intResult; }

    void setPixelWidth(double v) { m_pixelWidth = v; }
    void setPixelHeight(double v) { m_pixelHeight = v; }
    void setReversePixelWidth(double v) { m_reversePixelWidth = v; }
    void setReversePixelHeight(double v) { m_reversePixelHeight = v; }
    double getPixelWidth() const { return m_pixelWidth; }
    double getPixelHeight() const { return m_pixelHeight; }
    double getReversePixelWidth() const { return m_reversePixelWidth; }
    double getReversePixelHeight() const { return m_reversePixelHeight; }

    // Fits the extent to the client's aspect ratio and computes the factors;
    // false, with nothing changed, without an extent or a positive client size.
    bool cacTransform();

    void transMapToClient(double x, double y, double& clientX, double& clientY) override;
    void transClientToMap(double clientX, double clientY, double& x, double& y) override;

    // Converts every vertex of the geometry in place.
    void transform(Geometries::Geometry* geometry, bool toClient);

protected:
    CoorTransform();
    ~CoorTransform() override;

private:
    CoorTransform(const CoorTransform&) = delete;
    CoorTransform& operator=(const CoorTransform&) = delete;

    Geometries::Envelope* m_mapExtent;
    double m_pixelWidth;
    double m_pixelHeight;
    double m_reversePixelWidth;
    double m_reversePixelHeight;
    double m_clientWidth;
    double m_clientHeight;
    bool m_clientIntResult;
};

} // namespace Algorithm
} // namespace Vel
