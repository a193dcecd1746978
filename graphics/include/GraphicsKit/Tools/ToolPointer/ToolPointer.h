#pragma once

// The selection and editing tool: a rubber band selects, a drag moves the
// selection (or copies of it), eight handles around the selection scale,
// rotate and shear it, a vertex of a selected object is dragged on its own,
// and a double click deletes or inserts a vertex. Every change is one
// undoable command; the handles are drawn when the area paints.

#include <GraphicsKit/Tools/Tool.h>
#include <GraphicsKit/Values/Location.h>

#include <cstdint>

namespace Vel {
namespace GraphicsKit {

class CommondChangeState;
class DrawObject;
class DrawObjectContainer;
struct Context_Vel;

class ToolPointer : public Tool {
public:
    enum PointerMode : std::int32_t {
        PointerMode_NetSelect = 1,
        PointerMode_Move = 2,
        PointerMode_NodeMove = 4,
    };
    enum TransformMode : std::int32_t {
        TransformMode_Scale = 1,
        TransformMode_Rotate = 2,
    };

    ToolPointer();
    ~ToolPointer() override;

    void onMouseDown(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseMove(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseUp(DrawArea* area, const MouseEventArgs& e) override;
    void onMouseDownDbl(DrawArea* area, const MouseEventArgs& e) override;
    void drawTransTracker(DrawArea* area);

    std::int32_t getPointerModes() const { return m_pointerModes; }
    void setPointerModes(std::int32_t modes) { m_pointerModes = modes; }
    void setPointerModesNormal() { m_pointerModes = 3; }
    void setPointerModesAll() { m_pointerModes = 7; }
    std::int32_t getTransformModes() const { return m_transformModes; }
    void setTransformModes(std::int32_t modes) { m_transformModes = modes; }
    void setTransformModesAll() { m_transformModes = 3; }
    void setTransformModesNormal() { m_transformModes = 3; }
    bool getHitNodeUpst() const { return m_hitNodeUpst; }
    void setHitNodeUpst(bool upstream) { m_hitNodeUpst = upstream; }

    // The gesture in progress (0 none, 1 net selection, 2 moving, 3 handle
    // transform, 4 node moving) and the handles shown (0, 1 scale, 2 rotate
    // and shear).
    std::int32_t getState() const { return m_state; }
    std::int32_t getHandleMode() const { return m_handleMode; }
    CommondChangeState* getChangeCommond() const { return m_changeCommond; }

private:
    friend class ToolPointerTestAccess;
    void changeState();
    int hitTracker(const Location& p) const;
    void getTrackerPoints(Location points[8]) const;
    void drawRect(Context_Vel* back, Context_Vel* front, const Location& a, const Location& b);
    double transformScale() const;
    Location toMap(double x, double y) const;
    void moveSelection(DrawArea* area, const Location& cur, const Location& prev, const Location& press);
    void moveNode(DrawArea* area, const MouseEventArgs& e, const Location& cur);
    void recordChange(DrawArea* area, const Location& rel, const Location& press);

    std::int32_t m_state = 0;
    std::int32_t m_transformKind = 0;
    std::int32_t m_handleMode = 0;
    DrawObject* m_hitObject = nullptr;
    DrawObject* m_hitPartObject = nullptr;
    std::int32_t m_ringIndex = -1;
    std::int32_t m_partIndex = -1;
    std::int32_t m_nodeIndex = -1;
    bool m_moved = false;
    bool m_hitNodeUpst = true;
    double m_prevX = 0.0;
    double m_prevY = 0.0;
    Location m_pressPoint;
    double m_trackerMinX = 0.0;
    double m_trackerMaxY = 0.0;
    double m_trackerMaxX = 0.0;
    double m_trackerMinY = 0.0;
    double m_pickTolerance = 5.0;
    double m_handleOffset = 20.0;
    double m_handleSize = 10.0;
    bool m_changed = false;
    CommondChangeState* m_changeCommond = nullptr;
    DrawObjectContainer* m_backups;
    DrawObjectContainer* m_copies;
    std::int32_t m_pointerModes = 7;
    std::int32_t m_transformModes = 3;
};

} // namespace GraphicsKit
} // namespace Vel
