/*
 * Holds the settings and the latest result of snapping for a drawing area. A mask says which kinds
 * are enabled, a separate list gives the order in which they are tried, and nine pixel tolerances
 * limit how far each kind reaches. The outcome is spread over three pieces of state, a flag, the
 * kind that was hit and a point, and each has its own setter, so code that changes one must keep
 * the others in step. The draw methods take the area whose front context shows the marker.
 */
#pragma once

// Snapping of the drawing area: on every mouse move the objects near the
// cursor are tried kind by kind in a configurable order, and the first
// point found (a vertex, a crossing, a segment's middle, ...) is kept in
// map coordinates and marked on the front context.

#include <GraphicsKit/Values/Location.h>

#include <Geometries/LineString.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace GraphicsKit {

class DrawArea;
class DrawObject;
class TransformClientImpl;

// Each kind is one bit, so kinds combine with a bitwise or: nodes and midpoints together are 1 | 4
// = 5. The full mask 511 is the sum of the nine bits 1 to 256; a tenth kind would be 512 and raise
// it to 1023.
enum CaptureType : std::int32_t {
    CaptureType_None = 0,
    CaptureType_Node = 1,
    CaptureType_Intersect = 2,
    CaptureType_MidPoint = 4,
    CaptureType_Edge = 8,
    CaptureType_Center = 16,
    CaptureType_PrjPoint = 32,
    CaptureType_AddedLine = 64,
    CaptureType_HorizalLine = 128,
    CaptureType_VerticalLine = 256,
    CaptureType_All = 511,
};

class CaptureTool {
public:
    // The constructor is protected, so outside callers get a tool here and give it back through
    // destroy.
    static CaptureTool* create() { return new CaptureTool(); }
    static void destroy(CaptureTool* tool) { delete tool; }
    // Copying is deleted because a memberwise copy would leave two tools pointing at the same
    // marker ring; a duplicate is made through this method.
    CaptureTool* clone() const;
    virtual ~CaptureTool();
    CaptureTool(const CaptureTool&) = delete;
    CaptureTool& operator=(const CaptureTool&) = delete;

    void setCaptureSwitch(bool on) { m_captureSwitch = on; }
    bool getCaptureSwitch() const { return m_captureSwitch; }
    void setIsCaptured(bool captured) { m_isCaptured = captured; }
    bool getIsCaptured() const { return m_isCaptured; }
    // Replaces the whole mask without checking it; 0 leaves no kind enabled.
    void setCaptureType(std::int32_t types) { m_captureType = types; }
    std::int32_t getCaptureType() const { return m_captureType; }
    void setCaptureTypeAll() { m_captureType = CaptureType_All; }
    void setCaptureTypeCur(CaptureType type) { m_captureTypeCur = type; }
    CaptureType getCaptureTypeCur() const { return m_captureTypeCur; }
    void setCaptureTypeRelation(const std::vector<CaptureType>& order) { m_relation = order; }
    // Returns a copy, so editing the result changes nothing until it is handed back to the setter.
    std::vector<CaptureType> getCaptureTypeRelation() const { return m_relation; }
    void setCaptureTypeRelationNormal();

    Location getCapturePoint(const TransformClientImpl* client, bool toClient) const;
    // Takes map coordinates and touches neither the captured flag nor the current kind.
    void setCapturePoint(const Location& point)
    {
        m_captureX = point.x;
        m_captureY = point.y;
    }

    // Slot k belongs to the kind with bit 1 << k: edges are 8 = 1 << 3 and use slot 3. The getters
    // below rely on the same numbering.
    void setToleranceNode(double pixels) { m_tolerance[0] = pixels; }
    void setToleranceIntersect(double pixels) { m_tolerance[1] = pixels; }
    void setToleranceMidPoint(double pixels) { m_tolerance[2] = pixels; }
    void setToleranceEdge(double pixels) { m_tolerance[3] = pixels; }
    void setToleranceCenter(double pixels) { m_tolerance[4] = pixels; }
    void setTolerancePrjPoint(double pixels) { m_tolerance[5] = pixels; }
    void setToleranceAddedLine(double pixels) { m_tolerance[6] = pixels; }
    void setToleranceHorizalLine(double pixels) { m_tolerance[7] = pixels; }
    void setToleranceVerticalLine(double pixels) { m_tolerance[8] = pixels; }
    double getToleranceNode(const TransformClientImpl* c, bool inPixels) const { return tolerance(0, c, inPixels); }
    double getToleranceIntersect(const TransformClientImpl* c, bool inPixels) const { return tolerance(1, c, inPixels); }
    double getToleranceMidPoint(const TransformClientImpl* c, bool inPixels) const { return tolerance(2, c, inPixels); }
    double getToleranceEdge(const TransformClientImpl* c, bool inPixels) const { return tolerance(3, c, inPixels); }
    double getToleranceCenter(const TransformClientImpl* c, bool inPixels) const { return tolerance(4, c, inPixels); }
    double getTolerancePrjPoint(const TransformClientImpl* c, bool inPixels) const { return tolerance(5, c, inPixels); }
    double getToleranceAddedLine(const TransformClientImpl* c, bool inPixels) const { return tolerance(6, c, inPixels); }
    double getToleranceHorizalLine(const TransformClientImpl* c, bool inPixels) const { return tolerance(7, c, inPixels); }
    double getToleranceVerticalLine(const TransformClientImpl* c, bool inPixels) const { return tolerance(8, c, inPixels); }

    // cursor in client pixels; vertexIndex -1: the edited object is no snap
    // target, -2: a new object is drawn, k >= 0: vertex k is moving.
    void setCaptureAttri(DrawArea* area, const Location& cursor, DrawObject* edited, int vertexIndex, int ring,
                         int part);

    bool drawCapture(DrawArea* area, bool eraseFirst);
    void drawCaptureNode(DrawArea* area, bool eraseFirst);
    void drawCaptureIntersect(DrawArea* area, bool eraseFirst);
    void drawCaptureMidPoint(DrawArea* area, bool eraseFirst);
    void drawCaptureEdge(DrawArea* area, bool eraseFirst);
    void drawCaptureAddedLine(DrawArea* area, bool eraseFirst);
    void drawCaptureCenter(DrawArea* area, bool eraseFirst);
    void drawCaptureHorizal(DrawArea* area, bool eraseFirst);
    void drawCapturePrjPoint(DrawArea* area, bool eraseFirst);
    void drawCaptureVertical(DrawArea* area, bool eraseFirst);
    void drawNone(DrawArea* area);

protected:
    CaptureTool();

private:
    // The kind is a slot from 0 to 8, not a CaptureType value; passing CaptureType_Center (16)
    // would index past the array.
    double tolerance(int kind, const TransformClientImpl* client, bool inPixels) const;
    void drawMarker(DrawArea* area, bool eraseFirst, unsigned char r, unsigned char g, unsigned char b,
                    double width);

    bool m_captureSwitch = true;
    bool m_isCaptured = false;
    // A plain integer because it holds combinations of bits, while the current kind below is a
    // single enumerator.
    std::int32_t m_captureType = CaptureType_None;
    CaptureType m_captureTypeCur = CaptureType_None;
    double m_captureX;
    double m_captureY;
    Geometries::LineString* m_markerRing;
    std::int32_t m_markerSize = 5;
    // Earlier entries win, since the first point found is kept: with nodes before edges, a cursor
    // near a segment's end snaps to the vertex rather than to the segment.
    std::vector<CaptureType> m_relation;
    // Kept in pixels so the reach on screen stays the same at every zoom; at 2 map units per
    // pixel, 5 pixels span 10 units.
    double m_tolerance[9] = {5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0};
};

} // namespace GraphicsKit
} // namespace Vel
