#pragma once

#include <GraphicsKit/Enums/DrawEnums.h>
#include <GraphicsKit/View/MapTransform.h>

#include <Geometries/Envelope.h>

#include <cstdint>
#include <deque>
#include <memory>

namespace Vel {
namespace GraphicsKit {

// The view state of one window: the view extent, the device size, the
// scale and a history of earlier views, and the transform between map and
// client pixels computed from them. A copy duplicates the extent and the
// transform; the copied transform points at the copy's own extent.
class MapViewer {
public:
    // How a requested extent is fitted to the device's aspect ratio.
    enum ResizeBehavior : int {
        Classic = 0,
        Modern = 1,
        Intuitive = 2,
        Warp = 3
    };

    MapViewer() = default;
    MapViewer(const MapViewer& other);
    MapViewer& operator=(const MapViewer& other);
    virtual ~MapViewer() = default;

    static MapViewer* create();
    static void destroy(MapViewer* viewer);

    // Back to a new viewer's state, except for the two histories.
    void clear();

    Geometries::Envelope ViewExtent() const;
    const Geometries::Envelope* getViewExtent() const { return m_viewExtent.get(); }
    void setViewExtent(const Geometries::Envelope& extent);
    void setViewExtent(double minX, double minY, double maxX, double maxY);
    MapTransform* getMapTransform() const { return m_transform.get(); }

    void cacMapTransform(const Geometries::Envelope& extent, bool log);
    double cacMapScale(const Geometries::Envelope& extent, double width, double height);

    void zoom(double factor, bool zoomIn);
    void zoomToScale(double scale);
    void zoomToExtent(const Geometries::Envelope& extent);
    void zoomToExtentWithFixScale(const Geometries::Envelope& extent);
    void pan(double fraction, bool vertical);
    void pan(double dx, double dy);

    void logPrevExtent();
    std::uint64_t zoomToPrev();
    std::uint64_t zoomToLast();

    double MapWidth() const { return m_mapWidth; }
    void setMapWidth(double v) { m_mapWidth = v; }
    double MapHeight() const { return m_mapHeight; }
    void setMapHeight(double v) { m_mapHeight = v; }
    double MapScale() const { return m_mapScale; }
    void setMapScale(double v) { m_mapScale = v; }
    double MapLockScale() const { return m_mapLockScale; }
    void setMapLockScale(double v) { m_mapLockScale = v; }
    ResizeBehavior getResizeBehavior() const { return m_resizeBehavior; }
    void setResizeBehavior(ResizeBehavior v) { m_resizeBehavior = v; }
    UnitType MapUnitType() const { return m_unitType; }
    void setMapUnitType(UnitType v) { m_unitType = v; }
    std::uint64_t getExtentHistorySize() const { return m_historySize; }
    void setExtentHistorySize(std::uint64_t v) { m_historySize = v; }
    std::uint64_t getPrevExtentCount() const { return m_prevExtents.size(); }
    std::uint64_t getNextExtentCount() const { return m_nextExtents.size(); }

private:
    void rescaleAbout(double scale);
    void trimPrevExtents();

    std::unique_ptr<Geometries::Envelope> m_viewExtent;
    std::unique_ptr<MapTransform> m_transform;
    double m_mapWidth = 0.0;
    double m_mapHeight = 0.0;
    double m_mapScale = 0.0;
    double m_mapLockScale = 0.0;
    ResizeBehavior m_resizeBehavior = Classic;
    UnitType m_unitType = UintType_Uknown;
    std::uint64_t m_historySize = 20;
    std::deque<Geometries::Envelope> m_prevExtents;
    std::deque<Geometries::Envelope> m_nextExtents;
};

} // namespace GraphicsKit
} // namespace Vel
