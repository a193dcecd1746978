/*
 * Keeps the visible map extent of a device area and the transform between map and pixels. Zooming
 * and panning work out a requested extent and mostly pass it to cacMapTransform, which fits it to
 * the device's aspect and then refreshes the pixel sizes. The transform points at the viewer's own
 * extent, so the two must be replaced together. Two lists of earlier and later extents give back
 * and forward navigation, and a newly logged view empties the later one.
 */
#include <GraphicsKit/View/MapViewer.h>

#include <GraphicsKit/Context/Context_Vel_Underground.h>

namespace Vel {
namespace GraphicsKit {

MapViewer::MapViewer(const MapViewer& other)
{
    *this = other;
}

MapViewer& MapViewer::operator=(const MapViewer& other)
{
    if (this == &other)
        return *this;
    m_viewExtent.reset(other.m_viewExtent ? new Geometries::Envelope(*other.m_viewExtent) : nullptr);
    m_transform.reset(other.m_transform ? new MapTransform(*other.m_transform) : nullptr);
    // The copied transform still points at the other viewer's extent and has to be redirected to
    // this one's.
    if (m_transform)
        m_transform->setMapExtent(m_viewExtent.get());
    m_mapWidth = other.m_mapWidth;
    m_mapHeight = other.m_mapHeight;
    m_mapScale = other.m_mapScale;
    m_mapLockScale = other.m_mapLockScale;
    m_resizeBehavior = other.m_resizeBehavior;
    m_unitType = other.m_unitType;
    m_historySize = other.m_historySize;
    m_prevExtents = other.m_prevExtents;
    m_nextExtents = other.m_nextExtents;
    return *this;
}

MapViewer* MapViewer::create()
{
    return new MapViewer();
}

void MapViewer::destroy(MapViewer* viewer)
{
    delete viewer;
}

void MapViewer::clear()
{
    // The transform goes first because it points at the extent.
    m_transform.reset();
    m_viewExtent.reset();
    m_mapWidth = m_mapHeight = m_mapScale = m_mapLockScale = 0.0;
    m_resizeBehavior = Classic;
    m_unitType = UintType_Uknown;
    m_historySize = 20;
}

Geometries::Envelope MapViewer::ViewExtent() const
{
    return m_viewExtent ? *m_viewExtent : Geometries::Envelope();
}

void MapViewer::setViewExtent(const Geometries::Envelope& extent)
{
    setViewExtent(extent.getMinX(), extent.getMinY(), extent.getMaxX(), extent.getMaxY());
}

void MapViewer::setViewExtent(double minX, double minY, double maxX, double maxY)
{
    if (!m_viewExtent)
        m_viewExtent.reset(new Geometries::Envelope());
    // The existing envelope is changed in place, so the pointer held by the transform stays valid.
    m_viewExtent->setMin(minX, minY);
    m_viewExtent->setMax(maxX, maxY);
}

void MapViewer::cacMapTransform(const Geometries::Envelope& request, bool log)
{
    // The request may be the view extent itself, which logging keeps.
    const Geometries::Envelope extent = request;
    // Logging comes before the view changes, so the list receives the old extent.
    if (log)
        logPrevExtent();
    if (!m_viewExtent)
        return;
    if (!m_transform)
        m_transform.reset(new MapTransform());
    m_transform->setMapExtent(m_viewExtent.get());
    // A device without width or height would divide the pixel sizes by
    // zero and give a NaN view: the view stays as it is, with pixel sizes
    // 0 as for an extent without width.
    if (!(m_mapWidth > 0.0) || !(m_mapHeight > 0.0)) {
        m_transform->setPixelWidth(0.0);
        m_transform->setReversePixelWidth(0.0);
        m_transform->setPixelHeight(0.0);
        m_transform->setReversePixelHeight(0.0);
        return;
    }
    const double w = extent.getMaxX() - extent.getMinX();
    const double h = extent.getMaxY() - extent.getMinY();
    const double mw = m_mapWidth, mh = m_mapHeight;
    double w2 = w, h2 = h, ox = 0.0, oy = 0.0;
    switch (m_resizeBehavior) {
    // Example for a square device of 200 by 200: a request of 100 by 50 gives fitH 100, so the
    // view becomes 100 by 100 with 25 added above and below.
    case Classic:
        // The smallest box of the device's aspect that holds the request.
        if (w > h) {
            const double fitH = w / mw * mh;
            if (h > fitH) {
                // A wide request can still be too tall: 100 by 80 on a device of 400 by 100 has
                // fitH 25, so the width grows to 320 instead.
                w2 = h / mh * mw;
                ox = (w2 - w) / 2.0;
            } else {
                h2 = fitH;
                oy = (fitH - h) / 2.0;
            }
        } else {
            const double fitW = h / mh * mw;
            if (w > fitW) {
                h2 = w / mw * mh;
                oy = (h2 - h) / 2.0;
            } else {
                w2 = fitW;
                ox = (fitW - w) / 2.0;
            }
        }
        break;
    // Keeps the longer side of the request and derives the other, which may cut it: 100 by 80 on
    // 400 by 100 gives a height of 25, with oy negative at -27.5.
    case Intuitive:
        if (w > h) {
            h2 = w / mw * mh;
            oy = (h2 - h) / 2.0;
        } else {
            w2 = h / mh * mw;
            ox = (w2 - w) / 2.0;
        }
        break;
    // Keeps the height and the minimum corner, so a change of width shows on the right only.
    case Modern:
        w2 = h / mh * mw;
        break;
    default:
        break;
    }
    // The offsets are half the growth, which keeps the request centred.
    const double minX = extent.getMinX() - ox, minY = extent.getMinY() - oy;
    setViewExtent(minX, minY, minX + w2, minY + h2);
    const double vw = m_viewExtent->getWidth(), vh = m_viewExtent->getHeight();
    // A view without width or height gets pixel sizes of 0 in place of a division by zero in the
    // reverse values.
    m_transform->setPixelWidth(vw == 0.0 ? 0.0 : vw / mw);
    m_transform->setReversePixelWidth(vw == 0.0 ? 0.0 : mw / vw);
    m_transform->setPixelHeight(vh == 0.0 ? 0.0 : vh / mh);
    m_transform->setReversePixelHeight(vh == 0.0 ? 0.0 : mh / vh);
    m_transform->setMapExtent(m_viewExtent.get());
}

double MapViewer::cacMapScale(const Geometries::Envelope& extent, double /*width*/, double height)
{
    const double h = extent.getHeight();
    if (h < 0.0)
        return 0.0;
    // The scale is the extent's height times the display factor per device pixel; a factor of 0 is
    // replaced by a tiny one so that the scale does not collapse to 0.
    double k = height == 0.0 ? 0.0 : Context_Vel_Underground::getWorld2Display(m_unitType, false) / height;
    if (k == 0.0)
        k = 1e-6;
    m_mapScale = h * k < 0.0 ? -(h * k) : h * k;
    return m_mapScale;
}

void MapViewer::zoom(double factor, bool zoomIn)
{
    if (!m_viewExtent)
        return;
    const Geometries::Envelope& v = *m_viewExtent;
    // Each side moves by half the factor: 0.5 turns a width of 100 into 50 zooming in and 150
    // zooming out, so the two directions do not cancel.
    const double dx = v.getWidth() * factor * 0.5;
    const double dy = v.getHeight() * factor * 0.5;
    const double s = zoomIn ? 1.0 : -1.0;
    cacMapTransform(Geometries::Envelope(v.getMinX() + s * dx, v.getMinY() + s * dy, v.getMaxX() - s * dx,
                                         v.getMaxY() - s * dy),
                    true);
}

// Inverts the formula of cacMapScale around the present centre. Callers make sure that a view
// extent and a positive device size exist, and do their own logging.
void MapViewer::rescaleAbout(double scale)
{
    const Geometries::Envelope& v = *m_viewExtent;
    const double cx = (v.getMinX() + v.getMaxX()) / 2.0;
    const double cy = (v.getMinY() + v.getMaxY()) / 2.0;
    const double k = Context_Vel_Underground::getWorld2Display(m_unitType, false);
    double kx = k / m_mapWidth, ky = k / m_mapHeight;
    if (kx == 0.0)
        kx = 1e-6;
    if (ky == 0.0)
        ky = 1e-6;
    const double hw = scale / kx * 0.5, hh = scale / ky * 0.5;
    cacMapTransform(Geometries::Envelope(cx - hw, cy - hh, cx + hw, cy + hh), false);
}

void MapViewer::zoomToScale(double scale)
{
    // The negated comparisons also turn away NaN.
    if (!(scale > 0.0) || !(m_mapWidth > 0.0) || !(m_mapHeight > 0.0) || !m_viewExtent)
        return;
    logPrevExtent();
    rescaleAbout(scale);
}

void MapViewer::zoomToExtent(const Geometries::Envelope& extent)
{
    if (m_mapLockScale > 0.0) {
        logPrevExtent();
        // Under a locked scale the requested extent supplies only the centre, which rescaleAbout
        // reads back from the view.
        setViewExtent(extent);
        if (m_mapWidth > 0.0 && m_mapHeight > 0.0)
            rescaleAbout(m_mapLockScale);
        return;
    }
    cacMapTransform(extent, true);
}

void MapViewer::zoomToExtentWithFixScale(const Geometries::Envelope& extent)
{
    if (m_mapLockScale > 0.0)
        zoomToExtent(extent);
}

void MapViewer::pan(double fraction, bool vertical)
{
    if (!m_viewExtent)
        return;
    Geometries::Envelope v = *m_viewExtent;
    const double hw = v.getWidth() / 2.0, hh = v.getHeight() / 2.0;
    double cx = v.getMinX() + hw, cy = v.getMinY() + hh;
    // The fraction refers to half the view: 0.5 on a width of 100 moves it by 25. Positive values
    // move the view up, or to the left.
    if (vertical)
        cy += fraction * hh;
    else
        cx -= fraction * hw;
    cacMapTransform(Geometries::Envelope(cx - hw, cy - hh, cx + hw, cy + hh), true);
}

void MapViewer::pan(double dx, double dy)
{
    if (!m_viewExtent || !m_transform)
        return;
    // The size does not change, so the pixel sizes stay valid and no refit is needed; this move is
    // not logged.
    setViewExtent(m_viewExtent->getMinX() + dx, m_viewExtent->getMinY() + dy, m_viewExtent->getMaxX() + dx,
                  m_viewExtent->getMaxY() + dy);
    m_transform->setMapExtent(m_viewExtent.get());
}

void MapViewer::trimPrevExtents()
{
    while (m_prevExtents.size() > m_historySize)
        m_prevExtents.pop_front();
}

void MapViewer::logPrevExtent()
{
    if (!m_viewExtent)
        return;
    m_nextExtents.clear();
    m_prevExtents.push_back(*m_viewExtent);
    trimPrevExtents();
}

std::uint64_t MapViewer::zoomToPrev()
{
    if (!m_viewExtent)
        return 0;
    if (!m_prevExtents.empty()) {
        m_nextExtents.push_back(*m_viewExtent);
        const Geometries::Envelope previous = m_prevExtents.back();
        m_prevExtents.pop_back();
        // Passed without logging, because logging would clear the forward list that was just
        // extended.
        cacMapTransform(previous, false);
    }
    return m_prevExtents.size();
}

std::uint64_t MapViewer::zoomToLast()
{
    if (!m_viewExtent)
        return 0;
    if (!m_nextExtents.empty()) {
        m_prevExtents.push_back(*m_viewExtent);
        trimPrevExtents();
        // Copied before pop_back, which ends the element that back() refers to.
        const Geometries::Envelope next = m_nextExtents.back();
        m_nextExtents.pop_back();
        cacMapTransform(next, false);
    }
    return m_nextExtents.size();
}

} // namespace GraphicsKit
} // namespace Vel
